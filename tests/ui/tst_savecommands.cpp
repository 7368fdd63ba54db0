// Undoing, redoing and taking back saves from the window, on images built here.

#include "windowhelpers.h"

using namespace fixture;

class SaveCommandsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();

    void undoAndRedoOfSaves();
    void undoKeysInTheTeamList_data();
    void undoKeysInTheTeamList();
    void historyTakesBackToAChosenSave();
    void unfinishedSaveTakenBackAtOpen();
    void takingBackAsksWithoutSave_data();
    void takingBackAsksWithoutSave();
    void droppedEditsEndAPendingImport();
    void typedTeamTextKeepsEditsUnsaved();
    void questionsEscapeToTheirSafeAnswer();
    void commandStopsWhenTheSaveLeftNoImage();
};

void SaveCommandsTest::initTestCase() {
    Keep_Home_Here();
}

namespace {

// A palette save through the window: slot 1 of the kit shown at full white.
void Save_White_Slot(Harness& h, int team) {
    h.Pick("cboSeqSQ", team);
    h.Click("optByte1");
    for (const char* slider : {"HScroll1", "HScroll2", "HScroll3"})
        QTest::keyClick(h.Get<QScrollBar>(slider), Qt::Key_End);
    h.Click("cmdMod");
    h.Click("cmdSalva");
}

QSet<QString> Enabled_Save_Commands(const Harness& h) {
    QSet<QString> enabled;
    for (const char* name : {"cmdAnnullaSalvataggio", "cmdRipetiSalvataggio", "cmdCronologia"})
        if (h.Get<QToolButton>(name)->isEnabled())
            enabled << QString::fromLatin1(name);
    return enabled;
}

} // namespace

void SaveCommandsTest::undoKeysInTheTeamList_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("list");
    QTest::newRow("palette tab") << 0 << "cboSeqSQ";
    QTest::newRow("class tab") << 1 << "cboSeqSq2";
}

void SaveCommandsTest::undoKeysInTheTeamList() {
    QFETCH(int, tab);
    QFETCH(QString, list);

    // Where the focus starts: with no typing of the box's own to take back, the keys go on to
    // the window's undo and redo of saves.
    Harness h;
    QVERIFY(h.Start());
    const QByteArray before = Read_All(h.imagePath);
    Save_White_Slot(h, 1);
    const QByteArray saved = Read_All(h.imagePath);
    h.dialogs.messages.clear();
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(tab);
    h.Pick(list, 3);
    h.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    auto* box = h.Get<QComboBox>(list);
    box->setFocus();
    QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QTRY_COMPARE(Read_All(h.imagePath), before);
    QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    QTRY_COMPARE(Read_All(h.imagePath), saved);

    // Typing in the box is the box's to take back, and the saves stay as they are.
    QTest::keyClicks(box->lineEdit(), QStringLiteral("xy"));
    const QString typed = box->currentText();
    QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QTest::qWait(50);
    QVERIFY(box->currentText() != typed);
    QCOMPARE(Read_All(h.imagePath), saved);
}

void SaveCommandsTest::undoAndRedoOfSaves() {
    Harness h;
    QVERIFY(h.Start());
    QCOMPARE(Enabled_Save_Commands(h), QSet<QString>{"cmdCronologia"});
    const QByteArray before = Read_All(h.imagePath);
    Save_White_Slot(h, 1);
    const QByteArray afterPalette = Read_All(h.imagePath);
    QVERIFY(afterPalette != before);
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(1);
    h.Pick("cboSeqSq2", 10);
    const QString storedHome = h.Get<QLabel>("lblHome")->text();
    h.Click("optBcH");
    h.Click("optNrA");
    h.Click("cmdSave");
    const QByteArray afterClasses = Read_All(h.imagePath);
    QVERIFY(afterClasses != afterPalette);
    QCOMPARE(Enabled_Save_Commands(h), QSet<QString>({"cmdAnnullaSalvataggio", "cmdCronologia"}));
    h.dialogs.messages.clear();

    // The class save goes first, and the class tab shows the classes stored again.
    h.Click("cmdAnnullaSalvataggio");
    QCOMPARE(Read_All(h.imagePath), afterPalette);
    QCOMPARE(h.Get<QLabel>("lblHome")->text(), storedHome);
    QVERIFY(h.Message_Texts().isEmpty()); // a success is told in the status line
    QCOMPARE(h.Get<QLabel>("statusOutcome")->text(),
             QStringLiteral("Salvataggio annullato: Classi Italy"));

    // Ctrl+Z from the palette tab takes back the kit: its slots show the image again.
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(0);
    h.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    h.Get<QWidget>("SSTab1")->setFocus(); // a text box would take the keys for its own undo
    QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QTRY_COMPARE(Read_All(h.imagePath), before); // a shortcut clicks its button a moment later
    QCOMPARE(h.Captions(), Kit_Texts(1, 1));
    QCOMPARE(Enabled_Save_Commands(h), QSet<QString>({"cmdRipetiSalvataggio", "cmdCronologia"}));

    QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    QTRY_COMPARE(Read_All(h.imagePath), afterPalette);
    QCOMPARE(h.Caption(1), QStringLiteral("FF7F"));
    h.Click("cmdRipetiSalvataggio");
    QCOMPARE(Read_All(h.imagePath), afterClasses);
    QCOMPARE(h.Get<QLabel>("lblHome")->text(), QStringLiteral("HOME = Bianco"));
    QCOMPARE(Enabled_Save_Commands(h), QSet<QString>({"cmdAnnullaSalvataggio", "cmdCronologia"}));

    // A kit file that is changed by hand is not taken back over the change.
    QFile image(h.imagePath);
    QVERIFY(image.open(QIODevice::ReadWrite));
    image.seek(Kit_Pos(1, 1) - 1);
    image.write("\x01\x02");
    image.close();
    h.dialogs.messages.clear();
    // The slots shown now differ from the image: the window asks first, and is told to go on.
    h.dialogs.answerSave(vt::ui::SaveChoice::Discard);
    h.dialogs.answerSave(vt::ui::SaveChoice::Discard);
    h.Click("cmdAnnullaSalvataggio");
    h.Click("cmdAnnullaSalvataggio");
    QCOMPARE(h.dialogs.messages.size(), 1); // the first undo's success is in the status line
    QCOMPARE(h.dialogs.messages[0].icon, QMessageBox::Critical);
    QCOMPARE(Read_All(h.imagePath), Replaced(afterPalette, Kit_Pos(1, 1), "\x01\x02"));
}

void SaveCommandsTest::historyTakesBackToAChosenSave() {
    Harness h;
    QVERIFY(h.Start());
    QList<QByteArray> states{Read_All(h.imagePath)};
    for (int team : {1, 2, 3}) { // slot 1 of each is not white yet
        Save_White_Slot(h, team);
        states << Read_All(h.imagePath);
    }
    const auto history = [&h]() -> QListWidget* {
        h.Click("cmdCronologia");
        auto* dialog = h.window->findChild<QDialog*>("dlgCronologia");
        return dialog ? dialog->findChild<QListWidget*>("lstCronologia") : nullptr;
    };
    QListWidget* list = history();
    QVERIFY(list);
    QCOMPARE(list->count(), 3);
    // Each button has a key of its own.
    QSet<QChar> keys;
    const auto buttons = list->window()->findChildren<QPushButton*>();
    for (const QPushButton* button : buttons) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(button->text());
        QVERIFY2(!mnemonic.isEmpty(), qPrintable(button->text()));
        keys << button->text().at(button->text().indexOf(QLatin1Char('&')) + 1).toLower();
    }
    QCOMPARE(keys.size(), buttons.size());
    QCOMPARE(buttons.size(), 3);
    QVERIFY(list->item(2)->text().endsWith(QStringLiteral("Palette England, 1^ Divisa")));

    // Back to before the second save: it and the third are undone.
    list->setCurrentRow(1);
    QTest::mouseClick(list->window()->findChild<QPushButton*>("cmdAnnullaFino"), Qt::LeftButton);
    QCOMPARE(Read_All(h.imagePath), states[1]);
    QTRY_VERIFY(!h.window->findChild<QDialog*>("dlgCronologia"));

    list = history();
    QVERIFY(list);
    QVERIFY(list->item(1)->text().endsWith(QStringLiteral("(annullato)")));
    QVERIFY(!list->item(0)->text().endsWith(QStringLiteral("(annullato)")));
    list->setCurrentRow(1);
    QVERIFY(!list->window()->findChild<QPushButton*>("cmdAnnullaFino")->isEnabled());
    QTest::mouseClick(list->window()->findChild<QPushButton*>("cmdRipetiFino"), Qt::LeftButton);
    QCOMPARE(Read_All(h.imagePath), states[2]);
}

void SaveCommandsTest::unfinishedSaveTakenBackAtOpen() {
    Harness h;
    const QByteArray before = Read_All(h.imagePath);
    // A save that dies after its bytes went into the image, before the journal knew it ended.
    const pid_t child = ::fork();
    if (child == 0) {
        vt::Io_Faults() = {};
        vt::Io_Faults().dieAtStep = 3;
        vt::Image image;
        if (!image.Open_Image(QFile::encodeName(h.imagePath).toStdString(),
                              vt::OpenMode::MustExist))
            ::_exit(2);
        ::_exit(vt::Save_Kit_Palette(image, 0, 1, std::string(60, 'F')) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    QCOMPARE(WEXITSTATUS(status), vt::kDiedAtStep);
    QVERIFY(Read_All(h.imagePath) != before);

    QVERIFY(h.Start());
    QCOMPARE(Read_All(h.imagePath), before);
    QCOMPARE(h.dialogs.messages.size(), 1);
    QVERIFY(h.Message_Texts()[0].startsWith(QStringLiteral("Un salvataggio non si era concluso")));
    QCOMPARE(Enabled_Save_Commands(h), QSet<QString>{"cmdCronologia"});
}

namespace {

// An edit that is not saved: slot 1 of `team` at full white, applied with "Modifica Colore".
void Edit_White_Slot(Harness& h, int team) {
    h.Pick("cboSeqSQ", team);
    h.Click("optByte1");
    for (const char* slider : {"HScroll1", "HScroll2", "HScroll3"})
        QTest::keyClick(h.Get<QScrollBar>(slider), Qt::Key_End);
    h.Click("cmdMod");
}

[[maybe_unused]] QAction* Menu_Action(const Harness& h, const char* name) {
    auto* action = h.window->findChild<QAction*>(QString::fromLatin1(name));
    if (!action)
        qFatal("no action %s", name);
    return action;
}

} // namespace

void SaveCommandsTest::takingBackAsksWithoutSave_data() {
    QTest::addColumn<bool>("redo");
    QTest::newRow("undo") << false;
    QTest::newRow("redo") << true;
}

// A save offered before an undo would be the save taken back; before a redo it would drop the
// redo. The question offers dropping the edits or staying, and the right save is taken back.
void SaveCommandsTest::takingBackAsksWithoutSave() {
    QFETCH(bool, redo);
    Harness h;
    QVERIFY(h.Start());
    const QByteArray before = Read_All(h.imagePath);
    Save_White_Slot(h, 1);
    const QByteArray saved = Read_All(h.imagePath);
    if (redo)
        h.Click("cmdAnnullaSalvataggio");
    Edit_White_Slot(h, 2);
    QVERIFY(h.window->isWindowModified());

    h.dialogs.answerSave(vt::ui::SaveChoice::Stay);
    h.Click(redo ? "cmdRipetiSalvataggio" : "cmdAnnullaSalvataggio");
    QCOMPARE(h.dialogs.saveOffered, std::vector<bool>{false});
    QCOMPARE(Read_All(h.imagePath), redo ? before : saved); // stayed: nothing done
    QVERIFY(h.window->isWindowModified());

    h.dialogs.answerSave(vt::ui::SaveChoice::Discard);
    h.Click(redo ? "cmdRipetiSalvataggio" : "cmdAnnullaSalvataggio");
    QCOMPARE(Read_All(h.imagePath), redo ? saved : before);
    QCOMPARE(h.Captions(), Kit_Texts(2, 1)); // the dropped edit is gone from the slots
    QVERIFY(!h.window->isWindowModified());
}

void SaveCommandsTest::droppedEditsEndAPendingImport() {
    Harness h;
    QVERIFY(h.Start());
    Save_White_Slot(h, 1);
    const QString kitFile = h.dir.filePath("kit.ADD");
    Write_File(kitFile, QByteArray("1F00").repeated(30) + "\r\n");
    h.dialogs.answer(kitFile);
    h.Click("cmdImp");
    QCOMPARE(h.Caption(5), QStringLiteral("1F00"));

    h.dialogs.answerSave(vt::ui::SaveChoice::Discard);
    h.Click("cmdAnnullaSalvataggio");
    QCOMPARE(h.dialogs.saveQuestions.size(), qsizetype(1));
    // Asked so that "Non salvare" answers it; there is no "Salva" here.
    QVERIFY2(h.dialogs.saveQuestions[0].endsWith(
                 QStringLiteral("vanno scartati. Continuare senza salvarli?")),
             qPrintable(h.dialogs.saveQuestions[0]));
    QCOMPARE(h.Captions(), Kit_Texts(1, 1));
    QVERIFY(!h.window->isWindowModified());
    QVERIFY(!h.Get<QLabel>("statusLine")->text().contains(QStringLiteral("Modifiche non salvate")));
    // The kit switch shows the image again, not the dropped kit file.
    QTest::keyClick(h.Get<QComboBox>("cboShirt"), Qt::Key_Down);
    QCOMPARE(h.Captions(), Kit_Texts(1, 2));
}

void SaveCommandsTest::typedTeamTextKeepsEditsUnsaved() {
    Harness h;
    QVERIFY(h.Start());
    Edit_White_Slot(h, 2);
    auto* list = h.Get<QComboBox>("cboSeqSQ");
    list->setFocus();
    QTest::keyClicks(list, QStringLiteral("Scot"));
    QVERIFY(h.window->isWindowModified());
    h.dialogs.answerSave(vt::ui::SaveChoice::Stay);
    QVERIFY(!h.window->close()); // the question is asked, and the window stays
    QCOMPARE(h.dialogs.saveQuestions.size(), qsizetype(1));
}

// Esc or the box's close button gives the answer that writes nothing.
void SaveCommandsTest::questionsEscapeToTheirSafeAnswer() {
    QTimer::singleShot(0, [] {
        QWidget* box = QApplication::activeModalWidget();
        QVERIFY(box);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    vt::ui::QtDialogs dialogs;
    QCOMPARE(dialogs.ask(nullptr, QMessageBox::Warning, QStringLiteral("Velmora_Tinto"),
                         QStringLiteral("?"), {QStringLiteral("No"), QStringLiteral("Yes")}, 0),
             0);
}

// "Salva" in the question, and the image cannot be opened again after the save: the command
// that asked does not go on with no image open.
void SaveCommandsTest::commandStopsWhenTheSaveLeftNoImage() {
    Harness h;
    QVERIFY(h.Start());
    Edit_White_Slot(h, 2);
    QVERIFY(QFile::rename(h.imagePath, h.imagePath + ".moved"));
    QVERIFY(QDir().mkdir(h.imagePath)); // what the reopen finds in its place
    Image other(h.dir.filePath("other.bin"));
    h.dialogs.answer(other.Path());
    h.dialogs.answerSave(vt::ui::SaveChoice::Save);
    h.Click("cmdOpen");
    QCOMPARE(h.dialogs.saveQuestions.size(), qsizetype(1));
    QVERIFY(!Held(other.Path())); // the other image was not opened
}

QTEST_MAIN(SaveCommandsTest)
#include "tst_savecommands.moc"
