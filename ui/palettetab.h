#pragma once

#include "teampicker.h"
#include "zoneart.h"

#include <colour.h>
#include <image.h>
#include <palette.h>

#include <QWidget>

#include <array>
#include <functional>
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
class QSpinBox;
class QShortcut;
class QUndoStack;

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
    // The stored name of the team shown, read again; the slots stay as they are.
    void rereadName();
    // Picks `team` (an index of the 2D list) as a pick in the team list does; false, and nothing
    // done, for an index outside the list or while the list is off.
    bool pickTeam(int team);

    // True when the slots differ from what the image holds for the team and kit they were
    // filled from (whatever the lists show now), or when the other kit of a kit file that filled
    // them differs from the image: a save would drop it. False with no team or no image.
    bool hasUnsavedChanges() const;
    // What is unsaved, in a sentence or two for the save question; empty when nothing is.
    QString unsavedText() const;
    // Drops what is not saved: a pending kit file import ends and the slots show the image.
    void discardChanges();
    // A kit file import waits for a save (the kit switch then refills from the file).
    bool importPending() const { return importPending_; }
    // "Team, kit" of what the slots were filled from, or an empty text with no team.
    QString shownKit() const;
    // The save question's "Salva": writes the slots into the team and kit they were filled from;
    // true when the kit was written (or nothing needed writing).
    bool saveFilled();
    // Fills the slots again from where the kit switch takes them (the kit file or the image).
    void refill();
    // Runs what "Salva Modifiche" runs, if it is enabled; true when the kit was written.
    bool save();
    // The team the slots show (an index of the 2D list, -1 for none) and its kit, 1 or 2.
    int shownTeam() const;
    int shownKitNumber() const { return firstKitShown() ? 1 : 2; }
    // The team and kit the slots were filled from (-1 for none; 1 or 2).
    int filledTeam() const { return filledTeam_; }
    // The caption of slot 1..15 as shown.
    QString slotCaption(int slot) const;
    // What "Modifica Colore" does to a slot: `caption` becomes its caption, and its swatch and
    // the kit picture follow; nothing is written to the image.
    void applyColour(int slot, const QString& caption);
    // The same for all fifteen slots, slot 1 first; the sliders then show the chosen slot's new
    // colour, so no preview of the colour it had stays on the kit.
    void applyColours(const QStringList& captions);
    // The edits not yet saved, for undo and redo; every refill from the image or a kit file
    // empties it.
    QUndoStack* edits() const { return edits_; }
    // The edit that the next slot changes make, under `what` in the history: `change` runs and,
    // when it changed the slots or the import state, is recorded as one edit.
    void recordEdit(const QString& what, const std::function<void()>& change);

    // F1: what "?" does, when it can be clicked; false when it cannot.
    bool help();

  signals:
    // "Apri Immagine CD" was clicked.
    void openImageClicked();
    // "Ripristina originale" in the team list's menu, for the team picked (2D index).
    void restoreRequested(int team);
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
    // A pick in a list with unsaved slots: the question, with the entry the slots were filled
    // from shown again while it is asked; true when the pick goes on.
    bool settleBeforePick(QComboBox* list, int shownIndex);
    void onTeamListPicked();
    void onKitListPicked();
    void onNewButtonClicked();
    void onTeamPicked();
    bool showStoredKit(std::string* kitsText = nullptr); // false when the read failed (reported)
    void onKitPicked();
    // Selects a kit from code: runs the kit switch when the entry changes, as a pick would.
    void selectKit(int index);
    bool firstKitShown() const { return firstKitShown_; }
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
    // The level boxes and the #RRGGBB field follow the sliders; typed, they set them.
    void showColourFields();
    void onLevelTyped(Channel channel, int level);
    void onRgbTyped();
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
    bool onSaveClicked(int team, int kit); // true when the kit was written
    // The captions of `kit` (1, 2) in the kit file's line, or nothing when it cannot fill them.
    std::optional<QStringList> importedCaptions(int kit) const;
    // Joined, upper case: the stored colour texts of `kit` of the filled team; nothing when the
    // read failed.
    std::optional<QString> storedText(int kit) const;
    QString kitName(int kit) const;
    void onExportClicked();
    void onImportClicked();
    void showImportedKit();

    Image& image_;
    TabHost& host_;

    // What an edit changes, to take it back whole.
    struct EditState {
        QStringList captions;
        bool importPending = false;
        bool importFilled = false;
        std::string importedLine;
        bool operator==(const EditState&) const = default;
    };
    EditState editState() const;
    void restoreEditState(const EditState& state);
    void pushEdit(const QString& what, const EditState& before);
    friend class PaletteEdit;
    QUndoStack* edits_ = nullptr;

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
    int filledTeam_ = -1;       // the team whose kit the slots were filled with, -1 for none
    int filledKit_ = 1;         // and the kit, 1 or 2
    bool firstKitShown_ = true; // set by the kit switch alone
    bool importFilled_ = false; // the slots were last filled from the kit file's line
    std::string importedLine_;  // the kit file's last line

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
    QSpinBox* redLevel_ = nullptr;        // spnRosso, 0..31
    QSpinBox* greenLevel_ = nullptr;      // spnVerde
    QSpinBox* blueLevel_ = nullptr;       // spnBlu
    QLineEdit* rgbField_ = nullptr;       // txtRGB, #RRGGBB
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
