// Palette files exported and imported through the palette tab, on images built here.

#include "windowhelpers.h"

using namespace fixture;

namespace {

QByteArray Kit_Bytes(int team, int kit) {
    return Hex(qPrintable(Kit_Texts(team, kit).join("")));
}

} // namespace

class PaletteFilesTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();

    void exportThenImportBothKits();
    void exportNameAndFolder();
    void exportCannotWrite();
    void importLine_data();
    void importLine();
    void importWrongFile_data();
    void importWrongFile();
    void importAnyCaption_data();
    void importAnyCaption();
    void importCancelledThenKitSwitch();
    void importUnreadable();
    void importedCaptionThatIsNoColour();
};

void PaletteFilesTest::initTestCase() {
    Keep_Home_Here();
}

void PaletteFilesTest::exportThenImportBothKits() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    h.Click("optByte1");
    QTest::keyClick(h.Get<QScrollBar>("HScroll1"), Qt::Key_Home);
    h.Click("cmdMod"); // an edit the export must not take
    QVERIFY(h.Caption(1) != "FF7F");
    h.Click("cmdExp");

    const QString kitFile = QDir(h.ProgramFolder()).filePath("PS_IRELAND.ADD");
    QCOMPARE(Read_All(kitFile),
             (Kit_Texts(0, 1).join("") + Kit_Texts(0, 2).join("") + "\r\n").toLatin1());
    QCOMPARE(h.Message_Texts(), QStringList("File creato con successo"));
    QCOMPARE(h.dialogs.messages[0].icon, QMessageBox::Information);
    QCOMPARE(h.Captions(), Kit_Texts(0, 1)); // the export reloaded the stored kit

    const QByteArray before = Read_All(h.imagePath);
    h.Pick("cboSeqSQ", 10);
    h.dialogs.answer(kitFile);
    h.Click("cmdImp");
    QCOMPARE(h.dialogs.requests.back().folder, h.ProgramFolder());
    QCOMPARE(h.dialogs.requests.back().filters, QStringList("*.ADD (*.ADD)"));
    QCOMPARE(h.Captions(), Kit_Texts(0, 1));

    auto* kit = h.Get<QComboBox>("cboShirt");
    h.dialogs.answerSave(vt::ui::SaveChoice::Discard);
    QTest::keyClick(kit, Qt::Key_Down); // the import is pending: from the file, not the image
    QCOMPARE(h.Captions(), Kit_Texts(0, 2));
    h.Click("cmdSalva");
    QCOMPARE(Read_All(h.imagePath), Replaced(before, Kit_Pos(10, 2), Kit_Bytes(0, 2)));

    QTest::keyClick(kit, Qt::Key_Up); // after the save, from the image again
    QCOMPARE(h.Captions(), Kit_Texts(10, 1));
    QCOMPARE(h.Message_Texts().size(), 2);
}

void PaletteFilesTest::exportNameAndFolder() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    const QString kitFile = QDir(h.ProgramFolder()).filePath("PS_IRELAND.ADD");
    Write_File(kitFile, "an older file, longer than the new one will be");
    h.Click("cmdExp");
    QCOMPARE(QFileInfo(kitFile).size(), 122); // replaced

    auto* name = h.Get<QLineEdit>("txtSqHEX");
    name->selectAll();
    QTest::keyClicks(name, "Eire ");
    h.Click("cmdExp");
    QVERIFY(QFileInfo::exists(QDir(h.ProgramFolder()).filePath("PS_Eire .ADD")));

    // A program folder that cannot take the file: the documents folder, and the user is told.
    h.window->setProgramFolder(h.dir.filePath("not/there"));
    h.Click("cmdExp");
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString moved = QDir(documents).filePath("PS_Eire .ADD");
    QCOMPARE(QFileInfo(moved).size(), 122);
    QCOMPARE(h.dialogs.messages.size(), std::size_t(3));
    const QString told = h.dialogs.messages.back().text;
    QVERIFY2(told.startsWith("File creato con successo") && told.contains(moved), qPrintable(told));
    h.Click("cmdImp");
    QCOMPARE(h.dialogs.requests.back().folder, documents);
}

void PaletteFilesTest::exportCannotWrite() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    QVERIFY(QDir(h.ProgramFolder()).mkdir("PS_IRELAND.ADD")); // a folder in the file's place
    h.Click("cmdExp");
    QCOMPARE(h.dialogs.messages.size(), std::size_t(1));
    QCOMPARE(h.dialogs.messages[0].icon, QMessageBox::Critical);
    QVERIFY2(h.dialogs.messages[0].text.startsWith("Esportazione non riuscita."),
             qPrintable(h.dialogs.messages[0].text));
}

void PaletteFilesTest::importLine_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("kit");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QByteArray>("saved"); // bytes written at the kit's position

    const QByteArray kit1 = QByteArray("FF7F").repeated(15);
    const QByteArray kit2 = QByteArray("1F00").repeated(15);
    QTest::newRow("lower case") << QByteArray("ff7f").repeated(30) + "\r\n"
                                << 1 << QStringList(15, "ff7f") << Hex("FF7F").repeated(15);
    QTest::newRow("longer than 120, kit 2")
        << kit1 + "ignored" + kit2 + "\r\n"
        << 2 << QStringList(15, "1F00") << Hex("1F00").repeated(15);
    QTest::newRow("last line counts") << "garbage\r\n" + kit1 + kit2 + "\r\n"
                                      << 1 << QStringList(15, "FF7F") << Hex("FF7F").repeated(15);
}

void PaletteFilesTest::importLine() {
    QFETCH(QByteArray, content);
    QFETCH(int, kit);
    QFETCH(QStringList, captions);
    QFETCH(QByteArray, saved);

    Harness h;
    QVERIFY(h.Start());
    const QByteArray before = Read_All(h.imagePath);
    const QString kitFile = h.dir.filePath("kit.ADD");
    Write_File(kitFile, content);
    h.Pick("cboSeqSQ", 5);
    if (kit == 2)
        QTest::keyClick(h.Get<QComboBox>("cboShirt"), Qt::Key_Down);
    h.dialogs.answer(kitFile);
    h.Click("cmdImp");
    QCOMPARE(h.Captions(), captions);
    h.Click("cmdSalva");
    QCOMPARE(h.Message_Texts(), QStringList(kSaved));
    QCOMPARE(Read_All(h.imagePath), Replaced(before, Kit_Pos(5, kit), saved));
}

void PaletteFilesTest::importWrongFile_data() {
    QTest::addColumn<QByteArray>("content");
    const QByteArray good = QByteArray("FF7F").repeated(30);
    QTest::newRow("short line") << QByteArray("FF7F0000\r\n");
    QTest::newRow("ends with an empty line") << good + "\r\n\r\n";
    QTest::newRow("groups between blanks") << (QByteArray("FF7F ").repeated(30) + "\r\n");
    QTest::newRow("56 characters") << QByteArray("E003").repeated(14);
}

void PaletteFilesTest::importAnyCaption_data() {
    QTest::addColumn<QByteArray>("kit"); // the line's kit 1, and its kit 2 as well
    QTest::addColumn<int>("slot");       // the one slot that is no colour
    QTest::addColumn<QString>("caption");

    const QByteArray fourteen = QByteArray("E003").repeated(14);
    QTest::newRow("57 characters") << fourteen + "A" << 15 << "A";
    QTest::newRow("58 characters") << fourteen + "AB" << 15 << "AB";
    QTest::newRow("59 characters") << fourteen + "ABC" << 15 << "ABC";
    const QByteArray seven = QByteArray("E003").repeated(7);
    QTest::newRow("blank in a group") << "FF7 " + fourteen << 1 << "FF7 ";
    QTest::newRow("letters past F") << seven + "GHIJ" + seven << 8 << "GHIJ";
    QTest::newRow("mixed") << fourteen + "1x2y" << 15 << "1x2y";
}

void PaletteFilesTest::importAnyCaption() {
    QFETCH(QByteArray, kit);
    QFETCH(int, slot);
    QFETCH(QString, caption);

    // Whatever four characters stand in the line become the caption, and a 57 to 59 character
    // kit gives its last slot 1 to 3; the save then refuses what is no colour, naming the slot.
    Harness h;
    QVERIFY(h.Start());
    const QByteArray before = Read_All(h.imagePath);
    const QString kitFile = h.dir.filePath("any.ADD");
    Write_File(kitFile, kit + "\r\n");
    h.Pick("cboSeqSQ", 3);
    h.dialogs.answer(kitFile);
    h.Click("cmdImp");
    QVERIFY(h.dialogs.messages.empty());
    QCOMPARE(h.Caption(slot), caption);
    QVERIFY(h.Get<QWidget>("fraComm")->isEnabled());
    QTest::keyClick(h.Get<QComboBox>("cboShirt"), Qt::Key_Down); // kit 2 is the same text
    QCOMPARE(h.Caption(slot), caption);
    h.Click("cmdSalva");
    QCOMPARE(h.Message_Texts(),
             QStringList(QStringLiteral("Il colore %1 non è un colore valido (\"%2\"): nulla è "
                                        "stato salvato.")
                             .arg(QString::number(slot), caption)));
    QCOMPARE(Read_All(h.imagePath), before);
}

void PaletteFilesTest::importWrongFile() {
    QFETCH(QByteArray, content);

    Harness h;
    QVERIFY(h.Start());
    const QString kitFile = h.dir.filePath("wrong.ADD");
    Write_File(kitFile, content);
    h.Pick("cboSeqSQ", 0);
    h.dialogs.answer(kitFile);
    h.Click("cmdImp");
    QCOMPARE(h.Message_Texts(), QStringList(kWrongFile));
    QCOMPARE(h.dialogs.messages[0].icon, QMessageBox::Critical);
    QCOMPARE(h.Captions(), QStringList(15, "0000")); // the tab is reset
    QVERIFY(!h.Get<QWidget>("fraComm")->isEnabled());
    QCOMPARE(h.Get<QComboBox>("cboSeqSQ")->currentText(), QString());

    // The import stays pending: until a save or another image, every kit switch tries the same
    // text again.
    h.Pick("cboSeqSQ", 0);
    QCOMPARE(h.Captions(), Kit_Texts(0, 1));
    QTest::keyClick(h.Get<QComboBox>("cboShirt"), Qt::Key_Down);
    QCOMPARE(h.Message_Texts(), QStringList(3, kWrongFile)); // and once in the reset's switch
    QCOMPARE(h.Captions(), QStringList(15, "0000"));
}

void PaletteFilesTest::importCancelledThenKitSwitch() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    h.dialogs.answerCancel();
    h.Click("cmdImp");
    QCOMPARE(h.Captions(), Kit_Texts(0, 1));
    QVERIFY(h.dialogs.messages.empty());

    // The import is pending with no kit file read since the start: the switch fails, and so does
    // the one the reset runs.
    auto* kit = h.Get<QComboBox>("cboShirt");
    QTest::keyClick(kit, Qt::Key_Down);
    QCOMPARE(h.Message_Texts(), QStringList({kWrongFile, kWrongFile}));
    QCOMPARE(kit->currentIndex(), 0);
    QVERIFY(!kit->isEnabled());
    QCOMPARE(kit->currentText(), kFirstKit);
    QCOMPARE(h.Captions(), QStringList(15, "0000"));
}

void PaletteFilesTest::importUnreadable() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    h.dialogs.answer(h.dir.filePath("missing.ADD"));
    h.Click("cmdImp");
    QCOMPARE(h.dialogs.messages.size(), std::size_t(1));
    QCOMPARE(h.dialogs.messages[0].icon, QMessageBox::Critical);
    QVERIFY2(h.dialogs.messages[0].text.startsWith("Importazione non riuscita."),
             qPrintable(h.dialogs.messages[0].text));
    QCOMPARE(h.Captions(), Kit_Texts(0, 1));
}

void PaletteFilesTest::importedCaptionThatIsNoColour() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    const QString kitFile = h.dir.filePath("markup.ADD");
    Write_File(kitFile, ("<b>Z" + QByteArray("FF7F").repeated(14)).repeated(2) + "\r\n");
    h.dialogs.answer(kitFile);
    h.Click("cmdImp");
    h.Click("optByte2");                            // sliders at white
    QCOMPARE(h.Caption(1), QStringLiteral("<b>Z")); // shown as text, never as markup
    QCOMPARE(h.Get<QLabel>("lblByte1")->textFormat(), Qt::PlainText);
    h.Click("optByte1");
    QCOMPARE(Zone_Shown(h), Zone_Art(h, 1));
    QCOMPARE(h.Get<QScrollBar>("HScroll1")->value(), 248); // left as they were
    QCOMPARE(h.Get<QLabel>("lblSomma")->text(), QStringLiteral("FF7F"));
    QVERIFY(h.dialogs.messages.empty());

    // No swatch: a hatched panel that tells why; the kit's zone stays as drawn.
    QVERIFY(h.Get<QLabel>("lblByte1")->toolTip().endsWith(QStringLiteral("\nNon è un colore")));
    QVERIFY(Look_Of(h, 1).marginColours >= 2);
    QCOMPARE(Look_Of(h, 2).marginColours, 1);
    // The picker opens at the sliders' colour.
    h.dialogs.answerColour(QColor());
    h.Click("cmdPick");
    QCOMPARE(h.dialogs.colourRequests, std::vector<QColor>{QColor(Qt::white)});
}

QTEST_MAIN(PaletteFilesTest)
#include "tst_palettefiles.moc"
