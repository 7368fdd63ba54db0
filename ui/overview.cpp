/*
 * Shows the teams of the open image as a grid of painted cells, with a name filter and an export
 * to one PNG. The teams pass from the image through reread into the source model, then through a
 * filtering proxy to the list view, while the delegate fetches each cell's full record from the
 * source model by the index in kTeamRole. imageChanged marks what is held as stale, and the
 * reading is done at once in a visible window or else in showEvent. Clicks, Enter and the context
 * menu leave as signals that carry a team's index in the 2D list, so nothing here writes to the
 * image. The export takes the source model's teams and so pays no heed to the filter.
 */
#include "overview.h"

#include "controls.h"
#include "dialogs.h"
#include "mainwindow.h"
#include "sheet.h"

#include <QAbstractListModel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace vt::ui {

namespace {

// The proxy hands this role through unchanged, so a filtered row still gives its team's own index,
// which the row number no longer does.
constexpr int kTeamRole = Qt::UserRole; // a row's index in the 2D list
constexpr int kGridSpacing = 6;         // logical pixels between cells
constexpr int kStartColumns = 4;        // cells per row as the window first opens
constexpr int kStartRows = 3;
constexpr QSize kAroundGrid{48, 64};  // logical pixels: margins, scroll bar and the filter's row
constexpr QSize kWindowFrame{16, 48}; // what a desktop's frame and title bar may take around it
// Written only after an export went through, so a cancelled or failed one leaves the folder as it
// was.
const QString kSheetFolderKey = QStringLiteral("panoramica/cartella");
const QString kSheetFileName = QStringLiteral("panoramica-squadre.png");

// writableLocation gives an empty string where the platform names no pictures folder, and the home
// folder then stands in.
QString Default_Sheet_Folder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return pictures.isEmpty() ? QDir::homePath() : pictures;
}

} // namespace

// The teams as last read, one row each, in list order.
class TeamSheetModel : public QAbstractListModel {
  public:
    using QAbstractListModel::QAbstractListModel;

    const std::vector<SheetTeam>& teams() const { return teams_; }
    // There is no range check: the index must lie between 0 and teams_.size() - 1. The delegate
    // passes a kTeamRole value, so team n has to sit at position n of the vector.
    const SheetTeam& team(int index) const { return teams_[static_cast<std::size_t>(index)]; }

    // The same teams read again keep the view's selection and scroll position.
    void setTeams(std::vector<SheetTeam> teams) {
        // With an equal count the rows remain the same rows, and dataChanged is enough. A
        // different count needs the reset, which drops the selection. Two empty lists take the
        // reset as well, because the last row would be -1 and give dataChanged no valid index.
        if (teams.size() == teams_.size() && !teams_.empty()) {
            // The new teams must be in place before the signal goes out, since the view and the
            // proxy read the model in answer to it. The proxy also filters the changed rows again,
            // so a renamed team may enter or leave the grid.
            teams_ = std::move(teams);
            emit dataChanged(index(0), index(rowCount() - 1));
            return;
        }
        beginResetModel();
        teams_ = std::move(teams);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        // A flat list has no children, so any valid parent has to answer 0.
        return parent.isValid() ? 0 : static_cast<int>(teams_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const SheetTeam& shown = team(index.row());
        switch (role) {
        // The proxy filters on the display role by default, so the name given here is also what
        // the filter text is matched against.
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole:
            return shown.name;
        case kTeamRole:
            return shown.team;
        default:
            return {};
        }
    }

  private:
    std::vector<SheetTeam> teams_;
};

namespace {

constexpr int kSelectedTint = 60; // alpha of the highlight over a chosen cell
constexpr int kHoveredTint = 25;  // and over the cell under the mouse
constexpr int kSelectedBorder = 2;
// Lies inside the selected border, which is 2 wide, so a cell that is both selected and focused
// shows both marks.
constexpr int kFocusInset = 3;

// Mixes `over` into `under` by the alpha of `over` and returns an opaque colour; the alpha of
// `under` is not looked at. White under black with alpha 60 gives about 0.76 in each channel, as
// 60 / 255 is about 0.24.
QColor Blended(const QColor& under, const QColor& over) {
    const qreal a = over.alphaF();
    return QColor::fromRgbF(under.redF() * (1 - a) + over.redF() * a,
                            under.greenF() * (1 - a) + over.greenF() * a,
                            under.blueF() * (1 - a) + over.blueF() * a);
}

// Each cell as the exported picture shows it, on the view's own selection and focus marks.
class TeamCellDelegate : public QStyledItemDelegate {
  public:
    TeamCellDelegate(const TeamSheetModel& model, QObject* parent)
        : QStyledItemDelegate(parent), model_(model) {}

    // Paints from the bottom up: background and border, then the team's picture, then the focus
    // frame. Another order would cover the marks drawn before.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem item(option);
        // Fills the copy with the index's own data, such as its text and font; `option` itself is
        // const.
        initStyleOption(&item, index);
        const QPalette& colours = item.palette;
        const bool selected = item.state & QStyle::State_Selected;
        const bool hovered = item.state & QStyle::State_MouseOver;
        // The style's item panel marks only a text or icon area; the whole cell is marked here.
        QColor background = colours.color(QPalette::Base);
        // A cell both selected and hovered takes the selected tint, so moving the mouse over the
        // chosen cell does not make it paler.
        if (selected || hovered) {
            QColor tint = colours.color(QPalette::Highlight);
            tint.setAlpha(selected ? kSelectedTint : kHoveredTint);
            background = Blended(background, tint);
        }
        // One painter serves many cells in a row, so pen, brush and font are put back at the end.
        painter->save();
        painter->setPen(
            QPen(selected ? colours.color(QPalette::Highlight) : colours.color(QPalette::Mid),
                 selected ? kSelectedBorder : 1));
        painter->setBrush(background);
        // A pen is centred on its line, so half of its width would fall outside the cell. The
        // selected pen of 2 gives an inset of 1, the plain pen of 1 gives 0.5.
        const qreal inset = painter->pen().widthF() / 2;
        painter->drawRect(QRectF(item.rect).adjusted(inset, inset, -inset, -inset));
        QFont font = item.font;
        font.setBold(true);
        painter->setFont(font);
        // `index` belongs to the proxy, so its row counts only the teams shown. If the filter
        // leaves just team 12, that cell is row 0, and kTeamRole still leads to team 12.
        Paint_Team_Cell(*painter, item.rect, model_.team(index.data(kTeamRole).toInt()),
                        painter->device()->devicePixelRatioF(), colours.color(QPalette::Text));
        if (item.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            // Copies the common part of the option, such as state, palette and direction, through
            // the base class. The rectangle comes along too, so the smaller one has to be set
            // after this.
            focus.QStyleOption::operator=(item);
            focus.rect = item.rect.adjusted(kFocusInset, kFocusInset, -kFocusInset, -kFocusInset);
            focus.backgroundColor = background;
            const QWidget* widget = item.widget;
            // A style option may come without a widget; the application's style is used then.
            QStyle* style = widget ? widget->style() : QApplication::style();
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
        painter->restore();
    }

    // One size whatever the index, which the view's setUniformItemSizes(true) depends on.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return Cell_Size();
    }

  private:
    // The source model, not the proxy: painting needs the whole SheetTeam, which none of the
    // model's roles gives.
    const TeamSheetModel& model_;
};

} // namespace

// Builds and wires the window without reading the image. stale_ starts true, so the first showing
// does the reading. Qt::Window makes it a window of its own even when a parent owns it.
TeamOverview::TeamOverview(const Image& image, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), image_(image), dialogs_(dialogs) {
    setObjectName(QStringLiteral("frmPanoramica"));
    setWindowTitle(QCoreApplication::translate("Velmora_Tinto", "Panoramica squadre"));

    model_ = new TeamSheetModel(this);
    shown_ = new QSortFilterProxyModel(this);
    shown_->setSourceModel(model_);
    shown_->setFilterCaseSensitivity(Qt::CaseInsensitive);

    filter_ = Named(new QLineEdit, "txtFiltro");
    filter_->setPlaceholderText(
        QCoreApplication::translate("Velmora_Tinto", "Filtra per nome della squadra"));
    filter_->setClearButtonEnabled(true);
    filter_->setAccessibleName(QCoreApplication::translate("Velmora_Tinto", "Filtro squadre"));
    auto* filterCaption =
        Plain_Label(QCoreApplication::translate("Velmora_Tinto", "Squadra:"), "lblFiltro");
    filterCaption->setBuddy(filter_);
    count_ = Plain_Label(QString(), "lblConteggio");
    exportButton_ = Button(QCoreApplication::translate("Velmora_Tinto", "Esporta immagine…"),
                           "cmdEsportaImmagine");
    exportButton_->setToolTip(
        QCoreApplication::translate("Velmora_Tinto", "Salva tutte le squadre in un'immagine PNG"));

    grid_ = Named(new QListView, "lstSquadre");
    grid_->setModel(shown_);
    // A view does not take ownership of its delegate, hence grid_ as the parent.
    grid_->setItemDelegate(new TeamCellDelegate(*model_, grid_));
    grid_->setViewMode(QListView::IconMode);
    grid_->setFlow(QListView::LeftToRight);
    grid_->setWrapping(true);
    // Lays the cells out again at each resize; without it the columns would stay as first laid
    // out.
    grid_->setResizeMode(QListView::Adjust);
    grid_->setMovement(QListView::Static);
    grid_->setUniformItemSizes(true);
    grid_->setSpacing(kGridSpacing);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setMouseTracking(true);
    grid_->setAccessibleName(QCoreApplication::translate("Velmora_Tinto", "Squadre"));
    // Keys go to the list while it has the focus, so the window sees Enter there only through a
    // filter.
    grid_->installEventFilter(this);

    auto* top = new QHBoxLayout;
    top->addWidget(filterCaption);
    top->addWidget(filter_, 1);
    top->addWidget(count_);
    top->addStretch();
    top->addWidget(exportButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid_, 1);

    // Roomy where the screen it opens on has the room, else as large as that screen allows.
    const QSize cell = Cell_Size() + QSize(2 * kGridSpacing, 2 * kGridSpacing);
    // Spacing is counted on both sides of a cell, 12 in all: a cell w by h gives 4 * (w + 12) + 48
    // by 3 * (h + 12) + 64.
    QSize start = QSize(kStartColumns * cell.width(), kStartRows * cell.height()) + kAroundGrid;
    // resize sets the size without the window's frame, so the frame is taken off first: 1280 by
    // 720 available allows at most 1264 by 672. With no screen known the size stays unbounded.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        start = start.boundedTo(screen->availableGeometry().size() - kWindowFrame);
    resize(start);

    // The filter is set before the count is shown, because showCount asks the proxy how many rows
    // are left.
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
        shown_->setFilterFixedString(text);
        showCount();
    });
    connect(filter_, &QLineEdit::returnPressed, this, &TeamOverview::activateFirstShown);
    connect(grid_, &QListView::clicked, this, &TeamOverview::activate);
    teamMenu_ = Named(new QMenu(this), "mnuSquadraPanoramica");
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](QPoint pos) {
        const QModelIndex index = grid_->indexAt(pos);
        if (!index.isValid())
            return;
        // Captured as a number, not as an index: popup returns at once, and the rows may have
        // changed by the time the action is chosen.
        const int team = index.data(kTeamRole).toInt();
        // The menu is reused, so the entry of the last opening, bound to another team, has to go
        // first.
        teamMenu_->clear();
        connect(teamMenu_->addAction(Restore_Text()), &QAction::triggered, this,
                [this, team] { emit restoreRequested(team); });
        teamMenu_->popup(grid_->viewport()->mapToGlobal(pos));
    });
    connect(exportButton_, &QPushButton::clicked, this, &TeamOverview::onExportClicked);
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

TeamOverview::~TeamOverview() = default;

void TeamOverview::imageChanged() {
    // Several changes while the window is hidden cost a single reading, at the next showing.
    stale_ = true;
    if (isVisible())
        reread();
}

void TeamOverview::showEvent(QShowEvent* event) {
    if (stale_)
        reread();
    QWidget::showEvent(event);
}

// Enter on a cell activates it; a click does so through the view's own signal.
bool TeamOverview::eventFilter(QObject* watched, QEvent* event) {
    // Only Enter is swallowed; the arrows and the other keys go on to the list. With no current
    // cell the index is invalid and activate does nothing.
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            activate(grid_->currentIndex());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TeamOverview::reread() {
    // Cleared even if the reading then fails, so a failure is not repeated at each showing but
    // tried again after the next imageChanged.
    stale_ = false;
    // An error left from an earlier reading would win over the count in showCount.
    readError_.clear();
    if (!image_.isOpen()) {
        model_->setTeams({});
    } else if (Result<std::vector<SheetTeam>> teams = Read_Sheet_Teams(image_)) {
        model_->setTeams(std::move(teams).value());
    } else {
        readError_ = QString::fromStdString(teams.error());
        model_->setTeams({});
    }
    // Needed after each of the three outcomes, since the same label reports an error, a closed
    // image or the count.
    showCount();
}

// The error is looked at first: a failed reading also empties the model and would otherwise show
// as 0 teams. With 3 rows left of 60 the label reads "3 di 60 squadre".
void TeamOverview::showCount() {
    const int all = model_->rowCount();
    // Depends on the teams read, not on those shown, so a filter that matches nothing leaves the
    // export available.
    exportButton_->setEnabled(all > 0);
    if (!readError_.isEmpty())
        count_->setText(
            QCoreApplication::translate("Velmora_Tinto", "Lettura dei colori non riuscita: %1")
                .arg(readError_));
    else if (!image_.isOpen())
        count_->setText(QCoreApplication::translate("Velmora_Tinto", "Nessuna immagine CD aperta"));
    else if (shown_->rowCount() == all)
        count_->setText(QCoreApplication::translate("Velmora_Tinto", "%1 squadre").arg(all));
    else
        count_->setText(QCoreApplication::translate("Velmora_Tinto", "%1 di %2 squadre")
                            .arg(shown_->rowCount())
                            .arg(all));
}

void TeamOverview::activate(const QModelIndex& index) {
    if (index.isValid())
        emit teamActivated(index.data(kTeamRole).toInt());
}

// Enter in the filter field prefers the view's current cell and falls back to the first row shown.
// With no rows, index(0, 0) is invalid and nothing is activated.
void TeamOverview::activateFirstShown() {
    const QModelIndex current = grid_->currentIndex();
    activate(current.isValid() ? current : shown_->index(0, 0));
}

void TeamOverview::onExportClicked() {
    QSettings settings;
    FileRequest request;
    request.folder = settings.value(kSheetFolderKey, Default_Sheet_Folder()).toString();
    request.filters =
        QStringList{QCoreApplication::translate("Velmora_Tinto", "Immagine PNG (*.png)")};
    request.fileName = kSheetFileName;
    const QString path = dialogs_.saveFile(this, request);
    if (path.isEmpty())
        return;
    const QString title = QString::fromLatin1(kProgramName);
    // Takes the teams from the source model, so those the filter hides are in the picture too.
    const Status saved = Save_Sheet(Render_Sheet(model_->teams(), 1), path, image_.path());
    if (!saved) {
        dialogs_.showMessage(this, QMessageBox::Critical, title,
                             QCoreApplication::translate(
                                 "Velmora_Tinto", "Esportazione dell'immagine non riuscita.") +
                                 QStringLiteral("\n") + QString::fromStdString(saved.error));
        return;
    }
    settings.setValue(kSheetFolderKey, QFileInfo(path).absolutePath());
    dialogs_.showMessage(
        this, QMessageBox::Information, title,
        QCoreApplication::translate("Velmora_Tinto", "Immagine creata con successo:") +
            QStringLiteral("\n") + QDir::toNativeSeparators(path));
}

} // namespace vt::ui
