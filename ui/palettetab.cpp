// The palette tab's handlers.

#include "palettetab.h"

#include "artlabel.h"
#include "controls.h"
#include "swatch.h"
#include "tabhost.h"
#include "zoneart.h"

#include <kitfile.h>

#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardPaths>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>

namespace vt::ui {

namespace {

constexpr int kSliderPerLevel = kSliderMax / kLevelMax; // 8
constexpr qsizetype kPastedCharsMax = 64; // longer clipboard text is no colour, unread
const QString kEmptyCaption = QStringLiteral("0000");
const QString kEditableTop = QStringLiteral("FF7F"); // what captions above it are edited as
QString First_Kit() {
    return QCoreApplication::translate("Velmora_Tinto", "1^ Divisa");
}
QString No_Pasted_Colour() {
    return QCoreApplication::translate(
        "Velmora_Tinto", "Gli appunti non contengono un colore: nulla è stato incollato.\n"
                         "Si incollano quattro cifre esadecimali (come FF7F) o un colore #RRGGBB.");
}

QStringList Help_Lines() {
    return {
        QCoreApplication::translate("Velmora_Tinto",
                                    "N.B. E' possibile cambiare solo il colore alla"),
        QCoreApplication::translate("Velmora_Tinto",
                                    "preview maglie e non il tipo di texture quin- "),
        QCoreApplication::translate("Velmora_Tinto", "di l'immagine può aiutare solo in parte, e "),
        QCoreApplication::translate("Velmora_Tinto", "non è valida per tutte le maglie, che han-"),
        QCoreApplication::translate("Velmora_Tinto", "no solo alcuni particolari in comune   "),
    };
}

} // namespace

// One edit of the slots, with the state before and after it. Pushed once it is done, so its
// first redo has nothing to do.
class PaletteEdit final : public QUndoCommand {
  public:
    PaletteEdit(PaletteTab& tab, const QString& what, PaletteTab::EditState before,
                PaletteTab::EditState after)
        : QUndoCommand(what), tab_(tab), before_(std::move(before)), after_(std::move(after)) {}
    void undo() override { tab_.restoreEditState(before_); }
    void redo() override {
        if (done_)
            tab_.restoreEditState(after_);
        done_ = true;
    }

  private:
    PaletteTab& tab_;
    PaletteTab::EditState before_;
    PaletteTab::EditState after_;
    bool done_ = false;
};

PaletteTab::EditState PaletteTab::editState() const {
    EditState state;
    for (int i = 1; i <= kSlots; ++i)
        state.captions << slotCaptions_[i]->text();
    state.importPending = importPending_;
    state.importFilled = importFilled_;
    state.importedLine = importedLine_;
    return state;
}

void PaletteTab::restoreEditState(const EditState& state) {
    importPending_ = state.importPending;
    importFilled_ = state.importFilled;
    importedLine_ = state.importedLine;
    showCaptions(state.captions);
    if (const auto slot = checkedSlot())
        onSlotChosen(*slot); // the sliders show the slot's colour as it is again
}

void PaletteTab::pushEdit(const QString& what, const EditState& before) {
    EditState after = editState();
    if (after != before)
        edits_->push(new PaletteEdit(*this, what, before, std::move(after)));
}

void PaletteTab::recordEdit(const QString& what, const std::function<void()>& change) {
    const EditState before = editState();
    change();
    pushEdit(what, before);
}

void PaletteTab::showImageState(bool open) {
    team_.list->setEnabled(open);
    if (!open) {
        kitList_->setEnabled(false);
        commandFrame_->setEnabled(false);
    }
    noImageLabel_->setVisible(!open);
}

void PaletteTab::startOver() {
    onNewClicked();
    importPending_ = false;
    importFilled_ = false;
    emit shownChanged();
}

std::optional<QString> PaletteTab::storedText(int kit) const {
    const PaletteBlock block = Read_Palette_Block(image_, filledTeam_);
    if (!block.status)
        return std::nullopt;
    return From_Bytes(kit == 1 ? block.kit1Text : block.kit2Text);
}

// Whatever characters stand in the line become the captions: nothing is written by the import,
// and the save refuses a caption that is no colour, naming its slot.
std::optional<QStringList> PaletteTab::importedCaptions(int kit) const {
    const KitTexts kits = Split_Kit_Line(importedLine_);
    const auto captions = Fill_Slot_Texts(kit == 1 ? kits.kit1 : kits.kit2);
    if (!captions)
        return std::nullopt;
    QStringList texts;
    for (const std::string& caption : *captions)
        texts << From_Bytes(caption);
    return texts;
}

QString PaletteTab::kitName(int kit) const {
    return kitList_->itemText(kit - 1);
}

// Lower-case digits from a kit file save as the same bytes, so the texts compare in upper case.
bool PaletteTab::hasUnsavedChanges() const {
    return !unsavedText().isEmpty();
}

QString PaletteTab::unsavedText() const {
    if (filledTeam_ < 0 || !image_.isOpen())
        return QString();
    const QString team = team_.list->itemText(filledTeam_);
    QStringList lines;
    QString shown;
    for (int i = 1; i <= kSlots; ++i)
        shown += slotCaptions_[i]->text();
    const auto stored = storedText(filledKit_);
    // What the image holds cannot be told: the slots are kept as unsaved.
    if (!stored || shown.toUpper() != *stored)
        lines << QCoreApplication::translate("Velmora_Tinto",
                                             "I colori di %1 hanno modifiche non salvate.")
                     .arg(shownKit());
    const int other = 3 - filledKit_;
    if (importPending_ && importFilled_) {
        const auto imported = importedCaptions(other);
        const auto otherStored = storedText(other);
        if (imported && (!otherStored || imported->join(QString()).toUpper() != *otherStored))
            lines << QCoreApplication::translate(
                         "Velmora_Tinto", "I colori di %1 importati da un file di maglia non sono "
                                          "ancora salvati.")
                         .arg(team + QStringLiteral(", ") + kitName(other));
    }
    return lines.join(QLatin1Char('\n'));
}

QString PaletteTab::shownKit() const {
    if (filledTeam_ < 0)
        return QString();
    return team_.list->itemText(filledTeam_) + QStringLiteral(", ") + kitName(filledKit_);
}

void PaletteTab::discardChanges() {
    importPending_ = false;
    importFilled_ = false;
    importedLine_.clear();
    if (team_.selectedTeam() >= 0 && image_.isOpen())
        showStoredKit();
    emit shownChanged();
}

void PaletteTab::refill() {
    if (filledTeam_ >= 0)
        onKitPicked();
}

bool PaletteTab::save() {
    return saveButton_->isEnabled() && onSaveClicked(team_.selectedTeam(), firstKitShown() ? 1 : 2);
}

bool PaletteTab::saveFilled() {
    if (!hasUnsavedChanges())
        return true;
    return saveButton_->isEnabled() && onSaveClicked(filledTeam_, filledKit_);
}

int PaletteTab::shownTeam() const {
    return team_.selectedTeam();
}

QString PaletteTab::slotCaption(int slot) const {
    return slotCaptions_.at(std::size_t(slot))->text();
}

// ---- Team choice, kit switch and reset ------------------------------------------------------

bool PaletteTab::pickTeam(int team) {
    if (!Is_Team(TeamList::List2D, team) || !team_.list->isEnabled())
        return false;
    team_.list->setCurrentIndex(team);
    emit team_.list->activated(team); // the list's own pick handler, and whatever else it runs
    return true;
}

void PaletteTab::onTeamPicked() {
    // A pending kit file that cannot fill the slots resets the tab inside this kit switch; the
    // choice still goes on, with no team left to show.
    selectKit(0);
    commandFrame_->setEnabled(true);
    kitList_->setEnabled(true);
    team_.showTeamName(image_);
    showStoredKit();
}

void PaletteTab::rereadTeam(int team) {
    const int shown = team_.selectedTeam();
    if (shown < 0 || (team >= 0 && team != shown))
        return;
    team_.showTeamName(image_);
    edits_->clear();
    if (!importPending_)
        showStoredKit();
    emit shownChanged(); // the image may now hold, or no longer hold, what the slots show
}

void PaletteTab::rereadName() {
    if (team_.selectedTeam() >= 0)
        team_.showTeamName(image_);
}

bool PaletteTab::showStoredKit(std::string* kitsText) {
    const int team = team_.selectedTeam();
    filledTeam_ = team;
    filledKit_ = firstKitShown() ? 1 : 2;
    importFilled_ = false;
    edits_->clear();
    setSliders({0, 0, 0});
    unselectSlots();

    // With no team there is no block: the first table's base belongs to none.
    if (team < 0) {
        showCaptions(QStringList(kSlots, kEmptyCaption));
        return true;
    }
    const PaletteBlock block = Read_Palette_Block(image_, team);
    if (kitsText)
        *kitsText = block.kitsText();
    const std::string_view kit = firstKitShown() ? block.kit1Text : block.kit2Text;
    QStringList captions;
    for (int i = 0; i < kSlots; ++i)
        captions << From_Bytes(Kit_Captions(kit)[std::size_t(i)]);
    showCaptions(captions);
    if (!block.status) {
        host_.showFailure(
            QCoreApplication::translate("Velmora_Tinto", "Lettura dei colori non riuscita."),
            block.status.error);
        return false;
    }
    return true;
}

bool PaletteTab::settleBeforePick(QComboBox* list, int shownIndex) {
    if (!hasUnsavedChanges())
        return true;
    const int picked = list->currentIndex();
    const QString pickedText = list->currentText();
    const QString shownText = list->itemText(shownIndex);
    const auto show = [list](int index, const QString& text) {
        const QSignalBlocker blocked(list);
        list->setCurrentIndex(index);
        if (list->isEditable())
            list->setEditText(text);
    };
    show(shownIndex, shownText);
    if (!host_.settleTabEdits())
        return false;
    show(picked, pickedText);
    return true;
}

void PaletteTab::onTeamListPicked() {
    if (settleBeforePick(team_.list, filledTeam_))
        onTeamPicked();
}

void PaletteTab::onKitListPicked() {
    if (settleBeforePick(kitList_, filledKit_ - 1))
        onKitPicked();
}

void PaletteTab::onNewButtonClicked() {
    if (!hasUnsavedChanges() || host_.settleTabEdits())
        onNewClicked();
}

void PaletteTab::onKitPicked() {
    firstKitShown_ = kitList_->currentText() == First_Kit();
    edits_->clear();
    if (importPending_)
        showImportedKit();
    else
        showStoredKit();
}

void PaletteTab::selectKit(int index) {
    if (kitList_->currentIndex() == index)
        return;
    kitList_->setCurrentIndex(index);
    onKitPicked();
}

void PaletteTab::onNewClicked() {
    filledTeam_ = -1;
    edits_->clear();
    setSliders({0, 0, 0});
    colourText_->setText(kEmptyCaption);
    team_.clear();
    selectKit(0);
    kitList_->setEnabled(false);
    showCaptions(QStringList(kSlots, kEmptyCaption));
    unselectSlots();
    zonePicture_->clear();
    zonePictureCaption_->hide();
    helpButton_->hide();
    commandFrame_->setEnabled(false);
    redText_->clear();
    greenText_->clear();
    blueText_->clear();
}

// ---- Slot editing ---------------------------------------------------------------------------

void PaletteTab::unselectSlots() {
    Uncheck_All(slotGroup_); // the slots may show none checked
    pickButton_->setEnabled(false);
    paintKit();
}

void PaletteTab::showCaption(int slot, const QString& caption) {
    slotCaptions_[slot]->showCaption(caption);
    paintKit();
    emit shownChanged();
}

void PaletteTab::showCaptions(const QStringList& captions) {
    for (int i = 1; i <= kSlots; ++i)
        slotCaptions_[i]->showCaption(captions.value(i - 1));
    paintKit();
    emit shownChanged();
}

void PaletteTab::paintKit() {
    // The slot chosen last stays the one "Modifica Colore" writes into after a load that
    // unchecks every option: it stays outlined, on the kit and on its swatch.
    const int target = lastChosenSlot_.value_or(0);
    for (int i = 1; i <= kSlots; ++i)
        slotCaptions_[i]->setTarget(i == target);
    // Drawn when the picture gets its room, which sends this again.
    if (!kitPicture_->hasRoom())
        return;
    KitLook look; // a caption that is no colour leaves its zone as drawn
    for (int i = 1; i <= kSlots; ++i)
        look.colours[static_cast<std::size_t>(i - 1)] = Caption_Colour(slotCaptions_[i]->text());
    look.slot = target;
    look.size = kitPicture_->pictureSize();
    look.ratio = devicePixelRatioF();
    // Sliders away from the chosen slot's colour show theirs in its zone, ringed as a preview,
    // over the picture of the applied colours.
    if (look.slot > 0) {
        const auto sliders = Caption_Colour(colourText_->text());
        if (sliders && sliders != look.colours[static_cast<std::size_t>(look.slot - 1)])
            look.preview = sliders;
    }
    if (kitDrawn_ == look)
        return;
    kitDrawn_ = look;
    kitPicture_->setPixmap(
        QPixmap::fromImage(Render_Kit(look.colours, look.size, look.ratio, look.slot)));
    QImage preview;
    if (look.preview) {
        ZoneColours colours = look.colours;
        colours[static_cast<std::size_t>(look.slot - 1)] = look.preview;
        preview = Render_Kit(colours, look.size, look.ratio, look.slot, Ring::Preview);
    }
    kitPicture_->setPreview(preview);
}

std::optional<int> PaletteTab::checkedSlot() const {
    const int id = slotGroup_->checkedId();
    return id >= 1 ? std::optional<int>(id) : std::nullopt;
}

void PaletteTab::onSlotChosen(int slot) {
    showZonePicture(slot);
    zonePictureCaption_->show();
    helpButton_->show();
    lastChosenSlot_ = slot;
    QString value = slotCaptions_[slot]->text();
    std::string copy = To_Bytes(value);
    const QString number = QString::fromStdString(Hex_To_Decimal_Text(copy));
    if (!number.isEmpty() && number.toULongLong() > static_cast<qulonglong>(kEditableMax))
        value = kEditableTop;
    // A caption that is no colour text (possible after an import) leaves the sliders alone.
    if (const auto positions = Invert_Color(To_Bytes(value)))
        setSliders(*positions);
    pickButton_->setEnabled(true);
    paintKit(); // outlines the zone
}

void PaletteTab::setSliders(SliderPositions positions) {
    redSlider_->setValue(positions.red);
    greenSlider_->setValue(positions.green);
    blueSlider_->setValue(positions.blue);
}

void PaletteTab::onSliderMoved(Channel channel) {
    const SliderPositions positions{redSlider_->value(), greenSlider_->value(),
                                    blueSlider_->value()};
    const Rgb8 preview = Preview_Colour(positions);
    Set_Background(colourPreview_, QColor(preview.r, preview.g, preview.b));
    switch (channel) {
    case Channel::Red:
        redText_->setText(QString::fromStdString(Channel_Text(channel, positions.red)));
        break;
    case Channel::Green:
        greenText_->setText(QString::fromStdString(Channel_Text(channel, positions.green)));
        break;
    case Channel::Blue:
        blueText_->setText(QString::fromStdString(Channel_Text(channel, positions.blue)));
        break;
    }
    colourText_->setText(QString::fromStdString(Sum_Channel_Texts(
        To_Bytes(redText_->text()), To_Bytes(greenText_->text()), To_Bytes(blueText_->text()))));
    showColourFields();
    paintKit();
}

// The levels of the composed colour text, so that the boxes never disagree with the channel
// texts and lblSomma, whatever the rounding of a slider between two levels.
void PaletteTab::showColourFields() {
    const auto colour = Colour15::From_Text(To_Bytes(colourText_->text()));
    if (!colour)
        return;
    for (const auto& [box, level] :
         {std::pair{redLevel_, colour->red}, std::pair{greenLevel_, colour->green},
          std::pair{blueLevel_, colour->blue}}) {
        const QSignalBlocker blocked(box);
        box->setValue(level);
    }
    rgbField_->setText(QStringLiteral("#%1%2%3")
                           .arg(Level_To_8bit(colour->red), 2, 16, QLatin1Char('0'))
                           .arg(Level_To_8bit(colour->green), 2, 16, QLatin1Char('0'))
                           .arg(Level_To_8bit(colour->blue), 2, 16, QLatin1Char('0'))
                           .toUpper());
}

void PaletteTab::onLevelTyped(Channel channel, int level) {
    QScrollBar* slider = channel == Channel::Red     ? redSlider_
                         : channel == Channel::Green ? greenSlider_
                                                     : blueSlider_;
    slider->setValue(level * kSliderPerLevel);
    showColourFields(); // a slider already there runs nothing
}

void PaletteTab::onRgbTyped() {
    // "#RRGGBB" by the rule for colours from outside, or the game's four digits; their top bit
    // is no slider value and is dropped, as the sliders drop it.
    const auto colour = Pasted_Colour(To_Bytes(rgbField_->text()));
    if (colour)
        setSliders({colour->red * kSliderPerLevel, colour->green * kSliderPerLevel,
                    colour->blue * kSliderPerLevel});
    showColourFields(); // also puts back what the sliders show after a text of no colour
}

void PaletteTab::onModifyClicked() {
    if (!lastChosenSlot_)
        return;
    const int slot = *lastChosenSlot_;
    recordEdit(QCoreApplication::translate("Velmora_Tinto", "Modifica Colore: colore %1 di %2")
                   .arg(QString::number(slot), shownKit()),
               [&] { applyColour(slot, colourText_->text()); });
}

void PaletteTab::applyColour(int slot, const QString& caption) {
    showCaption(slot, caption);
}

void PaletteTab::applyColours(const QStringList& captions) {
    showCaptions(captions);
    if (const auto slot = checkedSlot())
        onSlotChosen(*slot);
}

void PaletteTab::onPickClicked() {
    const auto slot = checkedSlot();
    if (!slot)
        return;
    // The colour the sliders show, which may differ from the slot's after a drag.
    const QColor initial = Caption_Colour(colourText_->text()).value_or(Qt::black);
    const QColor picked = host_.pickColour(initial);
    if (!picked.isValid())
        return;
    setSliders({kSliderPerLevel * Level_From_8bit(picked.red()),
                kSliderPerLevel * Level_From_8bit(picked.green()),
                kSliderPerLevel * Level_From_8bit(picked.blue())});
}

void PaletteTab::copyColour() {
    if (const auto slot = checkedSlot())
        QGuiApplication::clipboard()->setText(slotCaptions_[*slot]->text());
}

void PaletteTab::pasteColour() {
    const auto slot = checkedSlot();
    if (!slot)
        return;
    const QString text = QGuiApplication::clipboard()->text();
    const auto colour =
        text.size() <= kPastedCharsMax ? Pasted_Colour(To_Bytes(text)) : std::nullopt;
    if (!colour) {
        host_.message(QMessageBox::Warning, No_Pasted_Colour());
        return;
    }
    recordEdit(QCoreApplication::translate("Velmora_Tinto", "Incolla colore: colore %1 di %2")
                   .arg(QString::number(*slot), shownKit()),
               [&] { showCaption(*slot, From_Bytes(colour->text())); });
    onSlotChosen(*slot); // the sliders take the pasted colour, as on choosing the slot
}

bool PaletteTab::help() {
    if (!helpButton_->isVisible() || !helpButton_->isEnabled())
        return false;
    helpButton_->click();
    return true;
}

void PaletteTab::onHelpClicked() {
    host_.message(QMessageBox::Information, Help_Lines().join(QStringLiteral("\r\n")));
}

} // namespace vt::ui
