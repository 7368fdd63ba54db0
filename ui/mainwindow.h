#pragma once

#include "dialogs.h"
#include "tabhost.h"

#include <image.h>
#include <journal.h>

#include <QWidget>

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

    // Before anything replaces what the palette tab shows: with unsaved slots or a pending kit
    // file import, asks whether to save them first ("Salva" runs "Salva Modifiche"), drop
    // them or stay. False when the user stays or the save failed: the caller then does nothing.
    // Before an undo or redo (`takingBack`) the question offers no "Salva": a save then would
    // itself be the save taken back, or would drop what is to be redone.
    bool settleUnsavedChanges(bool takingBack = false);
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
    FileRequest imageRequest() const;
    // True when the image is open; reports a failure, and ends the program on a refusal.
    bool reportOpen(const Status& result);
    void warnIfShort();
    // After a kit save: the image is closed and opened again.
    void reopenAfterSave();
    // Without an open image the commands that read or write one are off, and the window says so.
    void showImageState();
    void buildCorner();
    // Undo, redo and history of saves, over the image's journal.
    void buildSaveCommands();
    // A save that did not end is taken back before the image is used, and the user told.
    void settleJournal();
    void updateSaveCommands();
    void takeBack(bool undo, int steps);
    void showHistory();
    // After an undo or redo: the tabs showing a team it touched read it again.
    void rereadTouched(const std::vector<JournalEntry>& entries);
    void addOverviewCommand();

    // Desktop conveniences (desktop.cpp): recent images, the sector check, the language.
    void buildDesktopCommands();
    void showRecentImages();
    void openRecent(const QString& path);
    void openDropped(const QString& path);
    void checkImage();
    void chooseLanguage(const QString& language);
    // The tabs show again what the image holds for the teams they show.
    void rereadImage();
    // The title's modified marker and the status line follow the palette tab.
    void showEditState();
    void saveShownTab();

    // Patches and palette files (sharecommands.cpp), in the corner menu.
    void buildShareCommands();
    void exportPatch();
    void applyPatch();
    // Applies an xdelta, BPS or IPS patch at `path` after asking; false when it is none of them
    // (PPF or no patch: the PPF flow takes it).
    bool applyFormatPatch(const QString& path);
    void exportPalette();
    void importPalette();
    // "Confronta con…" (comparecommands.cpp): the teams another image has otherwise, imported.
    void buildCompareCommand();
    void compareWith();
    void importCompared();

    // `path` is the open image's file: no export may take its place.
    bool isOpenImage(const QString& path) const;

    // What the tabs ask of the window.
    void message(QMessageBox::Icon icon, const QString& text) override;
    QString openFile(const FileRequest& request) override;
    QColor pickColour(const QColor& initial) override;
    bool fitsImage(ImagePos lastPos, const QString& action) override;
    QString programFolder() const override { return programFolder_; }

    Dialogs& dialogs_;
    Image image_;
    QString imagePath_;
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
    QAction* checkAction_ = nullptr;       // actVerifica
    PaletteTab* paletteTab_ = nullptr;
    ClassTab* classTab_ = nullptr;
    TeamOverview* overview_ = nullptr; // frmPanoramica, once opened
    CompareView* compare_ = nullptr;   // frmConfronto, once opened
    StatusLine* statusLine_ = nullptr; // statusRow
};

} // namespace vt::ui
