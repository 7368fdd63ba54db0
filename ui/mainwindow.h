#pragma once

#include "dialogs.h"
#include "tabhost.h"

#include <cue.h>
#include <image.h>
#include <journal.h>

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QHBoxLayout;
class QMenu;
class QTabWidget;
class QToolButton;

namespace vt::ui {

class ClassTab;
class CompareView;
class PaletteTab;
class TeamOverview;
class StatusLine;

inline constexpr char kProgramName[] = "Velmora_Tinto";

// The one window (objectName frmProvaColore): the open image and its two editors, the kit
// palette editor (tab 0) and the kit colour class editor (tab 1), in a tab widget (SSTab1).
// Every message and file dialog goes through `dialogs`, which must outlive the window.
class MainWindow : public QWidget, private TabHost {
    Q_OBJECT

  public:
    explicit MainWindow(Dialogs& dialogs, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Opens the first image: `imagePath`, or else the one picked in the image dialog.
    // False when the program is to end instead of showing the window (dialog cancelled,
    // image in use); true also when the open failed, which has been reported.
    bool start(const QString& imagePath = QString());

    // Folder of exported kit files and start of the file dialogs; the executable's folder
    // unless set.
    void setProgramFolder(const QString& folder) { programFolder_ = folder; }

    // What a command would drop or write over.
    struct AtStake {
        bool palette = true;     // the palette tab's unsaved slots
        bool classes = true;     // the class tab's unsaved options
        bool takingBack = false; // an undo or redo: no "Salva" (it would be the save taken
                                 // back, or would drop what is to be redone)
        bool drop = true;        // "Non salvare" drops them here; false: the command's own
                                 // refilling does, and a pending kit file import stays
    };
    // Before a command drops or writes over unsaved edits: asks whether to save them first
    // ("Salva" saves what they were filled from), drop them or stay. False when the user stays
    // or the save failed: the caller then does nothing. Asks nothing when nothing is unsaved.
    bool settleUnsavedChanges(const AtStake& stake);
    bool settleUnsavedChanges() { return settleUnsavedChanges(AtStake{}); }
    // The unsaved edits a change would write over: the palette tab's when `writesKits` holds for
    // the team it shows, the class tab's when `writesClasses` holds for its team (3D list).
    AtStake editsWrittenBy(const std::function<bool(int team)>& writesKits,
                           const std::function<bool(int team3d)>& writesClasses) const;
    // "Panoramica squadre", the window of every team's kits (made on first use), shown and raised.
    void showOverview();

  signals:
    // The window wrote the image, or opened another: views of its contents read it again.
    // Every command that writes the image emits it once the write is over.
    void imageChanged();

  protected:
    void closeEvent(QCloseEvent* event) override;
    // An image file dropped on the window is opened as "Apri Immagine CD" opens one.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    enum class Opening { AtStart, Reopen };

    // The one way an image is opened: `requested`, or else the one picked in the image dialog.
    // False when the program is to end (cancelled at start, image refused).
    bool openImage(const QString& requested, Opening opening);
    // "Apri Immagine CD" after the start: the image picked in the dialog.
    void openAnotherImage();
    FileRequest imageRequest() const;
    // True when the image is open; reports a failure, and ends the program on a refusal.
    bool reportOpen(const Status& result);
    void warnIfShort();
    // After a kit save: the image is closed and opened again.
    void reopenAfterSave();
    // Without an open image the commands that read or write one are off, and the window says so.
    void showImageState();
    void buildCorner();
    // The corner menu and the window's keys, from the table of commands (windowcommands.cpp).
    void buildCommands();
    // The commands that need an image are on exactly while one is open.
    void showCommandState();
    void showHelp(); // the help message (F1)
    void quit();     // "Esci": the window closes, asking first about unsaved edits
    // Undo, redo and history of saves, over the image's journal.
    void buildSaveCommands();
    // A save that did not end is taken back before the image is used, and the user told.
    void settleJournal();
    void updateSaveCommands();
    void takeBack(bool undo, int steps);
    // Ctrl+Z (undo) and Ctrl+Shift+Z: a text field's typing, else an edit not saved, else a save.
    void stepBack(bool undo);
    void undoStep();
    void redoStep();
    void showHistory();
    // After an undo or redo: the tabs showing a team it touched read it again.
    void rereadTouched(const std::vector<JournalEntry>& entries);
    // "Ripristina originale": `team` (2D list) back to its kits and classes as they were before
    // the journal's first save of them, as one save.
    void restoreOriginal(int team);

    // Desktop conveniences (desktop.cpp): recent images, the sector check, the language.
    void buildRecentMenu(QMenu& menu);
    void buildLanguageMenu(QMenu& menu);
    void showRecentImages();
    void openRecent(const QString& path);
    void openDropped(const QString& path);
    void checkImage();
    void chooseDat();
    void chooseLanguage(const QString& language);
    // The tabs show again what the image holds for the teams they show.
    void rereadImage();
    // The title's modified marker and the status line follow the palette tab.
    void showEditState();
    void saveShownTab();

    // Patches (sharecommands.cpp) and palette files (palettecommands.cpp).
    void exportPatch();
    void prepareForEmulator();
    void applyPatch();
    // Applies an xdelta, BPS or IPS patch at `path` after asking; false when it is none of them
    // (PPF or no patch: the PPF flow takes it).
    bool applyFormatPatch(const QString& path);
    // Several patches (severalpatches.cpp), merged and shown, then applied as one save.
    void applySeveralPatches(const QStringList& paths);
    // After a patch applied: the tabs read again the team or classes it wrote (others keep their
    // edits), the shown name always; then the save commands and the views follow.
    void showPatched(const AtStake& written);
    void exportPalette();
    void importPalette();
    // "Confronta con…" (comparecommands.cpp): the teams another image has otherwise, imported.
    void compareWith();
    void importCompared();

    // `path` is the open image's file: no export may take its place.
    bool isOpenImage(const QString& path) const;

    // What the tabs ask of the window.
    void message(QMessageBox::Icon icon, const QString& text) override;
    QString openFile(const FileRequest& request) override;
    QColor pickColour(const QColor& initial) override;
    void tellPastEnd(ImagePos lastPos, const QString& action) override;
    QString programFolder() const override { return programFolder_; }
    bool settleTabEdits() override;

    Dialogs& dialogs_;
    Image image_;
    QString imagePath_;
    // The open image named by its CUE sheet: image_ is its data track's file.
    std::optional<CueSheet> sheet_;
    Status openNamedImage(const QString& path);
    QString programFolder_;

    QTabWidget* tabs_ = nullptr; // SSTab1
    // The tab bar's corner: tool buttons and the menu of the window's further commands, added
    // there so that no control of the tabs moves.
    QHBoxLayout* cornerTools_ = nullptr;   // cornerTools
    QToolButton* menuButton_ = nullptr;    // cmdMenu
    QMenu* commandMenu_ = nullptr;         // mnuComandi
    QToolButton* undoButton_ = nullptr;    // cmdAnnullaSalvataggio
    QToolButton* redoButton_ = nullptr;    // cmdRipetiSalvataggio
    QToolButton* historyButton_ = nullptr; // cmdCronologia
    QMenu* recentMenu_ = nullptr;          // mnuRecenti
    std::vector<QAction*> imageCommands_;  // the commands that need an open image
    PaletteTab* paletteTab_ = nullptr;
    ClassTab* classTab_ = nullptr;
    TeamOverview* overview_ = nullptr; // frmPanoramica, once opened
    CompareView* compare_ = nullptr;   // frmConfronto, once opened
    StatusLine* statusLine_ = nullptr; // statusRow
};

} // namespace vt::ui
