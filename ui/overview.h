#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QModelIndex;
class QPushButton;
class QSortFilterProxyModel;

namespace vt {
class Image;
}

namespace vt::ui {

class Dialogs;
class TeamSheetModel;

// "Panoramica squadre" (objectName frmPanoramica): a window of its own with every team of the
// 2D list, its name and both kits painted in their colours, in a grid that reflows with the
// window's width, a filter on the team name and the export of all of it as one PNG. Reads
// `image` only; dialogs go through `dialogs`. Both must outlive the window.
class TeamOverview : public QWidget {
    Q_OBJECT

  public:
    TeamOverview(const Image& image, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TeamOverview() override;

    // The image was written or replaced: the pictures are read again, at once when the window
    // is shown, else as it is next shown.
    void imageChanged();

  signals:
    // The user activated a team (click, Enter): its index in the 2D list.
    void teamActivated(int team);
    // "Ripristina originale" from a team's menu: its index in the 2D list.
    void restoreRequested(int team);

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void reread();
    void showCount();
    void activate(const QModelIndex& index);
    void activateFirstShown();
    void onExportClicked();

    const Image& image_;
    Dialogs& dialogs_;
    bool stale_ = true;
    QString readError_; // why the last reading failed; empty when it went through

    TeamSheetModel* model_ = nullptr;
    QSortFilterProxyModel* shown_ = nullptr;
    QLineEdit* filter_ = nullptr;         // txtFiltro
    QLabel* count_ = nullptr;             // lblConteggio
    QPushButton* exportButton_ = nullptr; // cmdEsportaImmagine
    QListView* grid_ = nullptr;           // lstSquadre
    QMenu* teamMenu_ = nullptr;           // mnuSquadraPanoramica
};

} // namespace vt::ui
