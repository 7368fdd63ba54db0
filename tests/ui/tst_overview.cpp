// "Panoramica squadre" and its picture, driven through the real window on images built here, and
// the program's --sheet command run as a user runs it.

#include "fixture.h"

#include <sheet.h>
#include <swatch.h>

#include <faults.h>
#include <teams.h>
#include <transaction.h>

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>

#include <sys/wait.h>
#include <unistd.h>

using namespace fixture;

namespace {

// Matched against the first message shown after a save, so a failure text or a missing message
// fails the comparison.
const QString kSaved = QStringLiteral("Salvataggio effettuato con successo");

// Takes the names from the program's own 2D list, in that list's order, so comparing it with the
// grid checks order as well as content. Each view is converted by its explicit size because a
// string_view need not end in a null.
QStringList All_Names() {
    QStringList names;
    for (std::string_view name : vt::Team_Names(vt::TeamList::List2D))
        names << QString::fromLatin1(name.data(), qsizetype(name.size()));
    return names;
}

// A point in the front of the shirt of a kit picture at `kit`: zone 15 alone.
QPoint Shirt_Front(const QRect& kit) {
    // The offset is in logical pixels and scales with the kit: a rectangle 100 wide and 200 high
    // gives (50, 84) from its top left corner.
    return kit.topLeft() + QPoint(kit.width() / 2, kit.height() * 42 / 100);
}

// A grab of a widget on a high density screen holds more pixels than its logical size. At a ratio
// of 2 the logical point (50, 84) is read at (100, 168); at a ratio of 1 it stays as it is.
QColor Pixel(const QImage& image, QPoint logical) {
    return image.pixelColor(logical * image.devicePixelRatio());
}

// Returns the program's exit code, or -1 if it does not start, crashes or runs past 30 seconds. In
// the first and last of these `errors` is left untouched. Otherwise it receives all that was
// written to standard error.
int Run_Sheet(const QStringList& arguments, QString* errors = nullptr) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // it needs no display of its own
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Must come before start(), since a running process keeps the environment it was given.
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VT_APP), QStringList{QStringLiteral("--sheet")} + arguments);
    if (!program.waitForFinished(30000))
        return -1;
    if (errors)
        *errors = QString::fromLocal8Bit(program.readAllStandardError());
    // exitCode() means something only after a normal exit, so a crash is mapped to -1 and cannot
    // pass for a code a test expects.
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
}

// The window of a started harness, opened as the user opens it.
class Overview {
  public:
    // Shortcut needs the main window to be active, because Qt delivers window shortcuts only
    // there. Menu triggers the action directly and so works whichever window is active.
    enum class Open { Shortcut, Menu };
    explicit Overview(Harness& h, Open open = Open::Shortcut) {
        if (open == Open::Shortcut) {
            h.window->activateWindow();
            // Failures here end the whole test program through qFatal: a QVERIFY inside a
            // constructor would only return from it and let the test go on with null pointers.
            if (!QTest::qWaitForWindowActive(h.window.get()))
                qFatal("the window is not active");
            QTest::keyClick(h.window.get(), Qt::Key_T, Qt::ControlModifier);
        } else {
            h.window->findChild<QAction*>(QStringLiteral("actPanoramica"))->trigger();
        }
        // The overview is looked up among the main window's descendants, so it belongs to that
        // window although it stands as a window of its own. The wait matters because the cells'
        // geometry and grabs are read from it later.
        window = h.window->findChild<QWidget*>(QStringLiteral("frmPanoramica"));
        if (!window || !QTest::qWaitForWindowExposed(window))
            qFatal("no overview");
        grid = window->findChild<QListView*>(QStringLiteral("lstSquadre"));
        filter = window->findChild<QLineEdit*>(QStringLiteral("txtFiltro"));
    }

    // Reads the model the view itself shows, so the result follows the grid's order and shrinks
    // when the filter narrows it.
    QStringList Names() const {
        QStringList names;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            names << grid->model()->index(row, 0).data().toString();
        return names;
    }

    QModelIndex Index_Of(const QString& name) const {
        // MatchFixedString compares whole names without regard to case, and the search stops at
        // the first hit. Starting at row 0 covers the full list.
        const QModelIndexList found = grid->model()->match(
            grid->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchFixedString);
        // A name that is not in the grid gives an invalid index rather than an out of range
        // access.
        return found.value(0);
    }

    // What the user sees at the front of kit `kit` of the team named `name`.
    QColor Shirt_Seen(const QString& name, int kit) const {
        const QModelIndex index = Index_Of(name);
        // Scrolling comes first because visualRect() is relative to the viewport and changes with
        // the scroll position. Events are then processed so that layout and scrolling have settled
        // before the rectangle is read and the viewport grabbed.
        grid->scrollTo(index);
        QApplication::processEvents();
        const QRect cell = grid->visualRect(index);
        return Pixel(grid->viewport()->grab().toImage(), Shirt_Front(vt::ui::Kit_Rect(cell, kit)));
    }

    // These three point to widgets owned by the main window, so they are valid only while the
    // harness keeps that window alive.
    QWidget* window = nullptr;
    QListView* grid = nullptr;
    QLineEdit* filter = nullptr;
};

// Slot 15 of the kit shown becomes `caption` and the kit is saved.
void Save_Slot15(Harness& h, int red, int green, int blue) {
    // The order matters: the slot is chosen before the bars are moved, then cmdMod puts the mixed
    // colour in the slot and cmdSalva writes the kit. A team must already be picked.
    h.Click(QStringLiteral("optByte15"));
    h.Get<QScrollBar>(QStringLiteral("HScroll1"))->setValue(red);
    h.Get<QScrollBar>(QStringLiteral("HScroll2"))->setValue(green);
    h.Get<QScrollBar>(QStringLiteral("HScroll3"))->setValue(blue);
    h.Click(QStringLiteral("cmdMod"));
    h.Click(QStringLiteral("cmdSalva"));
}

} // namespace

// Each test builds its own Harness, and so its own image and main window; the one thing shared
// between tests is the settings sandbox, which is emptied before each run.
class OverviewTest : public QObject {
    Q_OBJECT

  private slots:
    // The window's settings in a folder of this program's own: test programs run side by side,
    // and a folder another one remembered must not reach this one.
    void initTestCase() { sandbox_ = std::make_unique<fixture::Settings_Sandbox>(); }
    // Qt Test calls this before every test function and every data row, so a picture folder
    // remembered by one export cannot change the starting folder another test expects.
    void init() { sandbox_->Clear(); }

    void opensWithEveryTeam() {
        Harness h;
        QVERIFY(h.Start());
        QAction* command = h.window->findChild<QAction*>(QStringLiteral("actPanoramica"));
        QVERIFY(command);
        QVERIFY(h.Get<QMenu>(QStringLiteral("mnuComandi"))->actions().contains(command));
        QCOMPARE(command->text(), QStringLiteral("Pa&noramica squadre"));
        QCOMPARE(command->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));

        Overview o(h);
        QVERIFY(o.window->isWindow());
        // It fits the screen it opens on (here the offscreen one, smaller than its roomy size).
        const QRect screen = h.window->screen()->availableGeometry();
        // frameGeometry() counts the title bar and borders too, which the plain widget size would
        // leave out. The message gives both sizes when the check fails.
        QVERIFY2(o.window->frameGeometry().width() <= screen.width() &&
                     o.window->frameGeometry().height() <= screen.height(),
                 qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                .arg(o.window->frameGeometry().width())
                                .arg(o.window->frameGeometry().height())
                                .arg(screen.width())
                                .arg(screen.height())));
        // The main window has to stay usable while the overview is open; pictureFollowsSaves edits
        // and saves in that state.
        QVERIFY(!o.window->isModal());
        QCOMPARE(o.window->windowTitle(), QStringLiteral("Panoramica squadre"));
        QCOMPARE(o.Names(), All_Names());
        QCOMPARE(o.window->findChild<QLabel*>(QStringLiteral("lblConteggio"))->text(),
                 QStringLiteral("86 squadre"));
        // Each kit in its stored colours, as the palette tab paints them.
        QCOMPARE(o.Shirt_Seen(QStringLiteral("Italy"), 2),
                 *vt::ui::Caption_Colour(Slot_Text(10, 2, 15)));
        QCOMPARE(o.Shirt_Seen(QStringLiteral("Boca Junior"), 1),
                 *vt::ui::Caption_Colour(Slot_Text(85, 1, 15)));

        // The grid reflows: a narrower window holds fewer teams in a row.
        const auto rowOf = [&o](const QString& name) {
            // Two teams are in the same row of the grid exactly when the tops of their cells are
            // equal; a greater top means a lower row.
            return o.grid->visualRect(o.Index_Of(name)).top();
        };
        // Room for three cells plus 80 pixels, which must stay too little for a fourth. The view
        // lays its cells out again while events are processed, so the positions are read only
        // after that.
        o.window->resize(3 * vt::ui::Cell_Size().width() + 80, 600);
        QApplication::processEvents();
        QCOMPARE(rowOf(QStringLiteral("Wales")), rowOf(QStringLiteral("Ireland")));
        QVERIFY(rowOf(QStringLiteral("England")) > rowOf(QStringLiteral("Ireland")));
    }

    void filterNarrows_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("count");
        QTest::newRow("one") << "ita" << QStringList{"Italy"} << "1 di 86 squadre";
        // The text is found anywhere in a name and in any case: GerMANy, RuMANia and MANchester
        // all match.
        QTest::newRow("any case, inside names")
            << "MAN" << QStringList{"Germany", "Rumania", "Manchester"} << "3 di 86 squadre";
        QTest::newRow("dot and blank") << "s. " << QStringList{"S. Africa"} << "1 di 86 squadre";
        QTest::newRow("none") << "zz" << QStringList{} << "0 di 86 squadre";
        // With no filter text the count drops the "di" form and gives the total alone.
        QTest::newRow("cleared") << "" << All_Names() << "86 squadre";
    }
    void filterNarrows() {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QFETCH(QString, count);
        Harness h;
        QVERIFY(h.Start());
        Overview o(h);
        // Typing and clearing first puts every row through a filter that has already hidden teams.
        // Without it the "cleared" row, which types nothing, would only look at a grid that was
        // never filtered.
        QTest::keyClicks(o.filter, QStringLiteral("x"));
        o.filter->clear();
        QTest::keyClicks(o.filter, text);
        QCOMPARE(o.Names(), names);
        QCOMPARE(o.window->findChild<QLabel*>(QStringLiteral("lblConteggio"))->text(), count);
    }

    void activationPicksTeam_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("click") << "click";
        QTest::newRow("Enter on a cell") << "enter";
        QTest::newRow("Enter in the filter") << "filter";
    }
    void activationPicksTeam() {
        QFETCH(QString, how);
        Harness h;
        QVERIFY(h.Start());
        auto* tabs = h.Get<QTabWidget>(QStringLiteral("SSTab1"));
        // Starts on the second tab, so that the later check for tab 0 proves the pick brought the
        // palette tab forward.
        tabs->setCurrentIndex(1);
        Overview o(h);
        if (how == QLatin1String("filter")) {
            // "ital" leaves Italy alone in the grid, so Enter picks it with no cell selected by
            // the test.
            QTest::keyClicks(o.filter, QStringLiteral("ital"));
            QTest::keyClick(o.filter, Qt::Key_Return);
        } else {
            const QModelIndex italy = o.Index_Of(QStringLiteral("Italy"));
            o.grid->scrollTo(italy);
            if (how == QLatin1String("click")) {
                // Item views take mouse events on their viewport, and visualRect() uses the
                // viewport's coordinates. The scrollTo() above makes sure the centre of the cell
                // is really in view.
                QTest::mouseClick(o.grid->viewport(), Qt::LeftButton, {},
                                  o.grid->visualRect(italy).center());
            } else {
                o.grid->setFocus();
                o.grid->setCurrentIndex(italy);
                QTest::keyClick(o.grid, Qt::Key_Return);
            }
        }
        // As a pick of team 10 in the palette tab's list: its name, kit 1, commands on.
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(h.Get<QComboBox>(QStringLiteral("cboSeqSQ"))->currentText(),
                 QStringLiteral("Italy"));
        QCOMPARE(h.Get<QLineEdit>(QStringLiteral("txtSqHEX"))->text(), QStringLiteral("ITALY"));
        QCOMPARE(h.Get<QComboBox>(QStringLiteral("cboShirt"))->currentText(),
                 QStringLiteral("1^ Divisa"));
        QStringList kit1;
        // Slots run from 1 to 15, and the list is compared in that order with the captions on the
        // palette tab.
        for (int slot = 1; slot <= 15; ++slot)
            kit1 << Slot_Text(10, 1, slot);
        QCOMPARE(h.Captions(), kit1);
        QVERIFY(h.Get<QWidget>(QStringLiteral("fraComm"))->isEnabled());
        QVERIFY(h.dialogs.messages.empty());
    }

    void pictureFollowsSaves() {
        Harness h;
        QVERIFY(h.Start());
        Overview o(h);
        h.Pick(QStringLiteral("cboSeqSQ"), 10);
        // The two saves show how a caption is formed: five bits for each channel, red lowest, low
        // byte first. Red 248 / 8 = 31 gives 0x001F, written "1F00"; green 31 shifted by five bits
        // gives 0x03E0, written "E003".
        Save_Slot15(h, 248, 0, 0); // red, "1F00"
        QCOMPARE(h.Message_Texts().value(0), kSaved);
        QCOMPARE(o.Shirt_Seen(QStringLiteral("Italy"), 1), *vt::ui::Caption_Colour("1F00"));
        // Saving kit 1 must leave the picture of kit 2 in its stored colour.
        QCOMPARE(o.Shirt_Seen(QStringLiteral("Italy"), 2),
                 *vt::ui::Caption_Colour(Slot_Text(10, 2, 15)));

        // A save while the window is closed shows once it opens again. (After a list's popup
        // the offscreen platform leaves the popup active, which keeps shortcuts from the window.)
        o.window->close();
        Save_Slot15(h, 0, 248, 0); // green, "E003"
        Overview again(h, Overview::Open::Menu);
        // Closing only hides the overview: the same widget is found again, which is why it could
        // miss a save made while it was closed.
        QCOMPARE(again.window, o.window);
        QCOMPARE(again.Shirt_Seen(QStringLiteral("Italy"), 1), *vt::ui::Caption_Colour("E003"));
    }

    void writesAnnounceImageChanged_data() {
        QTest::addColumn<QString>("write");
        QTest::newRow("palette save") << "palette";
        QTest::newRow("class save") << "classes";
        QTest::newRow("another image") << "open";
    }
    void writesAnnounceImageChanged() {
        QFETCH(QString, write);
        Harness h;
        QVERIFY(h.Start());
        // The spy is attached after Start(), so the opening of the first image is not counted and
        // the total of 1 belongs to the action under test.
        QSignalSpy changed(h.window.get(), &vt::ui::MainWindow::imageChanged);
        if (write == QLatin1String("palette")) {
            // Nothing is modified before the save: writing a kit just as it was picked is
            // announced too.
            h.Pick(QStringLiteral("cboSeqSQ"), 3);
            h.Click(QStringLiteral("cmdSalva"));
        } else if (write == QLatin1String("classes")) {
            h.Get<QTabWidget>(QStringLiteral("SSTab1"))->setCurrentIndex(1);
            h.Pick(QStringLiteral("cboSeqSq2"), 0);
            h.Click(QStringLiteral("optGlH"));
            h.Click(QStringLiteral("optBlA"));
            h.Click(QStringLiteral("cmdSave"));
        } else {
            Image other(h.dir.filePath(QStringLiteral("other.bin")));
            // The answer is queued before the click because the file request is made, and needs
            // its reply, while the click is being handled.
            h.dialogs.answer(other.Path());
            h.Click(QStringLiteral("cmdOpen"));
        }
        // Opening an image shows no message, so value(0) on the empty list yields an empty string,
        // equal to QString().
        QCOMPARE(h.Message_Texts().value(0), write == QLatin1String("open") ? QString() : kSaved);
        QCOMPARE(changed.count(), 1);
    }

    // The exported picture is the one --sheet makes of the same image; the dialog starts where
    // the last picture went.
    void exportImageIsTheSheet() {
        Harness h;
        QVERIFY(h.Start());
        Overview o(h);
        auto* exportButton =
            o.window->findChild<QPushButton*>(QStringLiteral("cmdEsportaImmagine"));
        QCOMPARE(exportButton->text(), QStringLiteral("Esporta immagine…"));

        QDir(h.dir.path()).mkdir(QStringLiteral("sheets"));
        const QString exported = h.dir.filePath(QStringLiteral("sheets/all.png"));
        h.dialogs.answer(exported);
        QTest::mouseClick(exportButton, Qt::LeftButton);
        QCOMPARE(h.dialogs.saveRequests.size(), std::size_t(1));
        const vt::ui::FileRequest first = h.dialogs.saveRequests.back();
        // With the settings emptied no folder is remembered yet, so the request falls back to the
        // user's pictures folder.
        QCOMPARE(first.folder, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
        QCOMPARE(first.fileName, QStringLiteral("panoramica-squadre.png"));
        QVERIFY(first.filters.value(first.selectedFilter).contains(QStringLiteral("*.png")));
        QCOMPARE(h.dialogs.messages.back().icon, QMessageBox::Information);

        // Cancelled: nothing written, nothing said; the folder is remembered.
        const std::size_t said = h.dialogs.messages.size();
        // This request also shows that the successful export above stored its folder; the
        // cancelled one must add no message.
        h.dialogs.answerCancel();
        QTest::mouseClick(exportButton, Qt::LeftButton);
        QCOMPARE(h.dialogs.saveRequests.back().folder, h.dir.filePath(QStringLiteral("sheets")));
        QCOMPARE(h.dialogs.messages.size(), said);

        // A folder that does not exist: told, nothing written.
        const QString nowhere = h.dir.filePath(QStringLiteral("missing/all.png"));
        h.dialogs.answer(nowhere);
        QTest::mouseClick(exportButton, Qt::LeftButton);
        QCOMPARE(h.dialogs.messages.back().icon, QMessageBox::Critical);
        QVERIFY(h.dialogs.messages.back().text.startsWith(
            QStringLiteral("Esportazione dell'immagine non riuscita.\n")));
        QVERIFY(h.dialogs.messages.back().text.contains(nowhere));
        QVERIFY(!QFile::exists(nowhere));

        // The open image itself: told, the image kept.
        const QByteArray image = Read_All(h.imagePath);
        h.dialogs.answer(h.imagePath);
        QTest::mouseClick(exportButton, Qt::LeftButton);
        QCOMPARE(h.dialogs.messages.back().icon, QMessageBox::Critical);
        QVERIFY(h.dialogs.messages.back().text.contains(QStringLiteral("sostituirebbe")));
        QCOMPARE(Read_All(h.imagePath), image);

        // This also destroys the overview and its button, so neither may be used from here on.
        h.window.reset(); // the image is free for another program
        const QString sheet = h.dir.filePath(QStringLiteral("sheet.png"));
        QCOMPARE(Run_Sheet({sheet, h.imagePath}), 0);
        const QImage fromWindow(exported);
        const QImage fromCommand(sheet);
        QCOMPARE(fromWindow.size(), vt::ui::Sheet_Size(86));
        // QImage's comparison also looks at the pixel format, so both pictures are brought to the
        // same one before their pixels are compared.
        QCOMPARE(fromCommand.convertToFormat(QImage::Format_RGB32),
                 fromWindow.convertToFormat(QImage::Format_RGB32));
        // Every team has its cell: the last one's kit 2 in its colour.
        QCOMPARE(Pixel(fromCommand, Shirt_Front(vt::ui::Kit_Rect(vt::ui::Sheet_Cell(85), 2))),
                 *vt::ui::Caption_Colour(Slot_Text(85, 2, 15)));
    }

    // --sheet opens read-only and draws the image as it stands, saying that a save did not end.
    void sheetWarnsOfAnUnfinishedSave() {
        QTemporaryDir dir;
        const QString gamePath = dir.filePath(QStringLiteral("game.bin"));
        {
            // The inner block closes the image before the child process opens the same file.
            Image game(gamePath);
            Fill_Standard(game);
        }
        // The simulated death ends the process it happens in, so the save runs in a child and the
        // test itself survives to look at what was left on disk.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) { // a save that ends after its record is flushed, before the image write
            vt::Image image;
            // Each way out has its own code: 1 if the image does not open, 2 if the save reports
            // an error, 0 if it completes. The parent accepts none of them, only kDiedAtStep.
            // _exit() skips the cleanup inherited from the parent, including Qt's.
            if (!image.Open_Image(QFile::encodeName(gamePath).toStdString(),
                                  vt::OpenMode::MustExist))
                ::_exit(1);
            vt::Io_Faults() = {}; // the counts so far are the parent's
            vt::Io_Faults().dieAtStep = 2;
            // A single run: three bytes to be written at offset 1000.
            const std::vector<vt::ByteRun> runs{{1000, {0xA1, 0xB2, 0xC3}}};
            const vt::Status saved =
                vt::Save_Runs(image, std::span<const vt::ByteRun>(runs), {"x", 0, -1});
            std::fprintf(stderr, "%s\n", saved.error.c_str());
            ::_exit(saved ? 0 : 2);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QCOMPARE(WEXITSTATUS(status), vt::kDiedAtStep);
        // Read after the child has died and before --sheet runs, so the last comparison shows that
        // the command neither finishes the interrupted save nor undoes it.
        const QByteArray before = Read_All(gamePath);
        QString errors;
        // The warning goes to standard error and is no failure: the exit code is still 0.
        QCOMPARE(Run_Sheet({dir.filePath(QStringLiteral("out.png")), gamePath}, &errors), 0);
        QVERIFY2(errors.contains(QStringLiteral("Attenzione")), qPrintable(errors));
        QCOMPARE(Read_All(gamePath), before);
    }

    // In these rows exit code 2 stands for a wrong command line (no output, unknown language, two
    // images) and 1 for a well-formed command that cannot be carried out. `said` need only appear
    // somewhere in the error text.
    void sheetCommandFailures_data() {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QStringList>("more");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        const QStringList none;
        QTest::newRow("missing image") << "missing.bin"
                                       << "out.png" << none << 1 << "missing.bin";
        QTest::newRow("short image") << "short.bin"
                                     << "out.png" << none << 1 << "non sembra";
        QTest::newRow("folder not there") << "game.bin"
                                          << "no/out.png" << none << 1 << "no/out.png";
        QTest::newRow("no output given") << "game.bin"
                                         << "" << none << 2 << "--sheet";
        QTest::newRow("output is the image") << "game.bin"
                                             << "game.bin" << none << 1 << "sostituirebbe";
        // The journal's path is the image's path with ".journal" added, and it is refused as an
        // output even though no such file exists yet.
        QTest::newRow("output is the journal")
            << "game.bin"
            << "game.bin.journal" << none << 1 << "registro dei salvataggi";
        QTest::newRow("output links to a device") << "game.bin"
                                                  << "device.png" << none << 1 << "dispositivo";
        QTest::newRow("unknown language")
            << "game.bin"
            << "out.png" << QStringList{"--lang", "xx"} << 2 << "lingua sconosciuta";
        QTest::newRow("two images") << "game.bin"
                                    << "out.png" << QStringList{"short.bin"} << 2 << "una sola";
    }
    void sheetCommandFailures() {
        QFETCH(QString, image);
        QFETCH(QString, out);
        QFETCH(QStringList, more);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QTemporaryDir dir;
        {
            Image game(dir.filePath(QStringLiteral("game.bin")));
            Fill_Standard(game);
        }
        QFile shortImage(dir.filePath(QStringLiteral("short.bin")));
        QVERIFY(shortImage.open(QIODevice::WriteOnly));
        // Growing an empty file gives it a length without any game content; that length is what
        // the command turns down.
        QVERIFY(shortImage.resize(2'000'000));
        shortImage.close();

        const QString gamePath = dir.filePath(QStringLiteral("game.bin"));
        const QByteArray game = Read_All(gamePath);
        const QString device = dir.filePath(QStringLiteral("device.png"));
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), device));

        // The command takes the output first and the image second, so the output is put in front.
        // With an empty `out` the image's path is the only argument.
        QStringList arguments{dir.filePath(image)};
        if (!out.isEmpty())
            arguments.prepend(dir.filePath(out));
        // Extra arguments ending in .bin are files in the test folder and get its path; options
        // such as "--lang" and "xx" pass unchanged.
        for (const QString& argument : more)
            arguments << (argument.endsWith(QStringLiteral(".bin")) ? dir.filePath(argument)
                                                                    : argument);
        QString errors;
        QCOMPARE(Run_Sheet(arguments, &errors), exitCode);
        QVERIFY2(errors.contains(said), qPrintable(errors));
        // These checks hold for every row: no picture and no journal is left behind, the link to
        // the device is still a link and not a file written in its place, and the image keeps its
        // bytes.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out.png"))));
        QVERIFY(!QFile::exists(gamePath + QStringLiteral(".journal")));
        QVERIFY(QFileInfo(device).isSymLink());
        QCOMPARE(Read_All(gamePath), game);
    }

  private:
    // Created in initTestCase rather than with the object, and kept until the test object is
    // destroyed, so it covers all the tests.
    std::unique_ptr<fixture::Settings_Sandbox> sandbox_;
};

// Supplies main() with the application object that widgets need. The .moc file is included after
// it because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(OverviewTest)
#include "tst_overview.moc"
