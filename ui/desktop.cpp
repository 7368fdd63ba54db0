// The window's desktop conveniences: images dropped on it, the recent images, the sector check
// and the language setting, the last three in the corner menu.

#include "mainwindow.h"

#include "classtab.h"
#include "controls.h"
#include "imagecheck.h"
#include "language.h"
#include "palettetab.h"
#include "settings.h"

#include <dat.h>

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

namespace vt::ui {

namespace {

// Why a drop opens nothing, or an empty text when it brings one image file.
QString Drop_Refusal(const QList<QUrl>& urls) {
    if (urls.size() > 1)
        return QCoreApplication::translate(
            "Velmora_Tinto", "Trascina una sola immagine CD per volta: nessuna è stata aperta.");
    if (urls.isEmpty() || !urls.constFirst().isLocalFile())
        return QCoreApplication::translate(
            "Velmora_Tinto", "Si apre solo un file dell'immagine CD che si trova su questo "
                             "computer: nulla è stato aperto.");
    const QFileInfo file(urls.constFirst().toLocalFile());
    const QString name = QDir::toNativeSeparators(file.absoluteFilePath());
    if (file.isDir())
        return QCoreApplication::translate(
                   "Velmora_Tinto",
                   "\"%1\" è una cartella: trascina il file dell'immagine CD. Nulla è "
                   "stato aperto.")
            .arg(name);
    if (!file.exists())
        return QCoreApplication::translate("Velmora_Tinto",
                                           "Il file \"%1\" non esiste: nulla è stato aperto.")
            .arg(name);
    return QString();
}

// Menu texts show "&" as a mnemonic unless it is doubled.
QString Menu_Text(const QString& path) {
    return QDir::toNativeSeparators(path).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

void MainWindow::buildRecentMenu(QMenu& menu) {
    recentMenu_ = &menu;
    connect(recentMenu_, &QMenu::aboutToShow, this, &MainWindow::showRecentImages);
    showRecentImages();
}

void MainWindow::buildLanguageMenu(QMenu& menu) {
    auto* group = new QActionGroup(&menu);
    const QString current = Language_Setting();
    for (const auto& [code, name, objectName] : {std::tuple{kItalian, "&Italiano", "actItaliano"},
                                                 std::tuple{kEnglish, "&English", "actEnglish"}}) {
        QAction* action = menu.addAction(QString::fromUtf8(name));
        action->setObjectName(QString::fromLatin1(objectName));
        action->setCheckable(true);
        action->setChecked(current == QLatin1String(code));
        group->addAction(action);
        const QString language = QString::fromLatin1(code);
        connect(action, &QAction::triggered, this, [this, language] { chooseLanguage(language); });
    }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Every drop of files is taken, so that one that cannot be opened is told why.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    const QList<QUrl> urls = event->mimeData()->urls();
    const QString refusal = Drop_Refusal(urls);
    if (!refusal.isEmpty()) {
        message(QMessageBox::Warning, refusal);
        return;
    }
    openDropped(urls.constFirst().toLocalFile());
}

void MainWindow::openDropped(const QString& path) {
    openImage(path, Opening::Reopen); // which asks about unsaved edits first
}

void MainWindow::showRecentImages() {
    recentMenu_->clear();
    const QStringList recent = Recent_Images();
    for (const QString& path : recent) {
        QAction* action = recentMenu_->addAction(Menu_Text(path));
        const bool there = QFileInfo(path).isFile();
        action->setEnabled(there);
        action->setToolTip(
            there ? QCoreApplication::translate("Velmora_Tinto", "Apre questa immagine CD")
                  : QCoreApplication::translate("Velmora_Tinto",
                                                "Questa immagine CD non si trova più"));
        action->setData(path);
        connect(action, &QAction::triggered, this, [this, path] { openRecent(path); });
    }
    if (recent.isEmpty())
        recentMenu_
            ->addAction(
                QCoreApplication::translate("Velmora_Tinto", "Nessuna immagine aperta finora"))
            ->setEnabled(false);
}

void MainWindow::openRecent(const QString& path) {
    // Gone since the menu was shown: opening it would make an empty file of that name.
    if (!QFileInfo(path).isFile()) {
        message(QMessageBox::Warning,
                QCoreApplication::translate("Velmora_Tinto",
                                            "L'immagine CD \"%1\" non si trova più: nulla è stato "
                                            "aperto.")
                    .arg(QDir::toNativeSeparators(path)));
        return;
    }
    openDropped(path);
}

void MainWindow::checkImage() {
    // A repair is a save, and the tabs read the image again after it: the question comes before
    // the repair, not before the check, which only reads.
    if (!image_.isOpen())
        return;
    if (Check_Image(this, image_, dialogs_, sheet_ ? &*sheet_ : nullptr,
                    [this] { return settleUnsavedChanges(); }))
        rereadImage();
}

void MainWindow::chooseDat() {
    const QString path = dialogs_.openFile(
        this, {Last_Folder(QStringLiteral("dat"), programFolder_),
               {QCoreApplication::translate("Velmora_Tinto", "File DAT (*.dat *.xml)"),
                QStringLiteral("All Files (*.*)")},
               0});
    if (path.isEmpty())
        return;
    Remember_Folder(QStringLiteral("dat"), path);
    if (const Result<Dat> dat = Read_Dat(QFile::encodeName(path).toStdString()); !dat) {
        showFailure(QCoreApplication::translate("Velmora_Tinto", "File DAT non usato."),
                    dat.error());
        return;
    }
    Set_Dat_Setting(path);
    checkImage();
}

void MainWindow::rereadImage() {
    paletteTab_->rereadTeam();
    classTab_->rereadTeam();
    updateSaveCommands(); // a repair can be undone
    emit imageChanged();
}

void MainWindow::chooseLanguage(const QString& language) {
    if (language == Language_Setting())
        return;
    Set_Language_Setting(language);
    message(QMessageBox::Information,
            language == QLatin1String(kEnglish)
                ? QStringLiteral("The window will be in English from the next start of the "
                                 "program.")
                : QStringLiteral("La finestra sarà in italiano dal prossimo avvio del programma."));
}

} // namespace vt::ui
