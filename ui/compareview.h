#pragma once

#include <image.h>
#include <teamimport.h>
#include <teamsource.h>

#include <QWidget>

#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;

namespace vt::ui {

class ChangeListView;

// "Confronta con…" (objectName frmConfronto): a window of its own with the teams in which the
// open image and its source differ (another image of the same size, or the image as a patch
// would make it), each with both kits before and after; the user ticks teams and asks to import
// them. Reads only; the import itself is the main window's (importRequested). `image` must
// outlive the window.
class CompareView : public QWidget {
    Q_OBJECT

  public:
    explicit CompareView(const Image& image, QWidget* parent = nullptr);
    ~CompareView() override;

    // Compares with the image or patch at `path` (told by content), opened for reading: empty
    // when it is shown, else why not (the text to tell the user), the source before then kept.
    QString setSource(const QString& path);
    // Null when none is shown.
    const TeamSource* source() const { return source_ ? &*source_ : nullptr; }
    QString sourceName() const;
    // What the ticked teams and the choice of colours and classes ask to copy.
    TeamPick pick() const;

    // The open image was written or replaced: compared again.
    void imageChanged();

  protected:
    // A closed comparison lets go of its source.
    void closeEvent(QCloseEvent* event) override;

  signals:
    // "Importa squadre selezionate" was pressed with at least one team ticked.
    void importRequested();

  private:
    void compare();
    void updateImport();
    // Why `path` is no source, in words; empty when `opened` holds one.
    QString refusal(const QString& path, const OpenedTeamSource& opened) const;

    const Image& image_;
    std::optional<TeamSource> source_;
    QString sourcePath_;
    // A patch is decoded from the image it was chosen for, and again for another image opened.
    std::string decodedFor_;

    QLabel* summary_ = nullptr;           // lblRiepilogo
    ChangeListView* list_ = nullptr;      // lstDifferenze
    QPushButton* tickAll_ = nullptr;      // cmdSelezionaTutte
    QCheckBox* palettes_ = nullptr;       // chkColori
    QCheckBox* classes_ = nullptr;        // chkClassi
    QPushButton* importButton_ = nullptr; // cmdImportaSquadre
};

} // namespace vt::ui
