// vt_ui_desktop_shots FOLDER: PNGs of the window in English (its tabs, menus, overview, history
// and close question), and of "Verifica immagine" during and after a check of a full-size sample
// image with one damaged sector, with the real dialogs.

#include "fixture.h"
#include "shots.h"

#include <language.h>
#include <sample.h>
#include <sector.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

namespace {

// The real dialogs; a watcher photographs each one as the user would see it, then answers it.
class Watcher : public QObject {
  public:
    // Stops the first check from its progress dialog once photographed, with a click on
    // "Apri Immagine CD" first, which the window must not take while the image is read.
    bool cancelNext = true;
    QWidget* openButton = nullptr;

    explicit Watcher(const QDir& out) : out_(out) {
        connect(&timer_, &QTimer::timeout, this, &Watcher::look);
        timer_.start(10);
    }

  private:
    void save(QWidget* widget, const QString& name) {
        widget->grab().save(out_.filePath(name + QStringLiteral(".png")));
        std::printf("%s\n", qPrintable(name));
    }

    void look() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            if (auto* progress = qobject_cast<QProgressDialog*>(top)) {
                if (!progressShot_ && progress->value() > 0) {
                    progressShot_ = true;
                    save(progress, QStringLiteral("verify-1-during"));
                } else if (cancelNext && progress->value() > 0) {
                    cancelNext = false;
                    QTest::mouseClick(openButton, Qt::LeftButton);
                    QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
                }
            } else if (auto* box = qobject_cast<QMessageBox*>(top)) {
                save(box, QStringLiteral("verify-%1-message").arg(++boxes_ + 1));
                // "Ripara" where it is offered, OK otherwise.
                QAbstractButton* answer = box->buttons().constFirst();
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == QStringLiteral("&Ripara"))
                        answer = button;
                answer->click();
                return;
            }
        }
    }

    QDir out_;
    QTimer timer_;
    bool progressShot_ = false;
    int boxes_ = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    static fixture::Settings_Sandbox settings;
    QApplication app(argc, argv);
    const std::optional<QDir> folder = Shot_Folder(argc, argv, "vt_ui_desktop_shots FOLDER");
    if (!folder)
        return 2;
    const QDir& out = *folder;

    {
        const auto translators = vt::ui::Install_Translations(QStringLiteral("en"));
        fixture::Harness h;
        if (!h.Start())
            return 1;
        h.Pick(QStringLiteral("cboSeqSQ"), 10);
        h.Click(QStringLiteral("optByte3"));
        QApplication::processEvents();
        h.window->grab().save(out.filePath(QStringLiteral("english-1-palette.png")));
        h.Get<QTabWidget>(QStringLiteral("SSTab1"))->setCurrentIndex(1);
        h.Pick(QStringLiteral("cboSeqSq2"), 10);
        QApplication::processEvents();
        h.window->grab().save(out.filePath(QStringLiteral("english-2-classes.png")));
        auto* menu = h.Get<QMenu>(QStringLiteral("mnuComandi"));
        menu->popup(h.window->mapToGlobal(QPoint(h.window->width() - 200, 30)));
        QApplication::processEvents();
        menu->grab().save(out.filePath(QStringLiteral("english-3-menu.png")));
        menu->hide();

        // Two saves, the second undone, then an edit left unsaved: the history and the status
        // line have something to show.
        h.Get<QTabWidget>(QStringLiteral("SSTab1"))->setCurrentIndex(0);
        const auto edit = [&h](const char* slot) {
            h.Click(QString::fromLatin1(slot));
            QTest::keyClick(h.Get<QScrollBar>(QStringLiteral("HScroll1")), Qt::Key_Right);
            h.Click(QStringLiteral("cmdMod"));
        };
        edit("optByte3");
        h.Click(QStringLiteral("cmdSalva"));
        edit("optByte4");
        h.Click(QStringLiteral("cmdSalva"));
        h.Click(QStringLiteral("cmdAnnullaSalvataggio"));
        edit("optByte5");
        QApplication::processEvents();
        h.window->grab().save(out.filePath(QStringLiteral("english-4-unsaved.png")));
        auto* slotMenu = h.Get<QMenu>(QStringLiteral("mnuSlot"));
        slotMenu->popup(h.window->mapToGlobal(QPoint(60, 120)));
        QApplication::processEvents();
        slotMenu->grab().save(out.filePath(QStringLiteral("english-5-slot-menu.png")));
        slotMenu->hide();

        h.window->findChild<QAction*>(QStringLiteral("actPanoramica"))->trigger();
        QWidget* overview = h.Get<QWidget>(QStringLiteral("frmPanoramica"));
        QApplication::processEvents();
        overview->grab().save(out.filePath(QStringLiteral("english-6-overview.png")));
        overview->close();
        h.Click(QStringLiteral("cmdCronologia"));
        QWidget* history = h.Get<QWidget>(QStringLiteral("dlgCronologia"));
        QApplication::processEvents();
        history->grab().save(out.filePath(QStringLiteral("english-7-history.png")));
        history->close();

        // The question on closing, in the real message box, which Escape leaves open.
        h.window->close();
        QTimer::singleShot(100, [&out] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                box->grab().save(out.filePath(QStringLiteral("english-8-close-question.png")));
                QTest::keyClick(box, Qt::Key_Escape);
            }
        });
        vt::ui::QtDialogs().askSave(h.window.get(), QString::fromLatin1(vt::ui::kProgramName),
                                    h.dialogs.saveQuestions.value(0), true);
    }

    // A full-size image, so that the check lasts long enough for its progress to show.
    fixture::Harness h;
    h.imagePath = h.dir.filePath(QStringLiteral("full.bin"));
    if (!vt::Make_Sample_Image(QFile::encodeName(h.imagePath).toStdString(), vt::kMaxSampleSectors))
        return 1;
    QFile file(h.imagePath);
    if (!file.open(QIODevice::ReadWrite) ||
        !file.seek(qint64(500000 * vt::kSectorSize + vt::kUserDataOffset + 9)) ||
        file.write("\x77", 1) != 1)
        return 1;
    file.close();
    vt::ui::QtDialogs dialogs;
    vt::ui::MainWindow window(dialogs);
    window.setProgramFolder(h.ProgramFolder());
    if (!window.start(h.imagePath))
        return 1;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    Watcher watcher(out);
    auto* check = window.findChild<QAction*>(QStringLiteral("actVerifica"));
    watcher.openButton = window.findChild<QWidget*>(QStringLiteral("cmdOpen"));
    check->trigger();
    check->trigger();
    window.close();
    return 0;
}
