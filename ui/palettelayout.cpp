// The palette tab's controls, their layout, their wiring and their tab order.

#include "palettetab.h"

#include "artlabel.h"
#include "controls.h"
#include "swatch.h"
#include "zoneart.h"

#include <algorithm>

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QUndoStack>
#include <QVBoxLayout>

namespace vt::ui {

namespace {

constexpr int kSliderSmallChange = 8; // one click on an arrow: one channel level
// Four levels of 8: a click beside the handle takes a channel from level 4 to level 8, that is
// from slider value 32 to 64.
constexpr int kSliderLargeChange = 32;

// A picture has no text of its own, so the accessible name is what a screen reader has to go by.
ArtLabel* Picture_Label(const char* name, const QString& accessibleName) {
    auto* label = Named(new ArtLabel, name);
    label->setAccessibleName(accessibleName);
    return label;
}

// A label that shows a value: text from the image or a kit file, never read as markup.
template <typename Label = QLabel> Label* Value_Label(const QString& text, const char* name) {
    // `Label` must be QLabel or derive from it, and have a constructor without arguments.
    auto* label = Named(new Label, name);
    // Qt's default guesses the format from the text, and a value with a tag in it would be
    // rendered.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(2);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel* Channel_Label(const QString& text, const char* name, const QColor& background) {
    QLabel* label = Plain_Label(text, name);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(2);
    Set_Background(label, background);
    // Copied after Set_Background, so whatever that call put into the label's palette is kept. The
    // white text is fixed because the background is, whatever the desktop's theme.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The zone names are the core's, in Italian; here they are marked for the translation.
[[maybe_unused]] constexpr const char* kZoneTexts[] = {
    QT_TRANSLATE_NOOP("Velmora_Tinto", "contorno di colletto, maglia e pantaloncini"),
    QT_TRANSLATE_NOOP("Velmora_Tinto", "fascia in cima alle maniche"),
    QT_TRANSLATE_NOOP("Velmora_Tinto", "fianchi della maglia sotto le braccia"),
    QT_TRANSLATE_NOOP("Velmora_Tinto", "colletto e fondo delle maniche"),
    QT_TRANSLATE_NOOP("Velmora_Tinto", "fascia diagonale sulle maniche"),
    QT_TRANSLATE_NOOP("Velmora_Tinto", "righe sottili sul davanti, ai lati"),
    QT_TRANSLATE_NOOP("Velmora_Tinto", "cuciture tra maniche e corpo"),
    QT_TRANSLATE_NOOP("Velmora_Tinto", "riga sottile in cima alle maniche"),
    QT_TRANSLATE_NOOP("Velmora_Tinto", "stemma sul petto"),
    QT_TRANSLATE_NOOP("Velmora_Tinto", "due segni allo scollo"),
    QT_TRANSLATE_NOOP("Velmora_Tinto", "pantaloncini"),
    QT_TRANSLATE_NOOP("Velmora_Tinto", "bande ai lati dei pantaloncini"),
    QT_TRANSLATE_NOOP("Velmora_Tinto", "elastico e bordi dei pantaloncini"),
    QT_TRANSLATE_NOOP("Velmora_Tinto", "righe sottili ai lati dei pantaloncini"),
    QT_TRANSLATE_NOOP("Velmora_Tinto", "davanti della maglia")};

// The name from Zone_Name is itself the key of the translation, so it has to match its entry in
// kZoneTexts letter for letter or it stays in Italian. translate wants a terminated string, which
// a string_view does not promise, hence the std::string. The number is filled in first, so the
// zone's text is never searched for placeholders.
QString Zone_Text(int slot) {
    const QString zone =
        QCoreApplication::translate("Velmora_Tinto", std::string(Zone_Name(slot)).c_str());
    return QCoreApplication::translate("Velmora_Tinto", "Colore %1: %2").arg(slot).arg(zone);
}

// The slider works in steps of 8 to a level, as the small change says, while the box beside it
// counts whole levels: level 31 stands at slider value 248.
QScrollBar* Colour_Slider(const char* name, const QString& accessibleName) {
    auto* slider = Named(new QScrollBar(Qt::Horizontal), name);
    slider->setRange(0, kSliderMax);
    slider->setSingleStep(kSliderSmallChange);
    slider->setPageStep(kSliderLargeChange);
    slider->setInvertedControls(false); // a scroll bar's default: Right would lower the value
    // A scroll bar takes no focus by default; the tab order and the caption's mnemonic would then
    // not reach it.
    slider->setFocusPolicy(Qt::StrongFocus);
    slider->setAccessibleName(accessibleName);
    slider->setMinimumWidth(160); // its level box beside it
    return slider;
}

QSpinBox* Level_Box(const char* name, const QString& accessibleName) {
    auto* box = Named(new QSpinBox, name);
    box->setRange(0, kLevelMax);
    box->setAccessibleName(accessibleName);
    box->setToolTip(QCoreApplication::translate(
        "Velmora_Tinto", "Livello del canale, da 0 a 31: si scrive o si cambia con le frecce"));
    box->setAlignment(Qt::AlignRight);
    // QSpinBox keeps its accessor for the inner text field protected, so the field is looked up as
    // a child.
    if (QLineEdit* text = box->findChild<QLineEdit*>())
        Pass_Undo_On(text, box);
    return box;
}

QLineEdit* Channel_Box(const char* name, const QString& accessibleName) {
    auto* box = Named(new QLineEdit, name);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::ClickFocus); // nothing to do there from the keyboard
    box->setAccessibleName(accessibleName);
    box->setAlignment(Qt::AlignCenter);
    // Wide enough for six letters D plus a margin, measured in the box's own font, so a larger
    // font widens it too.
    box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("DDDDDD")) + 16);
    return box;
}

// Wrapped captions at least a picture wide, as tall as their lines at that width: a wrapped
// label's own minimum height is one line, and the window could then squeeze it over its
// picture; a height that follows the width would leave the pictures a few pixels to take.
QLabel* Picture_Caption(const QString& text, const char* name) {
    QLabel* caption = Plain_Label(text, name);
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Used for both the minimum width and the measuring below; with two different values the lines
    // could break differently from how they were measured.
    const int pictureColumn = kZonePictureSize.width() + 36;
    caption->setMinimumWidth(pictureColumn);
    // The 1000 is only room to lay the lines out in; boundingRect returns the height they really
    // take. It is measured once, so a longer text set later would not make the caption taller.
    caption->setFixedHeight(
        caption->fontMetrics()
            .boundingRect(QRect(0, 0, pictureColumn, 1000), Qt::TextWordWrap, caption->text())
            .height());
    return caption;
}

// Room between rows that a small window may take back.
QSpacerItem* Gap(int height) {
    // The Preferred policy lets the spacer shrink below `height`, which the fixed one made by
    // addSpacing would not. The layout it is added to becomes its owner.
    return new QSpacerItem(0, height, QSizePolicy::Minimum, QSizePolicy::Preferred);
}

} // namespace

// The order matters. build sets start values while no handler is connected yet, connectHandlers
// needs the widgets to exist, and setTabOrder needs them in one window, which they are once build
// has installed the page layout.
PaletteTab::PaletteTab(Image& image, TabHost& host, QWidget* parent)
    : QWidget(parent), image_(image), host_(host) {
    build();
    connectHandlers();
    chainTabOrder();
}

// Makes the controls from top to bottom, most of them without a parent, and gathers them in nested
// layouts. The page layout at the end hangs them on this tab, which then owns them; a widget left
// out of the layouts would stay without an owner.
void PaletteTab::build() {
    edits_ = new QUndoStack(this);
    edits_->setObjectName(QStringLiteral("undoModifiche"));
    // The three channel texts sit above the slots, right of centre.
    redText_ = Channel_Box("Text5", QCoreApplication::translate("Velmora_Tinto", "Quota rosso"));
    greenText_ = Channel_Box("Text6", QCoreApplication::translate("Velmora_Tinto", "Quota verde"));
    blueText_ = Channel_Box("Text7", QCoreApplication::translate("Velmora_Tinto", "Quota blu"));
    auto* channelRow = new QHBoxLayout;
    // Spare width is shared 54 to 20 between the two sides: of 74 spare pixels, 54 go to the left.
    channelRow->addStretch(54);
    channelRow->addWidget(redText_);
    channelRow->addWidget(greenText_);
    channelRow->addWidget(blueText_);
    channelRow->addStretch(20);

    QGroupBox* slotFrame =
        Frame("Frame1", QCoreApplication::translate("Velmora_Tinto", "Colori della divisa"));
    // The group's ids are the slot numbers, so a toggled button tells its slot directly.
    slotGroup_ = new QButtonGroup(this);
    auto* slotGrid = new QGridLayout(slotFrame);
    slotGrid->setHorizontalSpacing(6);
    slotGrid->setVerticalSpacing(4);
    // Room for the four hex digits of a colour, measured with D as a wide one.
    const int captionWidth = fontMetrics().horizontalAdvance(QStringLiteral("DDDD")) + 10;
    // Slots count from 1, as the object names do (lblByte1, optByte1); only the grid's columns
    // start at 0, hence i - 1.
    for (int i = 1; i <= kSlots; ++i) {
        // Kept in a variable because constData points into it and must stay valid through the call
        // that uses it.
        const QByteArray captionName = "lblByte" + QByteArray::number(i);
        const QByteArray optionName = "optByte" + QByteArray::number(i);
        slotCaptions_[i] = Value_Label<SwatchLabel>(QString(), captionName.constData());
        slotCaptions_[i]->setMinimumWidth(captionWidth);
        slotCaptions_[i]->setZone(Zone_Text(i));
        slotOptions_[i] = Named(new QRadioButton, optionName.constData());
        slotOptions_[i]->setAccessibleName(
            QCoreApplication::translate("Velmora_Tinto", "Colore %1").arg(i));
        slotOptions_[i]->setToolTip(
            QCoreApplication::translate("Velmora_Tinto",
                                        "Sceglie il colore %1 della divisa per modificarlo")
                .arg(i) +
            QStringLiteral("\n") +
            Keys_Tip(QCoreApplication::translate("Velmora_Tinto", "copia il colore"),
                     QKeySequence::Copy) +
            QStringLiteral(", ") +
            Keys_Tip(QCoreApplication::translate("Velmora_Tinto", "incolla un colore"),
                     QKeySequence::Paste));
        slotGroup_->addButton(slotOptions_[i], i);
        slotGrid->addWidget(slotCaptions_[i], 0, i - 1);
        slotGrid->addWidget(slotOptions_[i], 1, i - 1, Qt::AlignHCenter);
    }

    QLabel* resultCaption =
        Plain_Label(QCoreApplication::translate("Velmora_Tinto", "Colore risultante"), "Label5");
    // The start values agree with one another: 0000 here, black in the preview, #000000 in the hex
    // field and the sliders at 0.
    colourText_ = Value_Label(QStringLiteral("0000"), "lblSomma");
    colourText_->setMinimumWidth(captionWidth + 8);
    // Text and preview take the same height, worked out from the text's own hint, so they line up
    // in their row.
    const int previewHeight = colourText_->sizeHint().height() + 8;
    colourText_->setFixedHeight(previewHeight);
    colourPreview_ = Named(new QLabel, "Label1");
    colourPreview_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    colourPreview_->setMinimumWidth(100);
    colourPreview_->setFixedHeight(previewHeight);
    colourPreview_->setAccessibleName(
        QCoreApplication::translate("Velmora_Tinto", "Anteprima del colore"));
    Set_Background(colourPreview_, Qt::black);
    QLabel* redCaption = Channel_Label(QCoreApplication::translate("Velmora_Tinto", "&Rosso"),
                                       "Label2", QColor(0xc8, 0x1e, 0x1e));
    QLabel* greenCaption = Channel_Label(QCoreApplication::translate("Velmora_Tinto", "&Verde"),
                                         "Label3", QColor(0x2e, 0x9e, 0x3e));
    QLabel* blueCaption = Channel_Label(QCoreApplication::translate("Velmora_Tinto", "&Blu"),
                                        "Label4", QColor(0x1e, 0x3c, 0xc8));
    redSlider_ = Colour_Slider("HScroll1", QCoreApplication::translate("Velmora_Tinto", "Rosso"));
    greenSlider_ = Colour_Slider("HScroll2", QCoreApplication::translate("Velmora_Tinto", "Verde"));
    blueSlider_ = Colour_Slider("HScroll3", QCoreApplication::translate("Velmora_Tinto", "Blu"));
    redLevel_ =
        Level_Box("spnRosso", QCoreApplication::translate("Velmora_Tinto", "Livello del rosso"));
    greenLevel_ =
        Level_Box("spnVerde", QCoreApplication::translate("Velmora_Tinto", "Livello del verde"));
    blueLevel_ =
        Level_Box("spnBlu", QCoreApplication::translate("Velmora_Tinto", "Livello del blu"));
    rgbField_ = Named(new QLineEdit, "txtRGB");
    rgbField_->setAccessibleName(
        QCoreApplication::translate("Velmora_Tinto", "Colore in esadecimale"));
    rgbField_->setToolTip(QCoreApplication::translate(
        "Velmora_Tinto",
        "Il colore dei cursori come #RRGGBB a 8 bit per canale, come lo leggono i programmi di "
        "grafica (il livello 31 è FF); si scrive un #RRGGBB o le quattro cifre del gioco (come "
        "FF7F). L'anteprima a sinistra mostra invece i valori dei cursori (31 è 248)."));
    // Accepts from none to six hex digits, with or without "#", so "#1E3CC8" and "FF7F" both pass
    // while being typed. An unfinished "#12" passes too, and editingFinished is emitted for it, so
    // the length has to be judged in the handler.
    rgbField_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\s*#?[0-9A-Fa-f]{0,6}\\s*")), rgbField_));
    // #RRGGBB takes 7 characters, which leaves 2 for blanks that a paste may bring along.
    rgbField_->setMaxLength(9);
    rgbField_->setAlignment(Qt::AlignCenter);
    rgbField_->setMinimumWidth(
        rgbField_->fontMetrics().horizontalAdvance(QStringLiteral("#DDDDDDD")) + 16);
    rgbField_->setText(QStringLiteral("#000000"));
    Pass_Undo_On(rgbField_);
    // A label's mnemonic works only through a buddy: Alt with the marked letter moves the focus to
    // the slider.
    redCaption->setBuddy(redSlider_);
    greenCaption->setBuddy(greenSlider_);
    blueCaption->setBuddy(blueSlider_);
    modifyButton_ =
        Button(QCoreApplication::translate("Velmora_Tinto", "&Modifica Colore"), "cmdMod");
    modifyButton_->setToolTip(QCoreApplication::translate("Velmora_Tinto", "Modifica byte colore"));
    pickButton_ =
        Button(QCoreApplication::translate("Velmora_Tinto", "Scegli &colore…"), "cmdPick");
    pickButton_->setToolTip(QCoreApplication::translate(
        "Velmora_Tinto", "Porta i cursori a un colore scelto dalla tavolozza"));
    pickButton_->setEnabled(false);
    copyShortcut_ = new QShortcut(QKeySequence::Copy, this);
    pasteShortcut_ = new QShortcut(QKeySequence::Paste, this);
    // The default context would cover the whole window, other tabs included. An editable text
    // field with the focus still gets the keys for its own copy and paste, since QLineEdit claims
    // them before shortcuts are tried.
    for (QShortcut* shortcut : {copyShortcut_, pasteShortcut_})
        shortcut->setContext(Qt::WidgetWithChildrenShortcut); // this tab only

    kitPicture_ = Picture_Label(
        "imgKit", QCoreApplication::translate("Velmora_Tinto", "Anteprima della divisa"));
    QLabel* kitPictureCaption = Picture_Caption(
        QCoreApplication::translate("Velmora_Tinto", "La divisa con i colori attuali"), "lblKit");

    zonePicture_ = Picture_Label("imgShirt",
                                 QCoreApplication::translate("Velmora_Tinto", "Zone della maglia"));
    helpButton_ = Button(QStringLiteral("?"), "cmdHelp");
    helpButton_->setToolTip(
        Keys_Tip(QCoreApplication::translate("Velmora_Tinto", "Help"), QKeySequence(Qt::Key_F1)));
    helpButton_->setAccessibleName(QCoreApplication::translate("Velmora_Tinto", "Aiuto"));
    // Taken from the height to make the button nearly square; a push button's own width hint is
    // far wider than one character needs.
    helpButton_->setFixedWidth(helpButton_->sizeHint().height() + 8);
    zonePictureCaption_ = Picture_Caption(
        QCoreApplication::translate("Velmora_Tinto",
                                    "Zone della Maglia che saranno presumibilmente modificate"),
        "lblMaglia");
    // The casts give the braced list a single element type, which a label pointer and a button
    // pointer do not have by themselves.
    for (QWidget* hidden :
         {static_cast<QWidget*>(zonePictureCaption_), static_cast<QWidget*>(helpButton_)}) {
        // Both start hidden, and a hidden widget normally gives up its room in a layout. Keeping
        // the place stops the pictures from shifting when these two appear.
        Keep_Place_When_Hidden(hidden);
        hidden->hide();
    }

    auto* previewRow = new QHBoxLayout;
    previewRow->addWidget(colourPreview_, 2);
    previewRow->addSpacing(12);
    previewRow->addWidget(colourText_);
    previewRow->addStretch(1);

    auto* editor = new QGridLayout;
    editor->setHorizontalSpacing(12);
    editor->setVerticalSpacing(8);
    editor->addWidget(resultCaption, 0, 0);
    editor->addLayout(previewRow, 0, 1);
    editor->addWidget(redCaption, 1, 0);
    // The slider takes all spare width of its row and the level box keeps its own, so the three
    // sliders stay equally long.
    const auto sliderRow = [](QScrollBar* slider, QSpinBox* level) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(slider, 1);
        row->addWidget(level);
        return row;
    };
    editor->addLayout(sliderRow(redSlider_, redLevel_), 1, 1);
    editor->addWidget(rgbField_, 1, 2); // sets all three
    editor->addWidget(greenCaption, 2, 0);
    editor->addLayout(sliderRow(greenSlider_, greenLevel_), 2, 1);
    editor->addWidget(modifyButton_, 2, 2);
    editor->addWidget(blueCaption, 3, 0);
    editor->addLayout(sliderRow(blueSlider_, blueLevel_), 3, 1);
    editor->addWidget(pickButton_, 3, 2);
    // An empty column that serves as a gap between the controls and the pictures.
    editor->setColumnMinimumWidth(3, 12);
    // Row 4 holds no control and takes the spare height, so rows 0 to 3 stay close together in a
    // tall window.
    editor->setRowStretch(4, 1);
    editor->setColumnStretch(4, 1); // the room a larger window has goes to the pictures

    // The whole kit in its colours, then the zone of the chosen slot, each with its caption.
    auto* pictures = new QGridLayout;
    pictures->setHorizontalSpacing(6);
    pictures->setVerticalSpacing(6);
    pictures->addWidget(kitPicture_, 0, 0);
    pictures->addWidget(zonePicture_, 0, 1);
    pictures->addWidget(helpButton_, 0, 2, Qt::AlignLeft | Qt::AlignVCenter);
    // Captions of one height: both pictures the same size, side by side.
    const int captionHeight =
        std::max(kitPictureCaption->minimumHeight(), zonePictureCaption_->minimumHeight());
    for (QLabel* caption : {kitPictureCaption, zonePictureCaption_})
        caption->setFixedHeight(captionHeight);
    // The captions are not in the grid; each is handed to the picture it belongs to.
    kitPicture_->setCaption(kitPictureCaption);
    zonePicture_->setCaption(zonePictureCaption_);
    // Spans the four rows of controls and the stretching fifth, so the pictures use the full
    // height without pulling the controls apart.
    editor->addLayout(pictures, 0, 4, 5, 1);

    // The picker takes its handler here, ahead of connectHandlers, where the other controls get
    // theirs.
    team_ = Build_Team_Picker(TeamList::List2D, {"Label6", "cboSeqSQ", "txtSqHEX"}, this,
                              [this] { onTeamListPicked(); });
    QLabel* kitCaption =
        Plain_Label(QCoreApplication::translate("Velmora_Tinto", "&Tipo di Divisa"), "Label7");
    kitCaption->setAlignment(Qt::AlignCenter);
    kitList_ = Named(new QComboBox, "cboShirt");
    // The position in the list stands for the kit: index 0 is the first, index 1 the second.
    // Changing the order of these two lines would swap the kits.
    kitList_->addItem(QCoreApplication::translate("Velmora_Tinto", "1^ Divisa"));
    kitList_->addItem(QCoreApplication::translate("Velmora_Tinto", "2^ Divisa"));
    kitList_->setCurrentIndex(0);
    kitList_->setToolTip(
        QCoreApplication::translate("Velmora_Tinto", "Seleziona divisa Home o Away"));
    kitList_->setAccessibleName(QCoreApplication::translate("Velmora_Tinto", "Tipo di Divisa"));
    kitList_->setEnabled(false);
    kitCaption->setBuddy(kitList_);

    auto* teamColumn = new QVBoxLayout;
    teamColumn->setSpacing(4);
    teamColumn->addWidget(team_.caption);
    teamColumn->addWidget(team_.list);
    teamColumn->addItem(Gap(4));
    teamColumn->addWidget(team_.storedName);
    teamColumn->addItem(Gap(8));
    teamColumn->addWidget(kitCaption);
    teamColumn->addWidget(kitList_);
    teamColumn->addStretch(1);

    openButton_ =
        Button(QCoreApplication::translate("Velmora_Tinto", "&Apri Immagine CD"), "cmdOpen");
    noImageLabel_ = Plain_Label(
        QCoreApplication::translate("Velmora_Tinto", "Nessuna immagine CD aperta"), "lblNoImage");
    QFont noImageFont = noImageLabel_->font();
    noImageFont.setBold(true);
    noImageLabel_->setFont(noImageFont);
    noImageLabel_->hide();
    commandFrame_ = Frame("fraComm", QCoreApplication::translate("Velmora_Tinto", "Comandi"));
    saveButton_ =
        Button(QCoreApplication::translate("Velmora_Tinto", "&Salva Modifiche"), "cmdSalva");
    newButton_ = Button(QCoreApplication::translate("Velmora_Tinto", "&New"), "cmdNew");
    importButton_ =
        Button(QCoreApplication::translate("Velmora_Tinto", "&Importa Maglia"), "cmdImp");
    exportButton_ =
        Button(QCoreApplication::translate("Velmora_Tinto", "&Esporta Maglia"), "cmdExp");
    openButton_->setToolTip(
        Keys_Tip(QCoreApplication::translate("Velmora_Tinto",
                                             "Apre un'altra immagine CD al posto di quella aperta"),
                 QKeySequence::Open));
    saveButton_->setToolTip(QCoreApplication::translate(
        "Velmora_Tinto", "Scrive nell'immagine CD i colori della divisa mostrata"));
    newButton_->setToolTip(QCoreApplication::translate(
        "Velmora_Tinto", "Svuota la scheda: nessuna squadra, tutti i colori a 0000"));
    importButton_->setToolTip(QCoreApplication::translate(
        "Velmora_Tinto", "Mostra i colori delle due divise letti da un file *.ADD"));
    exportButton_->setToolTip(QCoreApplication::translate(
        "Velmora_Tinto", "Scrive i colori delle due divise della squadra in un file *.ADD"));
    auto* commands = new QHBoxLayout(commandFrame_);
    commands->setSpacing(8);
    for (QPushButton* button : {saveButton_, newButton_, importButton_, exportButton_})
        commands->addWidget(button);
    // Disabling the frame disables the four buttons in it at once. The open button stands outside
    // the frame and stays usable, since it is the way to get an image.
    commandFrame_->setEnabled(false);

    auto* openRow = new QHBoxLayout;
    openRow->addSpacing(24);
    openRow->addWidget(openButton_);
    openRow->addSpacing(12);
    openRow->addWidget(noImageLabel_);
    openRow->addStretch(1);

    auto* commandColumn = new QVBoxLayout;
    commandColumn->addLayout(openRow);
    commandColumn->addWidget(commandFrame_);
    commandColumn->addStretch(1);
    commandColumn->addWidget(Credit_Label("Label65"), 0, Qt::AlignRight);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(24);
    // The widths are shared 2 to 6, so the teams get a quarter of the row as far as the minimum
    // widths allow.
    bottom->addLayout(teamColumn, 2);
    bottom->addLayout(commandColumn, 6);

    // The slots and the channel texts above them keep together at their own width.
    auto* slotBlock = new QVBoxLayout;
    slotBlock->setSpacing(4);
    slotBlock->addLayout(channelRow);
    slotBlock->addItem(Gap(6));
    slotBlock->addWidget(slotFrame);
    auto* slotRow = new QHBoxLayout;
    slotRow->addLayout(slotBlock);
    slotRow->addStretch(1);

    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setSpacing(4);
    pageLayout->addLayout(slotRow);
    pageLayout->addItem(Gap(6));
    // The one part of the page with a stretch factor: height gained by the window goes to the
    // editor and its pictures, while the gaps around it may shrink when height is short.
    pageLayout->addLayout(editor, 1);
    pageLayout->addItem(Gap(6));
    pageLayout->addLayout(bottom);

    // Comes last because it fills all kSlots captions, which the loop above has to have created.
    showCaptions(QStringList(kSlots, QStringLiteral("0000")));
}

// To be run once, after build. A second run would connect every signal twice, and each click would
// then act twice.
void PaletteTab::connectHandlers() {
    connect(openButton_, &QPushButton::clicked, this, &PaletteTab::openImageClicked);
    // The team list's own text menu, with the team's restore after it.
    QLineEdit* teamText = team_.list->lineEdit();
    // lineEdit() is null unless the combo box is editable, so the team picker has to make it so.
    teamText->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(teamText, &QWidget::customContextMenuRequested, this, [this, teamText](QPoint pos) {
        QMenu* menu = teamText->createStandardContextMenu();
        menu->setObjectName(QStringLiteral("mnuSquadra"));
        // createStandardContextMenu makes a new menu at each call and leaves it to the caller, so
        // without this attribute one would pile up for every right click.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addSeparator();
        QAction* restore = menu->addAction(Restore_Text());
        restore->setObjectName(QStringLiteral("actRipristina"));
        // Taken as the menu opens and carried along by value, so the restore concerns the team
        // seen then. With no team the entry is disabled, and a negative number is never sent out.
        const int team = team_.selectedTeam();
        restore->setEnabled(team >= 0 && image_.isOpen());
        connect(restore, &QAction::triggered, this, [this, team] { emit restoreRequested(team); });
        menu->popup(teamText->mapToGlobal(pos));
    });
    // A change of slot toggles two buttons: going from slot 2 to slot 5 reports 2 as unchecked and
    // 5 as checked. Only the second report is a choice.
    connect(slotGroup_, &QButtonGroup::idToggled, this, [this](int slot, bool checked) {
        if (checked)
            onSlotChosen(slot);
    });
    // valueChanged is emitted when code sets a value too, not just when the user does, so the
    // handlers of sliders and level boxes can set one another off. Neither class emits it for an
    // unchanged value, which lets such a round come to rest.
    connect(redSlider_, &QScrollBar::valueChanged, this, [this] { onSliderMoved(Channel::Red); });
    connect(greenSlider_, &QScrollBar::valueChanged, this,
            [this] { onSliderMoved(Channel::Green); });
    connect(blueSlider_, &QScrollBar::valueChanged, this, [this] { onSliderMoved(Channel::Blue); });
    // Each lambda needs its own copy of the channel, since it outlives the loop. The `channel =
    // channel` form is there because a structured binding cannot be captured directly before
    // C++20.
    for (const auto& [box, channel] :
         {std::pair{redLevel_, Channel::Red}, std::pair{greenLevel_, Channel::Green},
          std::pair{blueLevel_, Channel::Blue}})
        connect(box, &QSpinBox::valueChanged, this,
                [this, channel = channel](int level) { onLevelTyped(channel, level); });
    // Emitted on Enter and also when the field loses the focus, so the handler may run although
    // the text was not changed.
    connect(rgbField_, &QLineEdit::editingFinished, this, &PaletteTab::onRgbTyped);
    connect(modifyButton_, &QPushButton::clicked, this, &PaletteTab::onModifyClicked);
    connect(pickButton_, &QPushButton::clicked, this, &PaletteTab::onPickClicked);
    connect(copyShortcut_, &QShortcut::activated, this, &PaletteTab::copyColour);
    connect(pasteShortcut_, &QShortcut::activated, this, &PaletteTab::pasteColour);
    // clicked carries a bool; the lambda drops it, so save runs with its own defaults.
    connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
    // Typing over the team leaves no team picked: nothing left to save.
    connect(team_.list, &QComboBox::editTextChanged, this, &PaletteTab::shownChanged);
    connect(exportButton_, &QPushButton::clicked, this, &PaletteTab::onExportClicked);
    connect(importButton_, &QPushButton::clicked, this, &PaletteTab::onImportClicked);
    // A pick, also of the kit already shown, runs the kit switch; code goes through selectKit.
    connect(kitList_, &QComboBox::activated, this, &PaletteTab::onKitListPicked);
    connect(newButton_, &QPushButton::clicked, this, &PaletteTab::onNewButtonClicked);
    connect(helpButton_, &QPushButton::clicked, this, &PaletteTab::onHelpClicked);
    connectPicking();
}

void PaletteTab::chainTabOrder() {
    // The order of the work: team, kit, slot, colour, commands; then the other image.
    QList<QWidget*> chain{team_.list, team_.storedName, kitList_};
    for (int i = 1; i <= kSlots; ++i)
        chain.append(slotOptions_[i]);
    // The three channel texts are in the chain but take the focus by click only, so Tab passes
    // over them. Disabled and hidden controls are skipped in the same way until they become
    // available.
    chain.append({redSlider_, redLevel_, greenSlider_, greenLevel_, blueSlider_, blueLevel_,
                  rgbField_, redText_, greenText_, blueText_, modifyButton_, pickButton_,
                  helpButton_, saveButton_, newButton_, importButton_, exportButton_, openButton_});
    // Each call places the second widget right after the first, so the pairs have to be linked
    // from the front: 1 to 2, then 2 to 3. In another order a later call could break up a pair
    // already made.
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

} // namespace vt::ui
