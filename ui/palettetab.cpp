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
#include <QStandardPaths>

#include <algorithm>

namespace vt::ui {

namespace {

constexpr int kCaptionChars = 4;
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
    emit shownChanged();
}

bool PaletteTab::hasUnsavedChanges() const {
    const int team = filledTeam_;
    if (team < 0 || !image_.is_open())
        return false;
    const PaletteBlock block = Read_Palette_Block(image_, team);
    if (!block.status)
        return true; // what the image holds cannot be told: keep the slots
    QString shown;
    for (int i = 1; i <= kSlots; ++i)
        shown += slotCaptions_[i]->text();
    // Lower-case digits from a kit file save as the same bytes.
    return shown.toUpper() != From_Bytes(firstKitShown() ? block.kit1Text : block.kit2Text);
}

QString PaletteTab::shownKit() const {
    if (filledTeam_ < 0)
        return QString();
    return team_.list->itemText(filledTeam_) + QStringLiteral(", ") + kitList_->currentText();
}

void PaletteTab::discardChanges() {
    importPending_ = false;
    importedLine_.clear();
    if (team_.selectedTeam() >= 0 && image_.is_open())
        showStoredKit();
    emit shownChanged();
}

bool PaletteTab::save() {
    return saveButton_->isEnabled() && onSaveClicked();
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
    if (!importPending_)
        showStoredKit();
    emit shownChanged(); // the image may now hold, or no longer hold, what the slots show
}

bool PaletteTab::showStoredKit(std::string* kitsText) {
    const int team = team_.selectedTeam();
    filledTeam_ = team;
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
        captions << From_Bytes(
            kit.substr(std::min(kit.size(), std::size_t(i) * kCaptionChars), kCaptionChars));
    showCaptions(captions);
    if (!block.status) {
        host_.showFailure(
            QCoreApplication::translate("Velmora_Tinto", "Lettura dei colori non riuscita."),
            block.status.error);
        return false;
    }
    return true;
}

void PaletteTab::onKitPicked() {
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

bool PaletteTab::firstKitShown() const {
    return kitList_->currentText() == First_Kit();
}

void PaletteTab::onNewClicked() {
    filledTeam_ = -1;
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
    slotCaptions_[slot]->Show_Caption(caption);
    paintKit();
    emit shownChanged();
}

void PaletteTab::showCaptions(const QStringList& captions) {
    for (int i = 1; i <= kSlots; ++i)
        slotCaptions_[i]->Show_Caption(captions.value(i - 1));
    paintKit();
    emit shownChanged();
}

void PaletteTab::paintKit() {
    // Drawn when the picture gets its room, which sends this again.
    if (!kitPicture_->hasRoom())
        return;
    KitLook look; // a caption that is no colour leaves its zone as drawn
    for (int i = 1; i <= kSlots; ++i)
        look.colours[static_cast<std::size_t>(i - 1)] = Caption_Colour(slotCaptions_[i]->text());
    look.slot = checkedSlot().value_or(0);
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
    const QString number = QString::fromStdString(ConvHexDec(copy));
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
    colourText_->setText(QString::fromStdString(Color(
        To_Bytes(redText_->text()), To_Bytes(greenText_->text()), To_Bytes(blueText_->text()))));
    paintKit();
}

void PaletteTab::onModifyClicked() {
    if (lastChosenSlot_)
        applyColour(*lastChosenSlot_, colourText_->text());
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
    // A caption that is no colour opens the dialog at the sliders' colour.
    const QColor initial = Caption_Colour(slotCaptions_[*slot]->text())
                               .value_or(Caption_Colour(colourText_->text()).value_or(Qt::black));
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
    showCaption(*slot, From_Bytes(colour->Text()));
    onSlotChosen(*slot); // the sliders take the pasted colour, as on choosing the slot
}

void PaletteTab::onHelpClicked() {
    host_.message(QMessageBox::Information, Help_Lines().join(QStringLiteral("\r\n")));
}

} // namespace vt::ui
