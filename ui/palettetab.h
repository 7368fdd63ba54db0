#pragma once

#include "teampicker.h"
#include "zoneart.h"

#include <colour.h>
#include <image.h>
#include <palette.h>

#include <QWidget>

#include <array>
#include <optional>
#include <string>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QShortcut;

namespace vt::ui {

class ArtLabel;
class SwatchLabel;
class TabHost;

// The kit palette editor: a team of the 2D list and one of its two kits, its fifteen colours in
// slots, the sliders that set a slot's colour, the zone pictures, and the save, export, import and
// reset of the kit. Reads and writes `image`; messages and dialogs go through `host`. Both must
// outlive the tab.
class PaletteTab : public QWidget {
    Q_OBJECT

  public:
    PaletteTab(Image& image, TabHost& host, QWidget* parent = nullptr);

    // Without an open image the commands that read or write one are off, and the tab says so.
    void showImageState(bool open);
    // Another image is open: the tab is reset and a pending kit file import dropped.
    void startOver();
    // The image changed under the tab (an undo, a redo, a repair): shows again the name and kit
    // of `team` when that team is shown (-1: any team); a kit file being imported stays shown.
    void rereadTeam(int team = -1);
    // Picks `team` (an index of the 2D list) as a pick in the team list does; false, and nothing
    // done, for an index outside the list or while the list is off.
    bool pickTeam(int team);

    // True when the slots differ from what the image holds for the team and kit they were
    // filled from (whatever the team list's text says now); false with no team or no image.
    bool hasUnsavedChanges() const;
    // Drops what is not saved: a pending kit file import ends and the slots show the image.
    void discardChanges();
    // A kit file import waits for a save (the kit switch then refills from the file).
    bool importPending() const { return importPending_; }
    // "Team, kit" of what the slots show, or an empty text with no team picked.
    QString shownKit() const;
    // Runs what "Salva Modifiche" runs, if it is enabled; true when the kit was written.
    bool save();
    // The team the slots show (an index of the 2D list, -1 for none) and its kit, 1 or 2.
    int shownTeam() const;
    int shownKitNumber() const { return firstKitShown() ? 1 : 2; }
    // The caption of slot 1..15 as shown.
    QString slotCaption(int slot) const;
    // What "Modifica Colore" does to a slot: `caption` becomes its caption, and its swatch and
    // the kit picture follow; nothing is written to the image.
    void applyColour(int slot, const QString& caption);
    // The same for all fifteen slots, slot 1 first; the sliders then show the chosen slot's new
    // colour, so no preview of the colour it had stays on the kit.
    void applyColours(const QStringList& captions);

  signals:
    // "Apri Immagine CD" was clicked.
    void openImageClicked();
    // A kit was written into the image, and the user told so.
    void kitSaved();
    // What the slots show, or how they compare with the image, may have changed.
    void shownChanged();
    // A command ended, in a few words for the status line.
    void outcome(const QString& text);

  private:
    // Building (palettelayout.cpp).
    void build();
    void connectHandlers();
    void chainTabOrder();

    // Team choice, kit switch and reset.
    void onTeamPicked();
    bool showStoredKit(std::string* kitsText = nullptr); // false when the read failed (reported)
    void onKitPicked();
    // Selects a kit from code: runs the kit switch when the entry changes, as a pick would.
    void selectKit(int index);
    bool firstKitShown() const;
    void onNewClicked();

    // Slot editing.
    void unselectSlots();
    // Every write of a slot caption goes through these, so its swatch and the kit picture follow.
    void showCaption(int slot, const QString& caption);
    void showCaptions(const QStringList& captions); // slot 1 first; a missing one is empty
    void paintKit();
    std::optional<int> checkedSlot() const;
    void onSlotChosen(int slot);
    void setSliders(SliderPositions positions);
    void onSliderMoved(Channel channel);
    void onModifyClicked();
    void onPickClicked();
    void copyColour();
    void pasteColour();
    void onHelpClicked();

    // Picking a slot by its colour or its zone, its menu, and pictures that follow their room
    // (palettepicking.cpp).
    void connectPicking();
    // What a click on the slot's option button does.
    void chooseSlot(int slot);
    void onKitPressed(QPointF point, Qt::MouseButton button);
    void openSlotMenu(int slot, QPoint globalPos);
    void showZonePicture(int slot);

    // Save and kit file.
    bool onSaveClicked(); // true when the kit was written
    void onExportClicked();
    void onImportClicked();
    void showImportedKit();

    Image& image_;
    TabHost& host_;

    // What the kit picture was last drawn from: the same again would draw the same pixels.
    struct KitLook {
        ZoneColours colours;
        std::optional<QColor> preview; // the sliders' colour in the outlined zone
        QSize size;
        qreal ratio = 1;
        int slot = 0; // the outlined zone, 0 for none
        bool operator==(const KitLook&) const = default;
    };
    std::optional<KitLook> kitDrawn_;

    // The slot chosen last: "Modifica Colore" writes into it, also once no slot is checked.
    std::optional<int> lastChosenSlot_; // 1..15
    // From the start of a kit file import until the next save or image, the kit switch fills the
    // slots from the kit file's line instead of from the image.
    bool importPending_ = false;
    int filledTeam_ = -1;      // the team whose kit the slots were filled with, -1 for none
    std::string importedLine_; // the kit file's last line

    // The controls the handlers use, each with its objectName; the captions are built in place.
    QLineEdit* redText_ = nullptr;                        // Text5
    QLineEdit* greenText_ = nullptr;                      // Text6
    QLineEdit* blueText_ = nullptr;                       // Text7
    std::array<SwatchLabel*, kSlots + 1> slotCaptions_{}; // lblByte1 ... lblByte15, by slot
    std::array<QRadioButton*, kSlots + 1> slotOptions_{}; // optByte1 ... optByte15, by slot
    QButtonGroup* slotGroup_ = nullptr;
    QLabel* colourPreview_ = nullptr;     // Label1
    QLabel* colourText_ = nullptr;        // lblSomma
    QScrollBar* redSlider_ = nullptr;     // HScroll1
    QScrollBar* greenSlider_ = nullptr;   // HScroll2
    QScrollBar* blueSlider_ = nullptr;    // HScroll3
    QPushButton* modifyButton_ = nullptr; // cmdMod
    QPushButton* pickButton_ = nullptr;   // cmdPick
    QShortcut* copyShortcut_ = nullptr;
    QShortcut* pasteShortcut_ = nullptr;
    QMenu* slotMenu_ = nullptr;            // mnuSlot
    QAction* pickAction_ = nullptr;        // its "Scegli colore…"
    ArtLabel* kitPicture_ = nullptr;       // imgKit
    ArtLabel* zonePicture_ = nullptr;      // imgShirt
    QLabel* zonePictureCaption_ = nullptr; // lblMaglia
    QPushButton* helpButton_ = nullptr;    // cmdHelp
    TeamPicker team_;                      // Label6, cboSeqSQ, txtSqHEX
    QComboBox* kitList_ = nullptr;         // cboShirt
    QPushButton* openButton_ = nullptr;    // cmdOpen
    QLabel* noImageLabel_ = nullptr;       // lblNoImage
    QGroupBox* commandFrame_ = nullptr;    // fraComm
    QPushButton* saveButton_ = nullptr;    // cmdSalva
    QPushButton* newButton_ = nullptr;     // cmdNew
    QPushButton* importButton_ = nullptr;  // cmdImp
    QPushButton* exportButton_ = nullptr;  // cmdExp
};

} // namespace vt::ui
