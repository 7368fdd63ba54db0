// The palette tab driven through its controls on images built here.

#include "windowhelpers.h"

using namespace fixture;

namespace {

// Points of the kit picture (logical pixels) inside a zone that nothing is drawn over.
const QPoint kShirtFront(74, 67); // zone 15
const QPoint kShorts(62, 128);    // zone 11

QColor Kit_Pixel(const Harness& h, QPoint point) {
    const QPixmap picture = h.Get<QLabel>("imgKit")->pixmap();
    return picture.toImage().pixelColor(point * picture.devicePixelRatio());
}

int Outline_Pixels(const Harness& h) {
    const QImage picture = h.Get<QLabel>("imgKit")->pixmap().toImage();
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += picture.pixel(x, y) == vt::ui::Zone_Outline_Colour().rgb();
    return count;
}

QList<int> Sliders(const Harness& h) {
    return {h.Get<QScrollBar>("HScroll1")->value(), h.Get<QScrollBar>("HScroll2")->value(),
            h.Get<QScrollBar>("HScroll3")->value()};
}

} // namespace

class PaletteTabTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();

    void teamChoice_data();
    void teamChoice();
    void teamChoiceRereadsAndShowsKit1();
    void typedAndKeyboardPicks();

    void slotChoice_data();
    void slotChoice();
    void slidersAndModify();
    void swatches_data();
    void swatches();
    void kitPictureFollowsCaptions();
    void kitPictureOutlinesChosenZone();
    void colourPicker_data();
    void colourPicker();
    void copyThenPaste();
    void paste_data();
    void paste();
    void pasteLeavesTextFieldsAndOtherTab();
    void paletteSave_data();
    void paletteSave();
    void paletteSaveRefusesNoColour_data();
    void paletteSaveRefusesNoColour();
    void savesRefusedPastEnd_data();
    void savesRefusedPastEnd();

    void teamChoiceWithFailingPendingKit();
    void kitPick_data();
    void kitPick();
    void reset();
};

void PaletteTabTest::initTestCase() {
    Keep_Home_Here();
}

void PaletteTabTest::teamChoice_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("team");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("home"); // class tab only
    QTest::addColumn<QString>("away");

    QTest::newRow("2D first") << "cboSeqSQ" << 0 << "IRELAND"
                              << ""
                              << "";
    QTest::newRow("2D split name") << "cboSeqSQ" << 4 << "PORTU"
                                   << ""
                                   << "";
    QTest::newRow("2D last, 11 bytes") << "cboSeqSQ" << 85 << "Boca J"
                                       << ""
                                       << "";
    QTest::newRow("3D first") << "cboSeqSq2" << 0 << "IRELAND"
                              << "HOME = Bianco"
                              << "AWAY = Blu";
    QTest::newRow("3D split name") << "cboSeqSq2" << 4 << "PORTU"
                                   << "HOME = sconosciuta (0000)"
                                   << "AWAY = sconosciuta (0000)";
    QTest::newRow("3D only") << "cboSeqSq2" << 54 << "EURO ALLS"
                             << "HOME = sconosciuta (0000)"
                             << "AWAY = sconosciuta (0000)";
    QTest::newRow("3D last, 10 bytes") << "cboSeqSq2" << 94 << "Boca  "
                                       << "HOME = Rosso"
                                       << "AWAY = sconosciuta (7FFF)";
}

void PaletteTabTest::teamChoice() {
    QFETCH(QString, list);
    QFETCH(int, team);
    QFETCH(QString, name);
    QFETCH(QString, home);
    QFETCH(QString, away);

    Harness h;
    QVERIFY(h.Start());
    const bool palette = list == "cboSeqSQ";
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(palette ? 0 : 1);
    h.Pick(list, team);

    QCOMPARE(h.Get<QLineEdit>(palette ? "txtSqHEX" : "txtSqHEX2")->text(), name);
    if (palette) {
        QCOMPARE(h.Captions(), Kit_Texts(team, 1));
        QVERIFY(h.Get<QWidget>("fraComm")->isEnabled());
        QVERIFY(h.Get<QWidget>("cboShirt")->isEnabled());
    } else {
        QCOMPARE(h.Get<QLabel>("lblHome")->text(), home);
        QCOMPARE(h.Get<QLabel>("lblAway")->text(), away);
        QVERIFY(h.Get<QWidget>("fraSit")->isVisible());
        QVERIFY(h.Get<QWidget>("fraMod")->isEnabled());
        QVERIFY(h.Get<QWidget>("cmdSave")->isEnabled());
        QCOMPARE(h.Captions(), QStringList(15, "0000")); // the palette tab is not touched
    }
    QVERIFY(h.dialogs.messages.empty());
}

void PaletteTabTest::teamChoiceRereadsAndShowsKit1() {
    Harness h;
    QVERIFY(h.Start());
    auto* kit = h.Get<QComboBox>("cboShirt");
    h.Pick("cboSeqSQ", 0);
    QTest::keyClick(kit, Qt::Key_Down);
    QCOMPARE(kit->currentIndex(), 1);
    QCOMPARE(h.Captions(), Kit_Texts(0, 2));

    h.Pick("cboSeqSQ", 31); // kit 2 was chosen for the previous team
    QCOMPARE(kit->currentIndex(), 0);
    QCOMPARE(kit->currentText(), kFirstKit);
    QCOMPARE(h.Captions(), Kit_Texts(31, 1));

    h.Click("optByte2");
    QTest::keyClick(h.Get<QScrollBar>("HScroll1"), Qt::Key_End);
    h.Click("cmdMod");
    QVERIFY(h.Caption(2) != Slot_Text(31, 1, 2));
    h.dialogs.answerSave(vt::ui::SaveChoice::Discard);
    h.Pick("cboSeqSQ", 31); // the same team again: read again from the image
    QCOMPARE(h.Captions(), Kit_Texts(31, 1));
    QVERIFY(!h.Get<QRadioButton>("optByte2")->isChecked());
}

void PaletteTabTest::typedAndKeyboardPicks() {
    Harness h;
    QVERIFY(h.Start());
    const QByteArray before = Read_All(h.imagePath);
    auto* list = h.Get<QComboBox>("cboSeqSQ");
    list->setFocus();
    QTest::keyClicks(list->lineEdit(), "italy");
    QCOMPARE(h.Get<QLineEdit>("txtSqHEX")->text(), QString()); // typing is no pick
    QTest::keyClick(list->lineEdit(), Qt::Key_Return);
    QCOMPARE(h.Get<QLineEdit>("txtSqHEX")->text(), QStringLiteral("ITALY"));
    QCOMPARE(list->currentText(), QStringLiteral("Italy"));
    QCOMPARE(h.Captions(), Kit_Texts(10, 1));

    // Typed over with a text that names no team: nothing may be written for the one shown.
    list->lineEdit()->selectAll();
    QTest::keyClicks(list->lineEdit(), "Xyz");
    h.Click("cmdSalva");
    QCOMPARE(h.Get<QLineEdit>("txtSqHEX")->text(), QStringLiteral("ITALY"));
    QCOMPARE(h.Message_Texts(), QStringList("Nessuna squadra selezionata: nulla è stato salvato."));
    h.Click("cmdExp");
    QCOMPARE(h.Message_Texts().last(),
             QStringLiteral("Nessuna squadra selezionata: nessun file è stato creato."));
    QCOMPARE(Read_All(h.imagePath), before);
    QVERIFY(QDir(h.ProgramFolder()).isEmpty());

    // A typed name is a pick when the field is left, as on Return.
    list->setFocus();
    list->lineEdit()->selectAll();
    QTest::keyClicks(list->lineEdit(), "Ire");
    QTest::keyClick(list->lineEdit(), Qt::Key_Tab);
    QCOMPARE(h.Get<QLineEdit>("txtSqHEX")->text(), QStringLiteral("IRELAND"));
    QCOMPARE(h.Captions(), Kit_Texts(0, 1));

    auto* list3d = h.Get<QComboBox>("cboSeqSq2");
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(1);
    h.Pick("cboSeqSq2", 0);
    QTest::keyClick(list3d, Qt::Key_Down);
    QCOMPARE(list3d->currentIndex(), 1);
    QCOMPARE(h.Get<QLineEdit>("txtSqHEX2")->text(), QString(7, ' ')); // Scotland: zero bytes
    QCOMPARE(h.Get<QLabel>("lblHome")->text(), QStringLiteral("HOME = sconosciuta (0000)"));
}

void PaletteTabTest::slotChoice_data() {
    QTest::addColumn<int>("slot");
    QTest::addColumn<QList<int>>("sliders");
    QTest::addColumn<QStringList>("channels");
    QTest::addColumn<QString>("sum");

    QTest::newRow("white") << 1 << QList<int>{248, 248, 248} << QStringList{"1F00", "E003", "007C"}
                           << "FF7F";
    QTest::newRow("all F edited as FF7F")
        << 2 << QList<int>{248, 248, 248} << QStringList{"1F00", "E003", "007C"} << "FF7F";
    QTest::newRow("top bit only") << 3 << QList<int>{0, 0, 248} << QStringList{"", "", "007C"}
                                  << "007C";
    QTest::newRow("darkest grey") << 4 << QList<int>{8, 8, 8} << QStringList{"0100", "2000", "0004"}
                                  << "2104";
    QTest::newRow("black moves nothing")
        << 8 << QList<int>{0, 0, 0} << QStringList{"", "", ""} << "0000";
}

void PaletteTabTest::slotChoice() {
    QFETCH(int, slot);
    QFETCH(QList<int>, sliders);
    QFETCH(QStringList, channels);
    QFETCH(QString, sum);

    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    h.Click(QStringLiteral("optByte%1").arg(slot));

    QCOMPARE(Zone_Shown(h), Zone_Art(h, slot));
    QVERIFY(!h.Get<QLabel>("imgShirt")->pixmap().isNull());
    QVERIFY(h.Get<QWidget>("lblMaglia")->isVisible());
    QVERIFY(h.Get<QWidget>("cmdHelp")->isVisible());
    QCOMPARE(
        (QList<int>{h.Get<QScrollBar>("HScroll1")->value(), h.Get<QScrollBar>("HScroll2")->value(),
                    h.Get<QScrollBar>("HScroll3")->value()}),
        sliders);
    QCOMPARE((QStringList{h.Get<QLineEdit>("Text5")->text(), h.Get<QLineEdit>("Text6")->text(),
                          h.Get<QLineEdit>("Text7")->text()}),
             channels);
    QCOMPARE(h.Get<QLabel>("lblSomma")->text(), sum);
    QCOMPARE(h.Get<QLabel>("Label1")->palette().color(QPalette::Window),
             QColor(sliders[0], sliders[1], sliders[2]));
    QCOMPARE(h.Caption(slot), QString::fromLatin1(kTeam0Kit1[slot - 1]));
}

void PaletteTabTest::slidersAndModify() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    const QStringList loaded = h.Captions();
    h.Click("cmdMod"); // no slot chosen yet
    QCOMPARE(h.Captions(), loaded);

    h.Click("optByte4");
    h.Click("cmdMod"); // unchanged sliders give the caption back
    QCOMPARE(h.Captions(), loaded);

    h.Click("optByte5"); // "1F00": red only
    auto* green = h.Get<QScrollBar>("HScroll2");
    QTest::keyClick(green, Qt::Key_Right);
    QCOMPARE(green->value(), 8);
    QCOMPARE(h.Get<QLabel>("lblSomma")->text(), QStringLiteral("3F00"));
    QTest::keyClick(green, Qt::Key_End);
    QCOMPARE(h.Get<QLineEdit>("Text6")->text(), QStringLiteral("E003"));
    QCOMPARE(h.Get<QLabel>("lblSomma")->text(), QStringLiteral("FF03"));
    h.Click("cmdMod");
    QStringList expected = loaded;
    expected[4] = "FF03";
    QCOMPARE(h.Captions(), expected);
    QVERIFY(h.dialogs.messages.empty());
}

void PaletteTabTest::swatches_data() {
    QTest::addColumn<int>("slot"); // of team 0, kit 1
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<bool>("topBit");

    const QColor black(Qt::black), white(Qt::white);
    QTest::newRow("FF7F white") << 1 << white << black << false;
    QTest::newRow("FFFF top bit, white") << 2 << white << black << true;
    QTest::newRow("0080 top bit, black") << 3 << black << white << true;
    QTest::newRow("2104 darkest grey") << 4 << QColor(8, 8, 8) << white << false;
    QTest::newRow("1F00 red reads black") << 5 << QColor(255, 0, 0) << black << false;
    QTest::newRow("007C blue reads white") << 7 << QColor(0, 0, 255) << white << false;
    QTest::newRow("0000 black") << 8 << black << white << false;
    QTest::newRow("0102 level 16 is 132") << 15 << QColor(8, 132, 0) << white << false;
}

void PaletteTabTest::swatches() {
    QFETCH(int, slot);
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    QFETCH(bool, topBit);

    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    auto* label = h.Get<QLabel>(QStringLiteral("lblByte%1").arg(slot));
    QCOMPARE(label->text(), QString::fromLatin1(kTeam0Kit1[slot - 1]));
    const SwatchLook look = Look_Of(h, slot);
    QCOMPARE(look.background, background);
    QCOMPARE(look.marginColours, 1);
    QCOMPARE(label->palette().color(QPalette::WindowText), text);
    QCOMPARE(look.corner == background, !topBit);
    QCOMPARE(label->toolTip().contains("Bit alto"), topBit);
}

void PaletteTabTest::kitPictureFollowsCaptions() {
    Harness h;
    QVERIFY(h.Start());
    QCOMPARE(Kit_Pixel(h, kShirtFront), QColor(Qt::black)); // every slot "0000"
    h.Pick("cboSeqSQ", 0);
    QCOMPARE(Kit_Pixel(h, kShirtFront), QColor(8, 132, 0)); // slot 15 "0102"
    QCOMPARE(Kit_Pixel(h, kShorts), QColor(255, 255, 0));   // slot 11 "FF03"

    h.Click("optByte15");
    QTest::keyClick(h.Get<QScrollBar>("HScroll1"), Qt::Key_End);
    QCOMPARE(Kit_Pixel(h, kShirtFront), QColor(8, 132, 0)); // the sliders alone change nothing
    h.Click("cmdMod");
    QCOMPARE(h.Caption(15), QStringLiteral("1F02"));
    QCOMPARE(Kit_Pixel(h, kShirtFront), QColor(255, 132, 0));
    QCOMPARE(Look_Of(h, 15).background, QColor(255, 132, 0));
    h.Click("optByte11");
    QTest::keyClick(h.Get<QScrollBar>("HScroll1"), Qt::Key_Home);
    h.Click("cmdMod");
    QCOMPARE(Kit_Pixel(h, kShorts), QColor(0, 255, 0));

    const QString kitFile = h.dir.filePath("red.ADD");
    Write_File(kitFile, QByteArray("1F00").repeated(30) + "\r\n");
    h.dialogs.answer(kitFile);
    h.dialogs.answerSave(vt::ui::SaveChoice::Discard);
    h.Click("cmdImp");
    QCOMPARE(Kit_Pixel(h, kShorts), QColor(255, 0, 0));
    QCOMPARE(Look_Of(h, 11).background, QColor(255, 0, 0));

    h.dialogs.answerSave(vt::ui::SaveChoice::Discard);
    h.Click("cmdNew");
    QCOMPARE(Kit_Pixel(h, kShorts), QColor(Qt::black));
    QCOMPARE(Look_Of(h, 11).background, QColor(Qt::black));
}

void PaletteTabTest::kitPictureOutlinesChosenZone() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    QCOMPARE(Outline_Pixels(h), 0);
    h.Click("optByte11");
    const QImage shorts = h.Get<QLabel>("imgKit")->pixmap().toImage();
    QVERIFY(Outline_Pixels(h) > 100);
    QCOMPARE(Kit_Pixel(h, kShorts), QColor(255, 255, 0)); // the zone itself keeps its colour
    h.Click("optByte9");
    QVERIFY(Outline_Pixels(h) > 20);
    QVERIFY(h.Get<QLabel>("imgKit")->pixmap().toImage() != shorts);
    QTest::keyClick(h.Get<QComboBox>("cboShirt"), Qt::Key_Down); // unselects every slot
    // "Modifica Colore" still writes into slot 9: its zone and its swatch stay outlined.
    QVERIFY(!h.Get<QRadioButton>("optByte9")->isChecked());
    QVERIFY(Outline_Pixels(h) > 20);
    for (int slot = 1; slot <= 15; ++slot)
        QCOMPARE(h.Get<vt::ui::SwatchLabel>(QStringLiteral("lblByte%1").arg(slot))->isTarget(),
                 slot == 9);
    QCOMPARE(h.Seen("lblByte9", QPoint(1, 1)), vt::ui::Zone_Outline_Colour());
    QCOMPARE(h.Get<QLabel>("imgKit")->pixmap().devicePixelRatio(), h.window->devicePixelRatioF());
}

void PaletteTabTest::colourPicker_data() {
    QTest::addColumn<int>("slot");
    QTest::addColumn<QColor>("opensAt");
    QTest::addColumn<QColor>("answer"); // invalid: cancelled
    QTest::addColumn<QList<int>>("sliders");
    QTest::addColumn<QString>("sum");

    // 250 is nearer to level 30 (247) than to level 31 (255).
    QTest::newRow("nearest levels")
        << 1 << QColor(255, 255, 255) << QColor(250, 128, 3) << QList<int>{240, 128, 0} << "1E02";
    QTest::newRow("full intensity")
        << 5 << QColor(255, 0, 0) << QColor(255, 255, 255) << QList<int>{248, 248, 248} << "FF7F";
    QTest::newRow("level colours")
        << 15 << QColor(8, 132, 0) << QColor(132, 8, 247) << QList<int>{128, 8, 240} << "3078";
    QTest::newRow("cancel") << 4 << QColor(8, 8, 8) << QColor() << QList<int>{8, 8, 8} << "2104";
}

void PaletteTabTest::colourPicker() {
    QFETCH(int, slot);
    QFETCH(QColor, opensAt);
    QFETCH(QColor, answer);
    QFETCH(QList<int>, sliders);
    QFETCH(QString, sum);

    Harness h;
    QVERIFY(h.Start());
    auto* pick = h.Get<QPushButton>("cmdPick");
    QCOMPARE(pick->text().remove(QLatin1Char('&')), QStringLiteral("Scegli colore…"));
    h.Pick("cboSeqSQ", 0);
    QVERIFY(!pick->isEnabled());
    h.Click(QStringLiteral("optByte%1").arg(slot));
    QVERIFY(pick->isEnabled());
    const QString caption = h.Caption(slot);
    h.dialogs.answerColour(answer);
    h.Click("cmdPick");

    QCOMPARE(h.dialogs.colourRequests, std::vector<QColor>{opensAt});
    QCOMPARE(Sliders(h), sliders);
    QCOMPARE(h.Get<QLabel>("lblSomma")->text(), sum);
    QCOMPARE(h.Get<QLabel>("Label1")->palette().color(QPalette::Window),
             QColor(sliders[0], sliders[1], sliders[2]));
    QCOMPARE(h.Caption(slot), caption); // only "Modifica Colore" writes the slot
    h.Click("cmdMod");
    QCOMPARE(h.Caption(slot), answer.isValid() ? sum : caption);

    h.dialogs.answerSave(vt::ui::SaveChoice::Discard);
    h.Click("cmdNew");
    QVERIFY(!pick->isEnabled());
}

void PaletteTabTest::copyThenPaste() {
    Harness h;
    QVERIFY(h.Start());
    const QByteArray before = Read_All(h.imagePath);
    h.Pick("cboSeqSQ", 0);
    QGuiApplication::clipboard()->setText("untouched");
    h.Press(QKeySequence::Copy); // no slot chosen: nothing to copy
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));

    h.Click("optByte5");
    h.Press(QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1F00"));
    h.Click("optByte8");
    h.Press(QKeySequence::Paste);

    QStringList expected = Kit_Texts(0, 1);
    expected[7] = "1F00";
    QCOMPARE(h.Captions(), expected);
    QCOMPARE(Sliders(h), (QList<int>{248, 0, 0})); // as on choosing the slot again
    QCOMPARE(h.Get<QLabel>("lblSomma")->text(), QStringLiteral("1F00"));
    QCOMPARE(Look_Of(h, 8).background, QColor(255, 0, 0));
    QVERIFY(h.dialogs.messages.empty());
    QCOMPARE(Read_All(h.imagePath), before); // nothing is saved until "Salva Modifiche"
}

void PaletteTabTest::paste_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("caption"); // empty: refused, the slot keeps "0000"

    QTest::newRow("#RRGGBB") << "#FF0000"
                             << "1F00";
    QTest::newRow("nearest levels") << "#FA8003"
                                    << "1E02";
    QTest::newRow("lower case digits") << "e07f"
                                       << "E07F";
    QTest::newRow("blanks around") << " 2104\n"
                                   << "2104";
    QTest::newRow("top bit kept") << "0080"
                                  << "0080";
    QTest::newRow("garbage") << "garbage"
                             << "";
    QTest::newRow("three digits") << "FF7"
                                  << "";
    QTest::newRow("short #RGB") << "#F00"
                                << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("long text") << QString(100, 'F') << "";
    QTest::newRow("not Latin-1") << QString::fromUtf8("€F7F") << "";
}

void PaletteTabTest::paste() {
    QFETCH(QString, clipboard);
    QFETCH(QString, caption);

    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    h.Click("optByte8"); // "0000"
    const QList<int> sliders = Sliders(h);
    QGuiApplication::clipboard()->setText(clipboard);
    h.Press(QKeySequence::Paste);

    QStringList expected = Kit_Texts(0, 1);
    if (caption.isEmpty()) {
        QCOMPARE(h.Captions(), expected);
        QCOMPARE(Sliders(h), sliders);
        QCOMPARE(h.dialogs.messages.size(), std::size_t(1));
        QCOMPARE(h.dialogs.messages[0].icon, QMessageBox::Warning);
        QVERIFY2(h.dialogs.messages[0].text.startsWith("Gli appunti non contengono un colore"),
                 qPrintable(h.dialogs.messages[0].text));
    } else {
        expected[7] = caption;
        QCOMPARE(h.Captions(), expected);
        QVERIFY(h.dialogs.messages.empty());
    }
}

void PaletteTabTest::pasteLeavesTextFieldsAndOtherTab() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    QGuiApplication::clipboard()->setText("FF7F");
    h.Press(QKeySequence::Paste); // no slot chosen
    QCOMPARE(h.Captions(), Kit_Texts(0, 1));

    h.Click("optByte8");
    auto* name = h.Get<QLineEdit>("txtSqHEX");
    name->setFocus();
    name->selectAll();
    h.Press(QKeySequence::Paste); // into the text field, not the slot
    QCOMPARE(name->text(), QStringLiteral("FF7F"));
    QCOMPARE(h.Caption(8), QStringLiteral("0000"));

    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(1);
    h.Pick("cboSeqSq2", 0);
    h.Click("optBcH");
    QCOMPARE(QApplication::focusWidget(), h.Get<QWidget>("optBcH"));
    h.Press(QKeySequence::Paste); // the class tab has no slots
    QCOMPARE(h.Caption(8), QStringLiteral("0000"));
    QVERIFY(h.dialogs.messages.empty());
}

void PaletteTabTest::paletteSave_data() {
    QTest::addColumn<int>("team");
    QTest::addColumn<int>("kit");
    for (const auto& [team, kit] :
         {std::pair{0, 1}, {0, 2}, {30, 2}, {31, 1}, {53, 2}, {54, 1}, {85, 1}, {85, 2}})
        QTest::addRow("team %d kit %d", team, kit) << team << kit;
}

void PaletteTabTest::paletteSave() {
    QFETCH(int, team);
    QFETCH(int, kit);

    Harness h;
    QVERIFY(h.Start());
    const QByteArray before = Read_All(h.imagePath);
    h.Pick("cboSeqSQ", team);
    if (kit == 2)
        QTest::keyClick(h.Get<QComboBox>("cboShirt"), Qt::Key_Down);
    QCOMPARE(h.Captions(), Kit_Texts(team, kit));
    h.Click("optByte1");
    for (const char* slider : {"HScroll1", "HScroll2", "HScroll3"})
        QTest::keyClick(h.Get<QScrollBar>(slider), Qt::Key_End);
    h.Click("cmdMod");
    h.Click("cmdSalva");

    QCOMPARE(h.Message_Texts(), QStringList(kSaved));
    QCOMPARE(h.dialogs.messages[0].icon, QMessageBox::Information);
    QCOMPARE(Read_All(h.imagePath), Replaced(before, Kit_Pos(team, kit), Hex("FF7F")));
    QVERIFY(Held(h.imagePath));                     // reopened
    QCOMPARE(h.Caption(1), QStringLiteral("FF7F")); // the save leaves the slots as they are
}

void PaletteTabTest::paletteSaveRefusesNoColour_data() {
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<int>("named"); // the slot the message names; 0: saved

    QTest::newRow("markup") << QList<int>{3} << QStringList{"<b>Z"} << 3;
    QTest::newRow("three digits") << QList<int>{15} << QStringList{"FF7"} << 15;
    QTest::newRow("five digits") << QList<int>{1} << QStringList{"FF7F0"} << 1;
    QTest::newRow("empty") << QList<int>{7} << QStringList{""} << 7;
    QTest::newRow("not hex") << QList<int>{2} << QStringList{"GG00"} << 2;
    QTest::newRow("blank inside") << QList<int>{4} << QStringList{"FF 7"} << 4;
    QTest::newRow("first of two") << QList<int>{9, 4} << QStringList{"xxxx", "12"} << 4;
    QTest::newRow("lower case is a colour") << QList<int>{3} << QStringList{"abcd"} << 0;
}

void PaletteTabTest::paletteSaveRefusesNoColour() {
    QFETCH(QList<int>, numbers);
    QFETCH(QStringList, captions);
    QFETCH(int, named);

    Harness h;
    QVERIFY(h.Start());
    const QByteArray before = Read_All(h.imagePath);
    h.Pick("cboSeqSQ", 0);
    for (int i = 0; i < numbers.size(); ++i)
        h.Get<vt::ui::SwatchLabel>(QStringLiteral("lblByte%1").arg(numbers[i]))
            ->showCaption(captions[i]);
    const QStringList shown = h.Captions();
    h.Click("cmdSalva");

    if (named == 0) {
        QCOMPARE(h.Message_Texts(), QStringList(kSaved));
        QCOMPARE(Read_All(h.imagePath),
                 Replaced(before, Kit_Pos(0, 1) + 2 * (numbers[0] - 1), Hex("ABCD")));
        return;
    }
    QCOMPARE(h.Message_Texts(),
             QStringList(QStringLiteral("Il colore %1 non è un colore valido (\"%2\"): nulla è "
                                        "stato salvato.")
                             .arg(QString::number(named), h.Caption(named))));
    QCOMPARE(h.dialogs.messages[0].icon, QMessageBox::Critical);
    QCOMPARE(Read_All(h.imagePath), before);
    QCOMPARE(h.Captions(), shown);
}

void PaletteTabTest::savesRefusedPastEnd_data() {
    QTest::addColumn<qint64>("size"); // of the image, whose team 0 is saved on both tabs
    QTest::addColumn<bool>("kitFits");
    QTest::addColumn<bool>("classesFit");

    QTest::newRow("3-byte text file") << qint64(3) << false << false;
    QTest::newRow("ends inside the AWAY entry") << qint64(Away_Pos(0)) << false << false;
    QTest::newRow("ends with the AWAY entry") << qint64(Away_Pos(0) + 1) << false << true;
    QTest::newRow("ends inside kit 1") << qint64(Kit_Pos(0, 1) + 28) << false << true;
    QTest::newRow("ends with kit 1") << qint64(Kit_Pos(0, 1) + 29) << true << true;
}

void PaletteTabTest::savesRefusedPastEnd() {
    QFETCH(qint64, size);
    QFETCH(bool, kitFits);
    QFETCH(bool, classesFit);

    Harness h;
    h.imagePath = h.dir.filePath("short.bin");
    const QByteArray content = size == 3 ? QByteArray("abc") : QByteArray(size, '\0');
    Write_File(h.imagePath, content);
    QVERIFY(h.Start());
    QCOMPARE(h.dialogs.messages.size(), std::size_t(1)); // the short-file warning
    QCOMPARE(h.dialogs.messages[0].icon, QMessageBox::Warning);

    h.Pick("cboSeqSQ", 0);
    h.Click("optByte1");
    for (const char* slider : {"HScroll1", "HScroll2", "HScroll3"})
        QTest::keyClick(h.Get<QScrollBar>(slider), Qt::Key_End);
    h.Click("cmdMod");
    h.Click("cmdSalva");
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(1);
    h.Pick("cboSeqSq2", 0);
    h.Click("optRsH");
    h.Click("optBcA");
    h.Click("cmdSave");

    QByteArray expected = content;
    if (kitFits)
        expected = Replaced(expected, Kit_Pos(0, 1), Hex("FF7F"));
    if (classesFit)
        expected = Replaced(Replaced(expected, Home_Pos(0), Hex("1F00")), Away_Pos(0), Hex("FF7F"));
    QCOMPARE(Read_All(h.imagePath), expected);

    QCOMPARE(h.dialogs.messages.size(), std::size_t(3));
    const auto check = [&](const Message& message, bool fits, const QString& action) {
        if (fits) {
            QCOMPARE(message.text, kSaved);
            return;
        }
        QCOMPARE(message.icon, QMessageBox::Critical);
        QVERIFY2(message.text.startsWith(action), qPrintable(message.text));
        QVERIFY2(message.text.contains(QStringLiteral("lungo %1 byte").arg(size)),
                 qPrintable(message.text));
        QVERIFY2(message.text.endsWith("Nulla è stato salvato."), qPrintable(message.text));
    };
    check(h.dialogs.messages[1], kitFits, "Salvataggio dei colori della divisa non riuscito.");
    check(h.dialogs.messages[2], classesFit, "Salvataggio delle classi di colore non riuscito.");
}

void PaletteTabTest::teamChoiceWithFailingPendingKit() {
    // A kit file whose kit 2 fills the slots and whose kit 1 does not.
    Harness h;
    QVERIFY(h.Start());
    const QString kitFile = h.dir.filePath("half.ADD");
    Write_File(kitFile,
               QByteArray("FF7F ").repeated(12) + QByteArray("1F00").repeated(15) + "\r\n");
    h.Pick("cboSeqSQ", 0);
    QTest::keyClick(h.Get<QComboBox>("cboShirt"), Qt::Key_Down);
    h.dialogs.answer(kitFile);
    h.Click("cmdImp");
    QCOMPARE(h.Captions(), QStringList(15, "1F00"));

    // Choosing a team selects kit 1 first: that switch fails and resets the tab, and the choice
    // goes on from there with no team: the frame and the kit list are on, the slots empty.
    h.dialogs.answerSave(vt::ui::SaveChoice::Discard);
    h.Pick("cboSeqSQ", 7);
    QCOMPARE(h.Message_Texts(), QStringList(kWrongFile));
    QCOMPARE(h.Get<QComboBox>("cboSeqSQ")->currentText(), QString());
    QCOMPARE(h.Get<QLineEdit>("txtSqHEX")->text(), QString());
    QVERIFY(h.Get<QWidget>("fraComm")->isEnabled());
    QVERIFY(h.Get<QWidget>("cboShirt")->isEnabled());
    QCOMPARE(h.Get<QComboBox>("cboShirt")->currentIndex(), 0);
    QCOMPARE(h.Captions(), QStringList(15, "0000"));

    const QByteArray before = Read_All(h.imagePath);
    h.Click("cmdSalva");
    QCOMPARE(h.Message_Texts().last(),
             QStringLiteral("Nessuna squadra selezionata: nulla è stato salvato."));
    QCOMPARE(Read_All(h.imagePath), before);
}

void PaletteTabTest::kitPick_data() {
    QTest::addColumn<int>("shown"); // the kit list's entry before the pick
    QTest::addColumn<int>("picked");
    QTest::newRow("kit 1 again") << 0 << 0;
    QTest::newRow("kit 2 again") << 1 << 1;
    QTest::newRow("kit 1 to kit 2") << 0 << 1;
    QTest::newRow("kit 2 to kit 1") << 1 << 0;
}

void PaletteTabTest::kitPick() {
    QFETCH(int, shown);
    QFETCH(int, picked);

    // A pick from the list, also of the entry shown, reloads the kit and drops the edit.
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 10);
    if (shown == 1)
        QTest::keyClick(h.Get<QComboBox>("cboShirt"), Qt::Key_Down);
    h.Click("optByte2");
    QTest::keyClick(h.Get<QScrollBar>("HScroll1"), Qt::Key_Right);
    h.Click("cmdMod");
    QVERIFY(h.Caption(2) != Slot_Text(10, shown + 1, 2));
    const QStringList edited = h.Captions();
    // "Annulla": the list shows the kit of the slots again, and the edit stays.
    h.Pick("cboShirt", picked);
    QCOMPARE(h.dialogs.saveQuestions.size(), qsizetype(1));
    QCOMPARE(h.Get<QComboBox>("cboShirt")->currentIndex(), shown);
    QCOMPARE(h.Captions(), edited);
    h.dialogs.answerSave(vt::ui::SaveChoice::Discard);
    h.Pick("cboShirt", picked);
    QCOMPARE(h.Get<QComboBox>("cboShirt")->currentText() == kFirstKit, picked == 0);
    QCOMPARE(h.Captions(), Kit_Texts(10, picked + 1));
    QVERIFY(!h.Get<QRadioButton>("optByte2")->isChecked());
    QVERIFY(h.dialogs.messages.empty());

    // The switch runs once per pick: with no kit file read, each run says so. A change of kit
    // also runs the one in the reset that the failure brings, back to kit 1.
    Harness pending;
    QVERIFY(pending.Start());
    pending.Pick("cboSeqSQ", 10);
    if (shown == 1)
        QTest::keyClick(pending.Get<QComboBox>("cboShirt"), Qt::Key_Down);
    pending.dialogs.answerCancel();
    pending.Click("cmdImp");
    pending.Pick("cboShirt", picked);
    QCOMPARE(pending.Message_Texts(), QStringList(picked == 1 ? 2 : 1, kWrongFile));
    QCOMPARE(pending.Captions(), QStringList(15, "0000"));
}

void PaletteTabTest::reset() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    QTest::keyClick(h.Get<QComboBox>("cboShirt"), Qt::Key_Down);
    h.Click("optByte3");
    QVERIFY(h.Get<QScrollBar>("HScroll3")->value() > 0);
    h.Click("cmdNew");

    QCOMPARE(h.Captions(), QStringList(15, "0000"));
    QCOMPARE(h.Get<QLabel>("lblSomma")->text(), QStringLiteral("0000"));
    QCOMPARE(h.Get<QComboBox>("cboSeqSQ")->currentText(), QString());
    QCOMPARE(h.Get<QLineEdit>("txtSqHEX")->text(), QString());
    QCOMPARE(h.Get<QComboBox>("cboShirt")->currentIndex(), 0);
    QVERIFY(!h.Get<QWidget>("cboShirt")->isEnabled());
    QVERIFY(!h.Get<QWidget>("fraComm")->isEnabled());
    QVERIFY(h.Get<QLabel>("imgShirt")->pixmap().isNull());
    QVERIFY(h.Get<QWidget>("lblMaglia")->isHidden());
    QVERIFY(h.Get<QWidget>("cmdHelp")->isHidden());
    for (const char* box : {"Text5", "Text6", "Text7"})
        QCOMPARE(h.Get<QLineEdit>(box)->text(), QString());
    for (const char* slider : {"HScroll1", "HScroll2", "HScroll3"})
        QCOMPARE(h.Get<QScrollBar>(slider)->value(), 0);
    QVERIFY(!h.Get<QRadioButton>("optByte3")->isChecked());
    QCOMPARE(h.Get<QComboBox>("cboShirt")->currentText(), kFirstKit);
    QVERIFY(h.dialogs.messages.empty());

    // "Modifica Colore" still writes into the slot chosen last.
    h.Pick("cboSeqSQ", 1);
    h.Click("cmdMod");
    QCOMPARE(h.Caption(3), QStringLiteral("0000"));
}

QTEST_MAIN(PaletteTabTest)
#include "tst_palette.moc"
