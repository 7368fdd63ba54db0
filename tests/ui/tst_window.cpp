// The window as a whole driven through its controls on images built here: startup, reopening, help.

#include "windowhelpers.h"

using namespace fixture;

namespace {

// The title as shown while nothing is modified: without Qt's placeholder for the marker.
QString Title(const Harness& h) {
    // Only the marker goes; the two spaces the title begins with stay, which is why the expected
    // titles below start with them.
    return h.window->windowTitle().remove(QStringLiteral("[*]"));
}

} // namespace

// Qt Test calls the private slots in the order declared here, apart from initTestCase, which it
// runs before the others, and startup_data, which it takes by its name as the table for startup.
// Each test builds a Harness of its own, so an image, an edit or a queued answer does not pass
// from one test to the next.
class WindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();

    void startup_data();
    void startup();
    void initialState();

    void failuresAfterFailedOpen();
    void saveWhoseReopenFails();

    void reopenResetsBothTabs();
    void reopenCancelledKeepsImage();
    void reopenInUse();
    void help();
    void accessibleNames();
};

// The helper changes environment variables of the whole process, so one call before the first test
// covers the windows the later tests build.
void WindowTest::initTestCase() {
    Keep_Home_Here();
}

// `shown` and `open` are separate columns because a window can stay up without an image: "cannot
// open" expects shown but not open, and no end of the program. The rows that end it tell two cases
// apart by exit code: 0 after a cancelled dialog, 1 for an image in use.
void WindowTest::startup_data() {
    QTest::addColumn<QString>("how");   // "path" or "dialog"
    QTest::addColumn<QString>("image"); // "game", "missing dir", "new file", "" (cancel)
    QTest::addColumn<bool>("heldByOther");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("exitCode"); // -1: the program does not end
    QTest::addColumn<QString>("message");

    QTest::newRow("path") << "path"
                          << "game" << false << true << true << -1 << "";
    QTest::newRow("dialog") << "dialog"
                            << "game" << false << true << true << -1 << "";
    QTest::newRow("dialog cancelled") << "dialog"
                                      << "" << false << false << false << 0 << "";
    QTest::newRow("in use") << "path"
                            << "game" << true << false << false << 1 << kInUse;
    QTest::newRow("in use by dialog") << "dialog"
                                      << "game" << true << false << false << 1 << kInUse;
    QTest::newRow("cannot open") << "path"
                                 << "missing dir" << false << true << false << -1
                                 << "Impossibile aprire l'immagine CD.";
    // The folder exists here but the file does not, so opening makes an empty one. The window then
    // counts as open and only warns; startup also checks that the file still has size 0
    // afterwards.
    QTest::newRow("new empty file")
        << "path"
        << "new file" << false << true << true << -1 << "non sembra un'immagine CD del gioco";
}

void WindowTest::startup() {
    QFETCH(QString, how);
    QFETCH(QString, image);
    QFETCH(bool, heldByOther);
    QFETCH(bool, shown);
    QFETCH(bool, open);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    Harness h;
    QString path = h.imagePath;
    // The folders of this path are never made, so the open must fail, whereas the plain new name
    // in an existing folder succeeds.
    if (image == "missing dir")
        path = h.dir.filePath("no/such/folder/game.bin");
    else if (image == "new file")
        path = h.dir.filePath("new.bin");
    else if (image.isEmpty())
        path.clear();
    // A second vt::Image in the same process plays the other program. It is declared outside the
    // `if` so that its hold lasts through start().
    vt::Image other;
    if (heldByOther)
        QVERIFY(other.Open_Image(h.imagePath.toStdString()).ok);

    // The answer has to be queued before start(), which asks for the file while it runs. An empty
    // path stands for the cancelled dialog.
    if (how == "dialog")
        h.dialogs.answer(path);
    QCOMPARE(h.window->start(how == "path" ? path : QString()), shown);

    // The test's own hold ends before Held is asked; otherwise the "in use" rows, which expect the
    // window to hold nothing, would find this one.
    other.Close_Image();
    // A cancelled dialog leaves no path to ask about, so the image of the harness is checked
    // instead and must not have been opened.
    QCOMPARE(Held(path.isEmpty() ? h.imagePath : path), open);
    // The controls are looked at only when the window is shown. Both team lists follow `open`, and
    // the "no image" label is hidden exactly when an image is open.
    if (shown) {
        QCOMPARE(h.Get<QWidget>("cboSeqSQ")->isEnabled(), open);
        QCOMPARE(h.Get<QWidget>("cboSeqSq2")->isEnabled(), open);
        QCOMPARE(h.Get<QWidget>("lblNoImage")->isHidden(), open);
    }
    QCOMPARE(h.dialogs.ended, exitCode >= 0);
    if (exitCode >= 0)
        QCOMPARE(h.dialogs.exitCode, exitCode);
    if (how == "dialog") {
        QCOMPARE(h.dialogs.requests.size(), std::size_t(1));
        const vt::ui::FileRequest& request = h.dialogs.requests[0];
        QCOMPARE(request.folder, h.ProgramFolder());
        // The list is compared string by string, so the leading spaces of the last three filters
        // count.
        QCOMPARE(request.filters, QStringList({"Image CDRWIN (*.bin)", " Image CloneCD (*.img)",
                                               " All Files (*.*)", " CUE Sheet (*.cue)"}));
        QCOMPARE(request.selectedFilter, 0);
        QVERIFY(request.newNameAllowed);
    } else {
        QVERIFY(h.dialogs.requests.empty());
    }
    if (message.isEmpty()) {
        QVERIFY(h.dialogs.messages.empty());
    } else {
        QCOMPARE(h.dialogs.messages.size(), std::size_t(1));
        const Message& shownMessage = h.dialogs.messages[0];
        QCOMPARE(shownMessage.title, QStringLiteral("Velmora_Tinto"));
        // The rows give only a part of the text because the message may hold more, such as the
        // system's reason for a failed open.
        QVERIFY2(shownMessage.text.contains(message), qPrintable(shownMessage.text));
        QCOMPARE(shownMessage.icon,
                 image == "new file" ? QMessageBox::Warning : QMessageBox::Critical);
    }
    if (image == "new file")
        QCOMPARE(QFileInfo(path).size(), 0);
}

// Pins what the window shows once an image is open and before a team is picked. The tests that
// reopen an image compare against much of this same state.
void WindowTest::initialState() {
    Harness h;
    QVERIFY(h.Start());
    QCOMPARE(Title(h), QStringLiteral("  Velmora_Tinto"));
    auto* tabs = h.Get<QTabWidget>("SSTab1");
    QCOMPARE(tabs->currentIndex(), 0);
    // The tab texts may hold an ampersand that marks the shortcut letter; it is taken out so that
    // the test does not depend on which letter has it.
    QCOMPARE(tabs->tabText(0).remove(QLatin1Char('&')),
             QStringLiteral("Abbinamenti colori maglie 2D"));
    QCOMPARE(tabs->tabText(1).remove(QLatin1Char('&')),
             QStringLiteral("Abbinamenti colori maglie 3D"));
    // The control's name is passed as the failure message, since a failure inside the loop would
    // not otherwise say which control it was about.
    for (const char* disabled : {"fraComm", "cboShirt", "fraMod", "cmdSave"})
        QVERIFY2(!h.Get<QWidget>(disabled)->isEnabled(), disabled);
    // isHidden looks at the widget's own state. A widget on the tab not in front is not visible
    // either way, so !isVisible() would pass for it even if nobody had hidden it.
    for (const char* hidden : {"fraSit", "lblMaglia", "cmdHelp", "lblNoImage"})
        QVERIFY2(h.Get<QWidget>(hidden)->isHidden(), hidden);
    QVERIFY(h.Get<QLabel>("imgShirt")->pixmap().isNull());
    QCOMPARE(h.Captions(), QStringList(15, "0000"));
    QCOMPARE(h.Get<QLabel>("lblSomma")->text(), QStringLiteral("0000"));
    QCOMPARE(h.Get<QLabel>("lblHome")->text(), QStringLiteral("HOME = "));
    QCOMPARE(h.Get<QLabel>("lblAway")->text(), QStringLiteral("AWAY = "));
    QCOMPARE(h.Get<QComboBox>("cboSeqSQ")->count(), 86);
    QCOMPARE(h.Get<QComboBox>("cboSeqSq2")->count(), 95);
    QCOMPARE(h.Get<QComboBox>("cboSeqSQ")->currentText(), QString());
    QCOMPARE(h.Get<QComboBox>("cboShirt")->currentText(), QStringLiteral("1^ Divisa"));
    for (QRadioButton* option : h.window->findChildren<QRadioButton*>()) {
        QVERIFY2(!option->isChecked(), qPrintable(option->objectName()));
        // isEnabledTo leaves the parent's state out: fraMod is disabled at this point and would
        // make isEnabled() false for the options inside it, although none of them is disabled
        // itself.
        QVERIFY2(option->isEnabledTo(option->parentWidget()), qPrintable(option->objectName()));
    }
    for (const char* name : {"HScroll1", "HScroll2", "HScroll3"}) {
        auto* slider = h.Get<QScrollBar>(name);
        QCOMPARE(slider->minimum(), 0);
        // From 0 to 248 in steps of 8 a slider has 32 positions, 0 to 31 times 8.
        QCOMPARE(slider->maximum(), 248);
        QCOMPARE(slider->singleStep(), 8);
    }
    QCOMPARE(h.Get<QLabel>("Label65")->text(), QStringLiteral("by Drummelbrooker"));
}

// A failed open leaves the window without an image, since the old one is closed before the new one
// is tried. The test follows that state through: what is still shown, what is disabled, what
// clicks do, and how a later successful open ends it.
void WindowTest::failuresAfterFailedOpen() {
    Harness h;
    QVERIFY(h.Start());
    const QByteArray before = Read_All(h.imagePath);
    // Both tabs get a team, and the 3D tab gets class options that are not saved, so the open
    // command has something to ask about. Going back to the first tab brings the kit captions to
    // the front again.
    h.Pick("cboSeqSQ", 0);
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(1);
    h.Pick("cboSeqSq2", 0);
    h.Click("optRsH");
    h.Click("optBcA");
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(0);
    // Both answers are queued ahead of the click because the command asks its questions while the
    // click is still being handled.
    h.dialogs.answer(h.dir.filePath("no/such/folder/other.bin"));
    h.dialogs.answerSave(vt::ui::SaveChoice::Discard); // the class options
    h.Click("cmdOpen");
    QCOMPARE(h.dialogs.messages.size(), std::size_t(1));
    QVERIFY(h.dialogs.messages[0].text.startsWith("Impossibile aprire l'immagine CD.\n"));
    // The system's own text closes the message, as the system gives it.
    const QString systemText = QString::fromLocal8Bit(std::strerror(ENOENT));
    QVERIFY2(h.dialogs.messages[0].text.endsWith(": " + systemText),
             qPrintable(h.dialogs.messages[0].text));
    QVERIFY(!Held(h.imagePath));             // the image shown before is closed
    QCOMPARE(h.Captions(), Kit_Texts(0, 1)); // the window keeps what it showed

    // No command that needs an image can be given, and the window says why.
    for (const char* name :
         {"cboSeqSQ", "cboShirt", "cmdSalva", "cmdImp", "cmdExp", "cboSeqSq2", "cmdSave"})
        QVERIFY2(!h.Get<QWidget>(name)->isEnabled(), name);
    QVERIFY(h.Get<QWidget>("cmdOpen")->isEnabled());
    QVERIFY(h.Get<QWidget>("lblNoImage")->isVisible());
    QCOMPARE(h.Get<QLabel>("lblNoImage")->text(), QStringLiteral("Nessuna immagine CD aperta"));
    QCOMPARE(Title(h), QStringLiteral("  Velmora_Tinto - nessuna immagine CD aperta"));
    // Clicks on disabled buttons must come to nothing: the counts of messages and file requests
    // stay at the one each that cmdOpen caused, and the bytes of the image are those read at the
    // start.
    for (const char* command : {"cmdSalva", "cmdImp", "cmdExp"})
        h.Click(command);
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(1);
    h.Click("cmdSave");
    QCOMPARE(h.dialogs.messages.size(), std::size_t(1));
    QCOMPARE(h.dialogs.requests.size(), std::size_t(1));
    QCOMPARE(Read_All(h.imagePath), before);

    // An image that opens gives the start state back.
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(0);
    h.dialogs.answer(h.imagePath);
    h.Click("cmdOpen");
    QVERIFY(Held(h.imagePath));
    QCOMPARE(Title(h), QStringLiteral("  Velmora_Tinto"));
    QVERIFY(h.Get<QWidget>("lblNoImage")->isHidden());
    for (const char* name : {"cboSeqSQ", "cboSeqSq2"})
        QVERIFY2(h.Get<QWidget>(name)->isEnabled(), name);
    for (const char* name : {"cboShirt", "fraComm", "fraMod", "cmdSave"})
        QVERIFY2(!h.Get<QWidget>(name)->isEnabled(), name);
    // The captions go back to zeros even though this is the same image as before; the kit's
    // colours return only when the team is picked again.
    QCOMPARE(h.Captions(), QStringList(15, "0000"));
    h.Pick("cboSeqSQ", 0);
    QCOMPARE(h.Captions(), Kit_Texts(0, 1));
    QCOMPARE(h.dialogs.messages.size(), std::size_t(1));
}

// A save writes into the open image and then opens it again by name. Here the first step works and
// the second fails, so two messages come in that order: the success, then the warning that the
// image could not be reopened. The window must end up as after a failed open.
void WindowTest::saveWhoseReopenFails() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    // The open image stays writable; its name now leads to a folder, which does not open.
    QVERIFY(QFile::remove(h.imagePath));
    // The folder can take the name only because the file was removed first; the removed file
    // itself lives on for as long as the window has it open.
    QVERIFY(QDir().mkdir(h.imagePath));
    h.Click("cmdSalva");
    QCOMPARE(h.dialogs.messages.size(), std::size_t(2));
    QCOMPARE(h.dialogs.messages[0].text, kSaved);
    QVERIFY2(h.dialogs.messages[1].text.startsWith("Le modifiche sono salvate, ma l'immagine CD "
                                                   "non si è potuta riaprire"),
             qPrintable(h.dialogs.messages[1].text));
    for (const char* name : {"cboSeqSQ", "cboShirt", "cmdSalva", "cboSeqSq2"})
        QVERIFY2(!h.Get<QWidget>(name)->isEnabled(), name);
    QVERIFY(h.Get<QWidget>("lblNoImage")->isVisible());
}

// Leaves unsaved work on both tabs and then opens another image, to show that nothing of the old
// one survives: no selection, caption, pending import, class option or disabled button.
void WindowTest::reopenResetsBothTabs() {
    Harness h;
    QVERIFY(h.Start());
    Image other(h.dir.filePath("other.img"));
    // The changed team name lets the test tell later which image the text came from.
    other.Poke(kTeamRows[0].offset, Full_Width("EIRE"));

    const QString kitFile = h.dir.filePath("kit.ADD");
    // Thirty values are twice the fifteen captions of one kit, and none is 0000, so a leftover of
    // the import would show against the zeros expected later.
    Write_File(kitFile, QByteArray("1F00").repeated(30) + "\r\n");
    h.Pick("cboSeqSQ", 0);
    h.dialogs.answer(kitFile);
    h.Click("cmdImp");
    // This answer is for the kit switch on the next line, which asks because the import has not
    // been saved. The import still counts as an edit of the second kit afterwards, as the question
    // checked below shows.
    h.dialogs.answerSave(vt::ui::SaveChoice::Discard);
    QTest::keyClick(h.Get<QComboBox>("cboShirt"), Qt::Key_Down);
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(1);
    h.Pick("cboSeqSq2", 0);
    h.Click("optRsH");
    h.Click("optBcA");
    // Choosing optBcA has disabled optBcH. This makes sure there is a disabled option for the
    // reset to enable again.
    QVERIFY(!h.Get<QWidget>("optBcH")->isEnabled());

    h.dialogs.answer(other.Path());
    h.dialogs.answerSave(vt::ui::SaveChoice::Discard); // both tabs' edits, asked about once
    h.Click("cmdOpen");
    QCOMPARE(h.dialogs.saveQuestions.size(), qsizetype(2)); // the kit switch's, and this one
    QVERIFY(h.dialogs.saveQuestions[1].contains(QStringLiteral("Ireland, 2^ Divisa")));
    QVERIFY(h.dialogs.saveQuestions[1].contains(QStringLiteral("Le classi di colore di")));
    // The last request is taken because the import made one before it.
    QCOMPARE(h.dialogs.requests.back().folder, h.ProgramFolder());
    QVERIFY(Held(other.Path()));
    QVERIFY(!Held(h.imagePath));
    QCOMPARE(h.Get<QComboBox>("cboShirt")->currentText(), kFirstKit);
    QCOMPARE(h.Captions(), QStringList(15, "0000"));
    QCOMPARE(h.Get<QComboBox>("cboSeqSQ")->currentText(), QString());
    QCOMPARE(h.Get<QComboBox>("cboSeqSq2")->currentText(), QString());
    QCOMPARE(h.Get<QLineEdit>("txtSqHEX2")->text(), QString());
    // No space follows the equals sign here, unlike the text at startup, and the comparison is
    // exact.
    QCOMPARE(h.Get<QLabel>("lblHome")->text(), QStringLiteral("HOME ="));
    QCOMPARE(h.Get<QLabel>("lblAway")->text(), QStringLiteral("AWAY ="));
    // Hidden at startup, fraSit stays visible after a reopen once a team has been picked, so this
    // is not quite the start state.
    QVERIFY(h.Get<QWidget>("fraSit")->isVisible());
    QVERIFY(!h.Get<QWidget>("fraMod")->isEnabled());
    QVERIFY(!h.Get<QWidget>("cmdSave")->isEnabled());
    for (QRadioButton* option : h.Get<QGroupBox>("fraMod")->findChildren<QRadioButton*>()) {
        QVERIFY(!option->isChecked());
        QVERIFY(option->isEnabledTo(option->parentWidget()));
    }
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(0);
    h.Pick("cboSeqSQ", 0);
    QCOMPARE(h.Get<QLineEdit>("txtSqHEX")->text(), QStringLiteral("EIRE   "));
    QCOMPARE(h.Captions(), QStringList(15, "0000")); // from the new image, not the kit file
    QTest::keyClick(h.Get<QComboBox>("cboShirt"), Qt::Key_Down); // no import pending any more
    QCOMPARE(h.Captions(), QStringList(15, "0000"));

    h.dialogs.answer(other.Path()); // the image already open: closed and opened again
    h.Click("cmdOpen");
    QVERIFY(Held(other.Path()));
    QCOMPARE(h.Get<QLineEdit>("txtSqHEX")->text(), QString());
    // No message also means that the window let go of its own hold before opening the same file
    // again; a hold within this process is enough to get the "in use" text, as the startup rows
    // show.
    QVERIFY(h.dialogs.messages.empty());
}

// Cancelling must come before anything is closed: the captions, the hold and the ability to save
// all have to outlive the dialog.
void WindowTest::reopenCancelledKeepsImage() {
    Harness h;
    QVERIFY(h.Start());
    const QByteArray before = Read_All(h.imagePath);
    h.Pick("cboSeqSQ", 0);
    h.dialogs.answerCancel();
    h.Click("cmdOpen");
    QCOMPARE(h.Captions(), Kit_Texts(0, 1));
    QVERIFY(Held(h.imagePath));
    h.Click("cmdSalva"); // still saves into the same image, and reopens it
    QCOMPARE(h.Message_Texts(), QStringList(kSaved));
    // Nothing was edited, so saving the kit as it was read must give back the same bytes.
    QCOMPARE(Read_All(h.imagePath), before);
    QVERIFY(Held(h.imagePath)); // the reopened image is held again
}

void WindowTest::reopenInUse() {
    Harness h;
    QVERIFY(h.Start());
    // Two types called Image meet here: the fixture's builds the file on disk, while vt::Image
    // opens it and holds it against the window.
    Image otherFile(h.dir.filePath("other.bin"));
    vt::Image holder;
    QVERIFY(holder.Open_Image(otherFile.Path().toStdString()).ok);
    h.dialogs.answer(otherFile.Path());
    h.Click("cmdOpen");
    QCOMPARE(h.Message_Texts(), QStringList(kInUse));
    QCOMPARE(h.dialogs.messages[0].icon, QMessageBox::Critical);
    // Unlike an image that cannot be opened, one in use ends the program. The scripted dialogs
    // only record the end, so the window can still be examined below.
    QVERIFY(h.dialogs.ended);
    QVERIFY(h.dialogs.exitCode != 0);
    QVERIFY(!Held(h.imagePath)); // closed before the other was tried
    QVERIFY(h.Get<QWidget>("lblNoImage")->isVisible());
}

void WindowTest::help() {
    Harness h;
    QVERIFY(h.Start());
    // cmdHelp is hidden at startup, so a team and a colour slot are picked before it is clicked.
    h.Pick("cboSeqSQ", 0);
    h.Click("optByte9");
    h.Click("cmdHelp");
    // The text is compared whole, with its line breaks, the words split by hand and the spaces at
    // its end.
    QCOMPARE(h.Message_Texts(),
             QStringList(QStringLiteral("N.B. E' possibile cambiare solo il colore alla\r\n"
                                        "preview maglie e non il tipo di texture quin- \r\n"
                                        "di l'immagine può aiutare solo in parte, e \r\n"
                                        "non è valida per tutte le maglie, che han-\r\n"
                                        "no solo alcuni particolari in comune   ")));
    QCOMPARE(h.dialogs.messages[0].icon, QMessageBox::Information);
    QCOMPARE(h.dialogs.messages[0].title, QStringLiteral("Velmora_Tinto"));
}

// The window is never started here, so the names and the Tab order must be in place without an
// image.
void WindowTest::accessibleNames() {
    Harness h;
    for (int i = 1; i <= 15; ++i)
        QCOMPARE(h.Get<QWidget>(QStringLiteral("optByte%1").arg(i))->accessibleName(),
                 QStringLiteral("Colore %1").arg(i));
    QCOMPARE(h.Get<QWidget>("HScroll1")->accessibleName(), QStringLiteral("Rosso"));
    QCOMPARE(h.Get<QWidget>("HScroll2")->accessibleName(), QStringLiteral("Verde"));
    QCOMPARE(h.Get<QWidget>("HScroll3")->accessibleName(), QStringLiteral("Blu"));
    QCOMPARE(h.Get<QWidget>("cboSeqSQ")->accessibleName(), QStringLiteral("Squadra"));
    QCOMPARE(h.Get<QWidget>("cboSeqSq2")->accessibleName(), QStringLiteral("Squadra"));
    // Every control a user can reach with Tab is in the chain once.
    QList<QWidget*> chain;
    // The focus chain is a ring, so the walk ends when it comes round to cboSeqSQ, which is itself
    // left out of the list.
    for (QWidget* w = h.Get<QWidget>("cboSeqSQ")->nextInFocusChain();
         w != h.Get<QWidget>("cboSeqSQ"); w = w->nextInFocusChain())
        chain << w;
    // The three comparisons follow the order of work: kit, then the colour slots, then the
    // sliders, then the save button.
    QVERIFY(chain.indexOf(h.Get<QWidget>("cboShirt")) < chain.indexOf(h.Get<QWidget>("optByte1")));
    QVERIFY(chain.indexOf(h.Get<QWidget>("optByte15")) < chain.indexOf(h.Get<QWidget>("HScroll1")));
    QVERIFY(chain.indexOf(h.Get<QWidget>("HScroll3")) < chain.indexOf(h.Get<QWidget>("cmdSalva")));
}

// The macro supplies a main() that creates the application object the widgets need. The moc file
// is included because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(WindowTest)
#include "tst_window.moc"
