#pragma once

#include <image.h>
#include <teamimport.h>

#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;

namespace vt::ui {

class ChangeListView;

// "Confronta con…" (objectName frmConfronto): a window of its own with the teams in which the
// open image and another image of the same size differ, each with both kits before and after;
// the user ticks teams and asks to import them. Reads both images only; the import itself is the
// main window's (importRequested). `image` must outlive the window.
class CompareView : public QWidget {
    Q_OBJECT

  public:
    explicit CompareView(const Image& image, QWidget* parent = nullptr);
    ~CompareView() override;

    // Compares with the image at `path`, opened for reading: empty when it is shown, else why
    // not (the text to tell the user), the image compared before then kept.
    QString setSource(const QString& path);
    const Image& source() const { return *source_; }
    QString sourceName() const;
    // What the ticked teams and the choice of colours and classes ask to copy.
    TeamPick pick() const;

    // The open image was written or replaced: compared again.
    void imageChanged();

  protected:
    // A closed comparison lets go of the other image.
    void closeEvent(QCloseEvent* event) override;

  signals:
    // "Importa squadre selezionate" was pressed with at least one team ticked.
    void importRequested();

  private:
    void compare();
    void updateImport();

    const Image& image_;
    std::unique_ptr<Image> source_;

    QLabel* summary_ = nullptr;           // lblRiepilogo
    ChangeListView* list_ = nullptr;      // lstDifferenze
    QPushButton* tickAll_ = nullptr;      // cmdSelezionaTutte
    QCheckBox* palettes_ = nullptr;       // chkColori
    QCheckBox* classes_ = nullptr;        // chkClassi
    QPushButton* importButton_ = nullptr; // cmdImportaSquadre
};

} // namespace vt::ui
