#include "mainwindow.h"

#include "classtab.h"
#include "controls.h"
#include "focusring.h"
#include "overview.h"
#include "palettetab.h"
#include "settings.h"
#include "statusline.h"
#include "zoneart.h"

#include <palette.h>
#include <teamimport.h>
#include <teams.h>
#include <transaction.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vt::ui {

namespace {

constexpr int kStartTab = 0;
const QStringList kFontFamilies = {QStringLiteral("Verdana"),   QStringLiteral("DejaVu Sans"),
                                   QStringLiteral("Noto Sans"), QStringLiteral("Liberation Sans"),
                                   QStringLiteral("Arial"),     QStringLiteral("Helvetica"),
                                   QStringLiteral("sans-serif")};

// With Qt's placeholder for the modified marker, which shows only while there are changes.
QString Window_Title() {
    return QStringLiteral("  ") + QString::fromLatin1(kProgramName) + QStringLiteral("[*]");
}

// Another process holds the image, or it lies on a read-only medium: the program cannot go on.
bool Refused(const Status& result) {
    return result.kind == Failure::InUse || result.kind == Failure::ReadOnlyMedium;
}

} // namespace

MainWindow::MainWindow(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), programFolder_(QCoreApplication::applicationDirPath()) {
    setObjectName(QStringLiteral("frmProvaColore"));
    setWindowTitle(Window_Title());
    QFont font = this->font();
    font.setFamilies(kFontFamilies);
    setFont(font);
    const QPixmap icon = Zone_Picture(kPlainPicture, devicePixelRatioF());
    if (!icon.isNull())
        setWindowIcon(QIcon(icon));

    // All built as the window's children, so that they measure their texts in its font: a tab
    // added to a tab widget of no window would be laid out in another font, then again in this.
    tabs_ = Named(new QTabWidget(this), "SSTab1");
    paletteTab_ = new PaletteTab(image_, *this, this);
    classTab_ = new ClassTab(image_, *this, this);
    tabs_->addTab(paletteTab_,
                  QCoreApplication::translate("Velmora_Tinto", "Abbinamenti colori maglie &2D"));
    tabs_->addTab(classTab_,
                  QCoreApplication::translate("Velmora_Tinto", "Abbinamenti colori maglie &3D"));
    tabs_->setCurrentIndex(kStartTab);
    buildCorner();

    statusLine_ = new StatusLine;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 2);
    layout->setSpacing(2);
    layout->addWidget(tabs_, 1);
    layout->addWidget(statusLine_);

    connect(paletteTab_, &PaletteTab::openImageClicked, this, &MainWindow::openAnotherImage);
    connect(paletteTab_, &PaletteTab::kitSaved, this, &MainWindow::reopenAfterSave);
    connect(paletteTab_, &PaletteTab::restoreRequested, this, &MainWindow::restoreOriginal);
    connect(paletteTab_, &PaletteTab::kitSaved, this, &MainWindow::updateSaveCommands);
    connect(classTab_, &ClassTab::classesSaved, this, &MainWindow::updateSaveCommands);
    connect(classTab_, &ClassTab::classesSaved, this, &MainWindow::imageChanged);
    setAcceptDrops(true);
    Restore_Window_Place(*this);
    connect(paletteTab_, &PaletteTab::shownChanged, this, &MainWindow::showEditState);
    connect(classTab_, &ClassTab::shownChanged, this, &MainWindow::showEditState);
    connect(tabs_, &QTabWidget::currentChanged, this, &MainWindow::showEditState);
    connect(paletteTab_, &PaletteTab::outcome, statusLine_, &StatusLine::showOutcome);
    connect(classTab_, &ClassTab::outcome, statusLine_, &StatusLine::showOutcome);
    new FocusRing(this);
    // A tab shown gets the keyboard at its team list.
    paletteTab_->setFocusProxy(paletteTab_->findChild<QWidget*>(QStringLiteral("cboSeqSQ")));
    classTab_->setFocusProxy(classTab_->findChild<QWidget*>(QStringLiteral("cboSeqSq2")));
}

MainWindow::~MainWindow() = default;

bool MainWindow::start(const QString& imagePath) {
    return openImage(imagePath, Opening::AtStart);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!settleUnsavedChanges()) {
        event->ignore();
        return;
    }
    Save_Window_Place(*this);
    image_.Close_Image();
    event->accept();
}

bool MainWindow::settleUnsavedChanges(const AtStake& stake) {
    const QString palette = stake.palette ? paletteTab_->unsavedText() : QString();
    const QString classes = stake.classes ? classTab_->unsavedText() : QString();
    if (palette.isEmpty() && classes.isEmpty())
        return true;
    QStringList lines;
    for (const QString& line : {palette, classes})
        if (!line.isEmpty())
            lines << line;
    const QString question =
        stake.takingBack
            ? QCoreApplication::translate("Velmora_Tinto",
                                          "\nPer annullare o ripetere un salvataggio "
                                          "vanno scartati. Continuare senza salvarli?")
            : QCoreApplication::translate("Velmora_Tinto", "\nSalvarli nell'immagine CD?");
    switch (dialogs_.askSave(this, QString::fromLatin1(kProgramName),
                             lines.join(QLatin1Char('\n')) + question, !stake.takingBack)) {
    case SaveChoice::Save:
        // A save whose image could not be opened again leaves nothing to go on with.
        if (!palette.isEmpty() && !(paletteTab_->saveFilled() && image_.isOpen()))
            return false;
        return classes.isEmpty() || (classTab_->save() && image_.isOpen());
    case SaveChoice::Discard:
        if (stake.drop && !palette.isEmpty())
            paletteTab_->discardChanges();
        if (!classes.isEmpty())
            classTab_->discardChanges();
        return true;
    case SaveChoice::Stay:
        break;
    }
    return false;
}

MainWindow::AtStake
MainWindow::editsWrittenBy(const std::function<bool(int team)>& writesKits,
                           const std::function<bool(int team3d)>& writesClasses) const {
    const int kits = paletteTab_->filledTeam();
    const int classes = classTab_->shownTeam();
    return {.palette = kits >= 0 && writesKits(kits),
            .classes = classes >= 0 && writesClasses(classes)};
}

bool MainWindow::settleTabEdits() {
    return settleUnsavedChanges({.classes = false, .drop = false});
}

void MainWindow::saveShownTab() {
    if (tabs_->currentWidget() == paletteTab_)
        paletteTab_->save();
    else
        classTab_->save();
}

void MainWindow::showEditState() {
    const bool paletteUnsaved = paletteTab_->hasUnsavedChanges();
    const bool classesUnsaved = classTab_->hasUnsavedChanges();
    setWindowModified(paletteUnsaved || classesUnsaved);
    const QString file = image_.isOpen() ? QFileInfo(imagePath_).fileName() : QString();
    if (tabs_->currentWidget() == classTab_)
        statusLine_->showState(file, classTab_->shownTeamText(), classesUnsaved);
    else
        statusLine_->showState(file, paletteTab_->shownKit(), paletteUnsaved);
}

void MainWindow::buildCorner() {
    auto* corner = Named(new QWidget, "cornerTools");
    cornerTools_ = new QHBoxLayout(corner);
    cornerTools_->setContentsMargins(0, 0, 2, 2);
    cornerTools_->setSpacing(2);
    commandMenu_ = Named(new QMenu(this), "mnuComandi");
    menuButton_ = Named(new QToolButton, "cmdMenu");
    menuButton_->setText(QCoreApplication::translate("Velmora_Tinto", "Altro"));
    menuButton_->setAccessibleName(QCoreApplication::translate("Velmora_Tinto", "Altri comandi"));
    menuButton_->setToolTip(QCoreApplication::translate("Velmora_Tinto", "Altri comandi"));
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menuButton_->setAutoRaise(true);
    menuButton_->setMenu(commandMenu_);
    buildSaveCommands();
    cornerTools_->addWidget(menuButton_);
    buildCommands();
    tabs_->setCornerWidget(corner, Qt::TopRightCorner);
}

void MainWindow::showHelp() {
    paletteTab_->help();
}

void MainWindow::quit() {
    close();
}

void MainWindow::showOverview() {
    if (!overview_) {
        overview_ = new TeamOverview(image_, dialogs_, this);
        connect(this, &MainWindow::imageChanged, overview_, &TeamOverview::imageChanged);
        connect(overview_, &TeamOverview::restoreRequested, this, &MainWindow::restoreOriginal);
        connect(overview_, &TeamOverview::teamActivated, this, [this](int team) {
            if (paletteTab_->pickTeam(team))
                tabs_->setCurrentWidget(paletteTab_);
        });
    }
    overview_->show();
    overview_->raise();
    overview_->activateWindow();
}

void MainWindow::restoreOriginal(int team) {
    if (!image_.isOpen() || !Is_Team(TeamList::List2D, team))
        return;
    const QString name = From_Bytes(Team_Names(TeamList::List2D)[std::size_t(team)]);
    const QString failed =
        QCoreApplication::translate("Velmora_Tinto", "Ripristino di %1 non riuscito.").arg(name);
    TeamPick pick;
    pick.teams2d = {team};
    const auto plan = Restore_Plan(image_, pick);
    if (!plan) {
        showFailure(failed, plan.error());
        return;
    }
    if (plan->changes.count() == 0) {
        message(QMessageBox::Information,
                QCoreApplication::translate("Velmora_Tinto",
                                            "Nulla da ripristinare: %1 è com'era prima del primo "
                                            "salvataggio.")
                    .arg(name));
        return;
    }
    const int team3d = Team_3D_From_2D(team);
    if (!settleUnsavedChanges(editsWrittenBy([team](int shown) { return shown == team; },
                                             [team3d](int shown) { return shown == team3d; })))
        return;
    const Status saved =
        Save_Runs(image_, std::span<const ByteRun>(plan->runs),
                  {"Ripristino " + name.toStdString(), 0, -1}); // as restore names it
    if (!saved) {
        showFailure(failed, saved.error);
        return;
    }
    paletteTab_->rereadTeam(team);
    classTab_->rereadTeam(team3d);
    updateSaveCommands();
    emit imageChanged();
    statusLine_->showOutcome(
        QCoreApplication::translate("Velmora_Tinto", "Ripristinato: %1, %2 modifiche")
            .arg(name)
            .arg(qulonglong(plan->changes.count())));
}

// ---- The open image -------------------------------------------------------------------------

FileRequest MainWindow::imageRequest() const {
    return {programFolder_,
            {QStringLiteral("Image CDRWIN (*.bin)"), QStringLiteral(" Image CloneCD (*.img)"),
             QStringLiteral(" All Files (*.*)"), QStringLiteral(" CUE Sheet (*.cue)")},
            0,
            true};
}

void MainWindow::openAnotherImage() {
    openImage(QString(), Opening::Reopen);
}

bool MainWindow::openImage(const QString& requested, Opening opening) {
    const QString path = requested.isEmpty() ? dialogs_.openFile(this, imageRequest()) : requested;
    if (path.isEmpty()) {
        // Cancelled: at start the program ends, later the open image stays as it is.
        if (opening == Opening::AtStart) {
            dialogs_.endProgram(0);
            return false;
        }
        return true;
    }
    if (opening == Opening::Reopen && !settleUnsavedChanges())
        return true;
    imagePath_ = path;
    const Status opened = openNamedImage(path);
    const bool open = reportOpen(opened);
    if (Refused(opened) && opening == Opening::AtStart)
        return false; // the window is never shown
    showImageState();
    emit imageChanged(); // another image, or none after a failed open
    if (!open)
        return !Refused(opened);
    if (opening == Opening::AtStart) {
        Remember_Image_After_First_Frame(*this, path);
        tabs_->setCurrentIndex(kStartTab);
        tabs_->currentWidget()->setFocus(Qt::OtherFocusReason);
    } else {
        Remember_Image(path);
        paletteTab_->startOver();
        classTab_->startOver();
    }
    warnIfShort();
    settleJournal();
    updateSaveCommands();
    return true;
}

Status MainWindow::openNamedImage(const QString& path) {
    sheet_.reset();
    const std::string name = QFile::encodeName(path).toStdString();
    // The command-line tool may read beside the window.
    if (!Is_Cue_Path(name))
        return image_.Open_Image(name, OpenMode::CreateIfMissing, Access::Editor);
    image_.Close_Image();
    Result<ImageTarget> target = Resolve_Image_Path(name);
    if (!target)
        return target.status();
    const Status opened = image_.Open_Image(target->path, OpenMode::MustExist, Access::Editor);
    if (!opened)
        return opened;
    sheet_ = std::move(target).value().cue;
    image_.Bound_Writes(sheet_->data().offset, sheet_->data().offset + sheet_->data().length);
    return opened;
}

bool MainWindow::reportOpen(const Status& result) {
    if (result)
        return true;
    // A write-protected medium is refused like a held image.
    if (Refused(result)) {
        message(
            QMessageBox::Critical,
            QCoreApplication::translate("Velmora_Tinto", "Accesso negato, Immagine CD già aperta"));
        dialogs_.endProgram(1);
        return false;
    }
    showFailure(QCoreApplication::translate("Velmora_Tinto", "Impossibile aprire l'immagine CD."),
                result.error);
    return false;
}

void MainWindow::warnIfShort() {
    // Every position the editor reads ends with the last team's palette block.
    const ImagePos needed = Palette_Block_Pos(kTeams2D - 1) + kPaletteStep - 1;
    const std::int64_t size = image_.size();
    if (size < 0 || size >= needed)
        return;
    message(QMessageBox::Warning,
            QCoreApplication::translate(
                "Velmora_Tinto",
                "Il file \"%1\" è lungo %2 byte, meno dei %3 che il programma legge: "
                "non sembra un'immagine CD del gioco.\nI dati che mancano si leggono "
                "come zeri.")
                .arg(QDir::toNativeSeparators(imagePath_), QString::number(size),
                     QString::number(needed)));
}

void MainWindow::tellPastEnd(ImagePos lastPos, const QString& action) {
    const std::int64_t size = image_.size();
    message(QMessageBox::Critical,
            action + QCoreApplication::translate(
                         "Velmora_Tinto",
                         "\nIl file \"%1\" è lungo %2 byte e non arriva alla posizione "
                         "%3, dove vanno scritti i dati: non sembra un'immagine CD del "
                         "gioco.\nNulla è stato salvato.")
                         .arg(QDir::toNativeSeparators(imagePath_), QString::number(size),
                              QString::number(lastPos)));
}

void MainWindow::reopenAfterSave() {
    const Status reopened = image_.Reopen_Image();
    emit imageChanged(); // the kit is written, whether or not the image opens again
    if (reopened)
        return;
    showFailure(QCoreApplication::translate("Velmora_Tinto",
                                            "Le modifiche sono salvate, ma l'immagine CD non si è "
                                            "potuta riaprire: chiudi il programma e riaprila."),
                reopened.error);
    showImageState();
}

void MainWindow::showImageState() {
    const bool open = image_.isOpen();
    paletteTab_->showImageState(open);
    classTab_->showImageState(open);
    showCommandState();
    setWindowTitle(open ? Window_Title()
                        : Window_Title() + QCoreApplication::translate(
                                               "Velmora_Tinto", " - nessuna immagine CD aperta"));
    showEditState();
}

// ---- What the tabs ask of the window --------------------------------------------------------

void MainWindow::message(QMessageBox::Icon icon, const QString& text) {
    dialogs_.showMessage(this, icon, QString::fromLatin1(kProgramName), text);
}

QString MainWindow::openFile(const FileRequest& request) {
    return dialogs_.openFile(this, request);
}

QColor MainWindow::pickColour(const QColor& initial) {
    return dialogs_.pickColour(this, initial);
}

} // namespace vt::ui
