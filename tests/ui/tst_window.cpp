// The window driven through its controls on images built here.

#include "fixture.h"

#include <faults.h>
#include <image.h>
#include <journal.h>
#include <palette.h>
#include <swatch.h>
#include <zoneart.h>

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <cerrno>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

using namespace fixture;
using Message = vt::ui::ScriptedDialogs::Message;

Q_DECLARE_METATYPE(QMessageBox::Icon)

namespace {

const QString kSaved = QStringLiteral("Salvataggio effettuato con successo");
const QString kWrongFile = QStringLiteral("File non corretto");
const QString kInUse = QStringLiteral("Accesso negato, Immagine CD già aperta");
const QString kNoHome = QStringLiteral("Attenzione non hai scelto il\n\r colore della maglia HOME");
const QString kNoAway = QStringLiteral("Attenzione non hai scelto il\n\r colore della maglia AWAY");
const QString kFirstKit = QStringLiteral("1^ Divisa");

QStringList Kit_Texts(int team, int kit) {
    QStringList texts;
    for (int slot = 1; slot <= 15; ++slot)
        texts << (team == 0 && kit == 1 ? QString::fromLatin1(kTeam0Kit1[slot - 1])
                                        : Slot_Text(team, kit, slot));
    return texts;
}

QByteArray Kit_Bytes(int team, int kit) {
    return Hex(qPrintable(Kit_Texts(team, kit).join("")));
}

void Write_File(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

QByteArray Replaced(QByteArray bytes, std::int32_t position, const QByteArray& run) {
    bytes.replace(position - 1, run.size(), run);
    return bytes;
}

// The zone picture imgShirt shows, and the one the zone art draws for `pictureId`.
QImage Zone_Shown(const Harness& h) {
    return h.Get<QLabel>("imgShirt")->pixmap().toImage();
}
QImage Zone_Art(const Harness& h, int pictureId) {
    return vt::ui::Zone_Picture(pictureId, h.window->devicePixelRatioF()).toImage();
}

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

// Inside a slot's frame: its top right corner (where the top-bit mark goes), its bottom left
// corner (background only), and how many colours one column of its left margin shows.
struct SwatchLook {
    QColor corner;
    QColor background;
    int marginColours = 0;
};

SwatchLook Look_Of(const Harness& h, int slot) {
    auto* label = h.Get<QLabel>(QStringLiteral("lblByte%1").arg(slot));
    const QRect inside = label->contentsRect();
    SwatchLook look;
    look.corner = h.Seen(label->objectName(), inside.topRight() + QPoint(-1, 1));
    look.background = h.Seen(label->objectName(), inside.bottomLeft() + QPoint(1, -1));
    QSet<QRgb> colours;
    for (int y = inside.top() + 1; y < inside.bottom(); ++y)
        colours.insert(h.Seen(label->objectName(), QPoint(inside.left() + 1, y)).rgb());
    look.marginColours = int(colours.size());
    return look;
}

// The title as shown while nothing is modified: without Qt's placeholder for the marker.
QString Title(const Harness& h) {
    return h.window->windowTitle().remove(QStringLiteral("[*]"));
}

QList<int> Sliders(const Harness& h) {
    return {h.Get<QScrollBar>("HScroll1")->value(), h.Get<QScrollBar>("HScroll2")->value(),
            h.Get<QScrollBar>("HScroll3")->value()};
}

// "H:Gl A:Cs" -> the class options optGlH, optCsA.
QStringList Option_Names(const QString& clicks) {
    QStringList names;
    for (const QString& item : clicks.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        names << QStringLiteral("opt%1%2").arg(item.mid(2), item.left(1));
    return names;
}

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();

    void startup_data();
    void startup();
    void initialState();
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
    void failuresAfterFailedOpen();
    void saveWhoseReopenFails();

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
    void teamChoiceWithFailingPendingKit();
    void kitPick_data();
    void kitPick();
    void reset();

    void clashRule_data();
    void clashRule();
    void classWarnings_data();
    void classWarnings();
    void classSave_data();
    void classSave();

    void reopenResetsBothTabs();
    void reopenCancelledKeepsImage();
    void reopenInUse();
    void help();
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
    void accessibleNames();
};

void WindowTest::initTestCase() {
    // Exports that cannot go to the program folder go to the documents folder: keep it here.
    static QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
}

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
    if (image == "missing dir")
        path = h.dir.filePath("no/such/folder/game.bin");
    else if (image == "new file")
        path = h.dir.filePath("new.bin");
    else if (image.isEmpty())
        path.clear();
    vt::Image other;
    if (heldByOther)
        QVERIFY(other.Open_Image(h.imagePath.toStdString()).ok);

    if (how == "dialog")
        h.dialogs.Answer(path);
    QCOMPARE(h.window->start(how == "path" ? path : QString()), shown);

    other.Close_Image();
    QCOMPARE(Held(path.isEmpty() ? h.imagePath : path), open);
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
        QVERIFY2(shownMessage.text.contains(message), qPrintable(shownMessage.text));
        QCOMPARE(shownMessage.icon,
                 image == "new file" ? QMessageBox::Warning : QMessageBox::Critical);
    }
    if (image == "new file")
        QCOMPARE(QFileInfo(path).size(), 0);
}

void WindowTest::initialState() {
    Harness h;
    QVERIFY(h.Start());
    QCOMPARE(Title(h), QStringLiteral("  Velmora_Tinto"));
    auto* tabs = h.Get<QTabWidget>("SSTab1");
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->tabText(0).remove(QLatin1Char('&')),
             QStringLiteral("Abbinamenti colori maglie 2D"));
    QCOMPARE(tabs->tabText(1).remove(QLatin1Char('&')),
             QStringLiteral("Abbinamenti colori maglie 3D"));
    for (const char* disabled : {"fraComm", "cboShirt", "fraMod", "cmdSave"})
        QVERIFY2(!h.Get<QWidget>(disabled)->isEnabled(), disabled);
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
        QVERIFY2(option->isEnabledTo(option->parentWidget()), qPrintable(option->objectName()));
    }
    for (const char* name : {"HScroll1", "HScroll2", "HScroll3"}) {
        auto* slider = h.Get<QScrollBar>(name);
        QCOMPARE(slider->minimum(), 0);
        QCOMPARE(slider->maximum(), 248);
        QCOMPARE(slider->singleStep(), 8);
    }
    QCOMPARE(h.Get<QLabel>("Label65")->text(), QStringLiteral("by Drummelbrooker"));
}

void WindowTest::teamChoice_data() {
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

void WindowTest::teamChoice() {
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

void WindowTest::teamChoiceRereadsAndShowsKit1() {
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
    h.dialogs.Answer_Save(vt::ui::SaveChoice::Discard);
    h.Pick("cboSeqSQ", 31); // the same team again: read again from the image
    QCOMPARE(h.Captions(), Kit_Texts(31, 1));
    QVERIFY(!h.Get<QRadioButton>("optByte2")->isChecked());
}

void WindowTest::typedAndKeyboardPicks() {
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

void WindowTest::slotChoice_data() {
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

void WindowTest::slotChoice() {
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

void WindowTest::slidersAndModify() {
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

void WindowTest::swatches_data() {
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

void WindowTest::swatches() {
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

void WindowTest::kitPictureFollowsCaptions() {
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
    h.dialogs.Answer(kitFile);
    h.dialogs.Answer_Save(vt::ui::SaveChoice::Discard);
    h.Click("cmdImp");
    QCOMPARE(Kit_Pixel(h, kShorts), QColor(255, 0, 0));
    QCOMPARE(Look_Of(h, 11).background, QColor(255, 0, 0));

    h.dialogs.Answer_Save(vt::ui::SaveChoice::Discard);
    h.Click("cmdNew");
    QCOMPARE(Kit_Pixel(h, kShorts), QColor(Qt::black));
    QCOMPARE(Look_Of(h, 11).background, QColor(Qt::black));
}

void WindowTest::kitPictureOutlinesChosenZone() {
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
        QCOMPARE(h.Get<vt::ui::SwatchLabel>(QStringLiteral("lblByte%1").arg(slot))->Is_Target(),
                 slot == 9);
    QCOMPARE(h.Seen("lblByte9", QPoint(1, 1)), vt::ui::Zone_Outline_Colour());
    QCOMPARE(h.Get<QLabel>("imgKit")->pixmap().devicePixelRatio(), h.window->devicePixelRatioF());
}

void WindowTest::colourPicker_data() {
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

void WindowTest::colourPicker() {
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
    h.dialogs.Answer_Colour(answer);
    h.Click("cmdPick");

    QCOMPARE(h.dialogs.colourRequests, std::vector<QColor>{opensAt});
    QCOMPARE(Sliders(h), sliders);
    QCOMPARE(h.Get<QLabel>("lblSomma")->text(), sum);
    QCOMPARE(h.Get<QLabel>("Label1")->palette().color(QPalette::Window),
             QColor(sliders[0], sliders[1], sliders[2]));
    QCOMPARE(h.Caption(slot), caption); // only "Modifica Colore" writes the slot
    h.Click("cmdMod");
    QCOMPARE(h.Caption(slot), answer.isValid() ? sum : caption);

    h.dialogs.Answer_Save(vt::ui::SaveChoice::Discard);
    h.Click("cmdNew");
    QVERIFY(!pick->isEnabled());
}

void WindowTest::copyThenPaste() {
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

void WindowTest::paste_data() {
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

void WindowTest::paste() {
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

void WindowTest::pasteLeavesTextFieldsAndOtherTab() {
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

void WindowTest::paletteSave_data() {
    QTest::addColumn<int>("team");
    QTest::addColumn<int>("kit");
    for (const auto& [team, kit] :
         {std::pair{0, 1}, {0, 2}, {30, 2}, {31, 1}, {53, 2}, {54, 1}, {85, 1}, {85, 2}})
        QTest::addRow("team %d kit %d", team, kit) << team << kit;
}

void WindowTest::paletteSave() {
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

void WindowTest::paletteSaveRefusesNoColour_data() {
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

void WindowTest::paletteSaveRefusesNoColour() {
    QFETCH(QList<int>, numbers);
    QFETCH(QStringList, captions);
    QFETCH(int, named);

    Harness h;
    QVERIFY(h.Start());
    const QByteArray before = Read_All(h.imagePath);
    h.Pick("cboSeqSQ", 0);
    for (int i = 0; i < numbers.size(); ++i)
        h.Get<vt::ui::SwatchLabel>(QStringLiteral("lblByte%1").arg(numbers[i]))
            ->Show_Caption(captions[i]);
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

void WindowTest::savesRefusedPastEnd_data() {
    QTest::addColumn<qint64>("size"); // of the image, whose team 0 is saved on both tabs
    QTest::addColumn<bool>("kitFits");
    QTest::addColumn<bool>("classesFit");

    QTest::newRow("3-byte text file") << qint64(3) << false << false;
    QTest::newRow("ends inside the AWAY entry") << qint64(Away_Pos(0)) << false << false;
    QTest::newRow("ends with the AWAY entry") << qint64(Away_Pos(0) + 1) << false << true;
    QTest::newRow("ends inside kit 1") << qint64(Kit_Pos(0, 1) + 28) << false << true;
    QTest::newRow("ends with kit 1") << qint64(Kit_Pos(0, 1) + 29) << true << true;
}

void WindowTest::savesRefusedPastEnd() {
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

void WindowTest::failuresAfterFailedOpen() {
    Harness h;
    QVERIFY(h.Start());
    const QByteArray before = Read_All(h.imagePath);
    h.Pick("cboSeqSQ", 0);
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(1);
    h.Pick("cboSeqSq2", 0);
    h.Click("optRsH");
    h.Click("optBcA");
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(0);
    h.dialogs.Answer(h.dir.filePath("no/such/folder/other.bin"));
    h.dialogs.Answer_Save(vt::ui::SaveChoice::Discard); // the class options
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
    for (const char* command : {"cmdSalva", "cmdImp", "cmdExp"})
        h.Click(command);
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(1);
    h.Click("cmdSave");
    QCOMPARE(h.dialogs.messages.size(), std::size_t(1));
    QCOMPARE(h.dialogs.requests.size(), std::size_t(1));
    QCOMPARE(Read_All(h.imagePath), before);

    // An image that opens gives the start state back.
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(0);
    h.dialogs.Answer(h.imagePath);
    h.Click("cmdOpen");
    QVERIFY(Held(h.imagePath));
    QCOMPARE(Title(h), QStringLiteral("  Velmora_Tinto"));
    QVERIFY(h.Get<QWidget>("lblNoImage")->isHidden());
    for (const char* name : {"cboSeqSQ", "cboSeqSq2"})
        QVERIFY2(h.Get<QWidget>(name)->isEnabled(), name);
    for (const char* name : {"cboShirt", "fraComm", "fraMod", "cmdSave"})
        QVERIFY2(!h.Get<QWidget>(name)->isEnabled(), name);
    QCOMPARE(h.Captions(), QStringList(15, "0000"));
    h.Pick("cboSeqSQ", 0);
    QCOMPARE(h.Captions(), Kit_Texts(0, 1));
    QCOMPARE(h.dialogs.messages.size(), std::size_t(1));
}

void WindowTest::saveWhoseReopenFails() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    // The open image stays writable; its name now leads to a folder, which does not open.
    QVERIFY(QFile::remove(h.imagePath));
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

void WindowTest::exportThenImportBothKits() {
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
    h.dialogs.Answer(kitFile);
    h.Click("cmdImp");
    QCOMPARE(h.dialogs.requests.back().folder, h.ProgramFolder());
    QCOMPARE(h.dialogs.requests.back().filters, QStringList("*.ADD (*.ADD)"));
    QCOMPARE(h.Captions(), Kit_Texts(0, 1));

    auto* kit = h.Get<QComboBox>("cboShirt");
    h.dialogs.Answer_Save(vt::ui::SaveChoice::Discard);
    QTest::keyClick(kit, Qt::Key_Down); // the import is pending: from the file, not the image
    QCOMPARE(h.Captions(), Kit_Texts(0, 2));
    h.Click("cmdSalva");
    QCOMPARE(Read_All(h.imagePath), Replaced(before, Kit_Pos(10, 2), Kit_Bytes(0, 2)));

    QTest::keyClick(kit, Qt::Key_Up); // after the save, from the image again
    QCOMPARE(h.Captions(), Kit_Texts(10, 1));
    QCOMPARE(h.Message_Texts().size(), 2);
}

void WindowTest::exportNameAndFolder() {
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

void WindowTest::exportCannotWrite() {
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

void WindowTest::importLine_data() {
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

void WindowTest::importLine() {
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
    h.dialogs.Answer(kitFile);
    h.Click("cmdImp");
    QCOMPARE(h.Captions(), captions);
    h.Click("cmdSalva");
    QCOMPARE(h.Message_Texts(), QStringList(kSaved));
    QCOMPARE(Read_All(h.imagePath), Replaced(before, Kit_Pos(5, kit), saved));
}

void WindowTest::importWrongFile_data() {
    QTest::addColumn<QByteArray>("content");
    const QByteArray good = QByteArray("FF7F").repeated(30);
    QTest::newRow("short line") << QByteArray("FF7F0000\r\n");
    QTest::newRow("ends with an empty line") << good + "\r\n\r\n";
    QTest::newRow("groups between blanks") << (QByteArray("FF7F ").repeated(30) + "\r\n");
    QTest::newRow("56 characters") << QByteArray("E003").repeated(14);
}

void WindowTest::importAnyCaption_data() {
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

void WindowTest::importAnyCaption() {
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
    h.dialogs.Answer(kitFile);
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

void WindowTest::importWrongFile() {
    QFETCH(QByteArray, content);

    Harness h;
    QVERIFY(h.Start());
    const QString kitFile = h.dir.filePath("wrong.ADD");
    Write_File(kitFile, content);
    h.Pick("cboSeqSQ", 0);
    h.dialogs.Answer(kitFile);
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

void WindowTest::importCancelledThenKitSwitch() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    h.dialogs.Answer_Cancel();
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

void WindowTest::importUnreadable() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    h.dialogs.Answer(h.dir.filePath("missing.ADD"));
    h.Click("cmdImp");
    QCOMPARE(h.dialogs.messages.size(), std::size_t(1));
    QCOMPARE(h.dialogs.messages[0].icon, QMessageBox::Critical);
    QVERIFY2(h.dialogs.messages[0].text.startsWith("Importazione non riuscita."),
             qPrintable(h.dialogs.messages[0].text));
    QCOMPARE(h.Captions(), Kit_Texts(0, 1));
}

void WindowTest::importedCaptionThatIsNoColour() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    const QString kitFile = h.dir.filePath("markup.ADD");
    Write_File(kitFile, ("<b>Z" + QByteArray("FF7F").repeated(14)).repeated(2) + "\r\n");
    h.dialogs.Answer(kitFile);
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
    h.dialogs.Answer_Colour(QColor());
    h.Click("cmdPick");
    QCOMPARE(h.dialogs.colourRequests, std::vector<QColor>{QColor(Qt::white)});
}

void WindowTest::teamChoiceWithFailingPendingKit() {
    // A kit file whose kit 2 fills the slots and whose kit 1 does not.
    Harness h;
    QVERIFY(h.Start());
    const QString kitFile = h.dir.filePath("half.ADD");
    Write_File(kitFile,
               QByteArray("FF7F ").repeated(12) + QByteArray("1F00").repeated(15) + "\r\n");
    h.Pick("cboSeqSQ", 0);
    QTest::keyClick(h.Get<QComboBox>("cboShirt"), Qt::Key_Down);
    h.dialogs.Answer(kitFile);
    h.Click("cmdImp");
    QCOMPARE(h.Captions(), QStringList(15, "1F00"));

    // Choosing a team selects kit 1 first: that switch fails and resets the tab, and the choice
    // goes on from there with no team: the frame and the kit list are on, the slots empty.
    h.dialogs.Answer_Save(vt::ui::SaveChoice::Discard);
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

void WindowTest::kitPick_data() {
    QTest::addColumn<int>("shown"); // the kit list's entry before the pick
    QTest::addColumn<int>("picked");
    QTest::newRow("kit 1 again") << 0 << 0;
    QTest::newRow("kit 2 again") << 1 << 1;
    QTest::newRow("kit 1 to kit 2") << 0 << 1;
    QTest::newRow("kit 2 to kit 1") << 1 << 0;
}

void WindowTest::kitPick() {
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
    h.dialogs.Answer_Save(vt::ui::SaveChoice::Discard);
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
    pending.dialogs.Answer_Cancel();
    pending.Click("cmdImp");
    pending.Pick("cboShirt", picked);
    QCOMPARE(pending.Message_Texts(), QStringList(picked == 1 ? 2 : 1, kWrongFile));
    QCOMPARE(pending.Captions(), QStringList(15, "0000"));
}

void WindowTest::reset() {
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

void WindowTest::clashRule_data() {
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("disabled");

    // A click enables every option first: so a clashing option of the other side becomes
    // clickable again after a click elsewhere.
    QTest::newRow("light group") << "H:Gl A:Rs A:Cs"
                                 << "A:Cs"
                                 << "H:Bc H:Gl H:Cs";
    QTest::newRow("green clears green") << "A:Vr H:Rs H:Vr"
                                        << "H:Vr"
                                        << "A:Vr";
    QTest::newRow("green keeps red") << "A:Rs H:Vr"
                                     << "H:Vr A:Rs"
                                     << "A:Vr";
    QTest::newRow("red group") << "A:Rs H:Bc H:Vl"
                               << "H:Vl"
                               << "A:Rs A:Vl";
    QTest::newRow("disabled option takes no click") << "H:Nr A:Bl"
                                                    << "H:Nr"
                                                    << "A:Bl A:Nr";
    QTest::newRow("latest click rules") << "H:Bc A:Bl A:Bc"
                                        << "A:Bc"
                                        << "H:Bc H:Gl H:Cs";
}

void WindowTest::clashRule() {
    QFETCH(QString, clicks);
    QFETCH(QString, checked);
    QFETCH(QString, disabled);

    Harness h;
    QVERIFY(h.Start());
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(1);
    h.Pick("cboSeqSq2", 0);
    for (const QString& option : Option_Names(clicks))
        h.Click(option);

    QStringList nowChecked, nowDisabled;
    for (QRadioButton* option : h.Get<QGroupBox>("fraMod")->findChildren<QRadioButton*>()) {
        if (option->isChecked())
            nowChecked << option->objectName();
        if (!option->isEnabled())
            nowDisabled << option->objectName();
    }
    QStringList expectChecked = Option_Names(checked);
    QStringList expectDisabled = Option_Names(disabled);
    for (QStringList* list : {&nowChecked, &nowDisabled, &expectChecked, &expectDisabled})
        list->sort();
    QCOMPARE(nowChecked, expectChecked);
    QCOMPARE(nowDisabled, expectDisabled);

    // Another team keeps the choice.
    h.Pick("cboSeqSq2", 94);
    for (const QString& option : Option_Names(checked))
        QVERIFY(h.Get<QRadioButton>(option)->isChecked());
}

void WindowTest::classWarnings_data() {
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QString>("warning");
    QTest::newRow("nothing chosen") << "" << kNoHome;
    QTest::newRow("away only") << "A:Bc" << kNoHome;
    QTest::newRow("home only") << "H:Bc" << kNoAway;
    QTest::newRow("away cleared by home") << "A:Gl H:Rs H:Bc" << kNoAway;
}

void WindowTest::classWarnings() {
    QFETCH(QString, clicks);
    QFETCH(QString, warning);

    Harness h;
    QVERIFY(h.Start());
    const QByteArray before = Read_All(h.imagePath);
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(1);
    h.Pick("cboSeqSq2", 0);
    for (const QString& option : Option_Names(clicks))
        h.Click(option);
    h.Click("cmdSave");
    QCOMPARE(h.Message_Texts(), QStringList(warning));
    QCOMPARE(h.dialogs.messages[0].icon, QMessageBox::Warning);
    QCOMPARE(Read_All(h.imagePath), before);
}

void WindowTest::classSave_data() {
    QTest::addColumn<int>("team");
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("away");
    QTest::addColumn<QString>("homeLabel");
    QTest::addColumn<QString>("awayLabel");
    QTest::newRow("team 0") << 0 << "H:Rs A:Bc" << Hex("1F00") << Hex("FF7F") << "HOME = Rosso"
                            << "AWAY = Bianco";
    QTest::newRow("team 94") << 94 << "H:Nr A:Cs" << Hex("2104") << Hex("E07F") << "HOME = Nero"
                             << "AWAY = Celeste";
}

void WindowTest::classSave() {
    QFETCH(int, team);
    QFETCH(QString, clicks);
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, away);
    QFETCH(QString, homeLabel);
    QFETCH(QString, awayLabel);

    Harness h;
    QVERIFY(h.Start());
    const QByteArray before = Read_All(h.imagePath);
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(1);
    h.Pick("cboSeqSq2", team);
    for (const QString& option : Option_Names(clicks))
        h.Click(option);
    h.Click("cmdSave");
    h.Click("cmdSave"); // the same choice again writes the same bytes again

    QCOMPARE(h.Message_Texts(), QStringList({kSaved, kSaved}));
    QCOMPARE(Read_All(h.imagePath),
             Replaced(Replaced(before, Home_Pos(team), home), Away_Pos(team), away));
    QCOMPARE(h.Get<QLabel>("lblHome")->text(), homeLabel);
    QCOMPARE(h.Get<QLabel>("lblAway")->text(), awayLabel);
    for (const QString& option : Option_Names(clicks))
        QVERIFY(h.Get<QRadioButton>(option)->isChecked());
}

void WindowTest::reopenResetsBothTabs() {
    Harness h;
    QVERIFY(h.Start());
    Image other(h.dir.filePath("other.img"));
    other.Poke(kTeamRows[0].offset, Full_Width("EIRE"));

    const QString kitFile = h.dir.filePath("kit.ADD");
    Write_File(kitFile, QByteArray("1F00").repeated(30) + "\r\n");
    h.Pick("cboSeqSQ", 0);
    h.dialogs.Answer(kitFile);
    h.Click("cmdImp");
    h.dialogs.Answer_Save(vt::ui::SaveChoice::Discard);
    QTest::keyClick(h.Get<QComboBox>("cboShirt"), Qt::Key_Down);
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(1);
    h.Pick("cboSeqSq2", 0);
    h.Click("optRsH");
    h.Click("optBcA");
    QVERIFY(!h.Get<QWidget>("optBcH")->isEnabled());

    h.dialogs.Answer(other.Path());
    h.dialogs.Answer_Save(vt::ui::SaveChoice::Discard); // both tabs' edits, asked about once
    h.Click("cmdOpen");
    QCOMPARE(h.dialogs.saveQuestions.size(), qsizetype(2)); // the kit switch's, and this one
    QVERIFY(h.dialogs.saveQuestions[1].contains(QStringLiteral("Ireland, 2^ Divisa")));
    QVERIFY(h.dialogs.saveQuestions[1].contains(QStringLiteral("Le classi di colore di")));
    QCOMPARE(h.dialogs.requests.back().folder, h.ProgramFolder());
    QVERIFY(Held(other.Path()));
    QVERIFY(!Held(h.imagePath));
    QCOMPARE(h.Get<QComboBox>("cboShirt")->currentText(), kFirstKit);
    QCOMPARE(h.Captions(), QStringList(15, "0000"));
    QCOMPARE(h.Get<QComboBox>("cboSeqSQ")->currentText(), QString());
    QCOMPARE(h.Get<QComboBox>("cboSeqSq2")->currentText(), QString());
    QCOMPARE(h.Get<QLineEdit>("txtSqHEX2")->text(), QString());
    QCOMPARE(h.Get<QLabel>("lblHome")->text(), QStringLiteral("HOME ="));
    QCOMPARE(h.Get<QLabel>("lblAway")->text(), QStringLiteral("AWAY ="));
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

    h.dialogs.Answer(other.Path()); // the image already open: closed and opened again
    h.Click("cmdOpen");
    QVERIFY(Held(other.Path()));
    QCOMPARE(h.Get<QLineEdit>("txtSqHEX")->text(), QString());
    QVERIFY(h.dialogs.messages.empty());
}

void WindowTest::reopenCancelledKeepsImage() {
    Harness h;
    QVERIFY(h.Start());
    const QByteArray before = Read_All(h.imagePath);
    h.Pick("cboSeqSQ", 0);
    h.dialogs.Answer_Cancel();
    h.Click("cmdOpen");
    QCOMPARE(h.Captions(), Kit_Texts(0, 1));
    QVERIFY(Held(h.imagePath));
    h.Click("cmdSalva"); // still saves into the same image, and reopens it
    QCOMPARE(h.Message_Texts(), QStringList(kSaved));
    QCOMPARE(Read_All(h.imagePath), before);
    QVERIFY(Held(h.imagePath)); // the reopened image is held again
}

void WindowTest::reopenInUse() {
    Harness h;
    QVERIFY(h.Start());
    Image otherFile(h.dir.filePath("other.bin"));
    vt::Image holder;
    QVERIFY(holder.Open_Image(otherFile.Path().toStdString()).ok);
    h.dialogs.Answer(otherFile.Path());
    h.Click("cmdOpen");
    QCOMPARE(h.Message_Texts(), QStringList(kInUse));
    QCOMPARE(h.dialogs.messages[0].icon, QMessageBox::Critical);
    QVERIFY(h.dialogs.ended);
    QVERIFY(h.dialogs.exitCode != 0);
    QVERIFY(!Held(h.imagePath)); // closed before the other was tried
    QVERIFY(h.Get<QWidget>("lblNoImage")->isVisible());
}

void WindowTest::help() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    h.Click("optByte9");
    h.Click("cmdHelp");
    QCOMPARE(h.Message_Texts(),
             QStringList(QStringLiteral("N.B. E' possibile cambiare solo il colore alla\r\n"
                                        "preview maglie e non il tipo di texture quin- \r\n"
                                        "di l'immagine può aiutare solo in parte, e \r\n"
                                        "non è valida per tutte le maglie, che han-\r\n"
                                        "no solo alcuni particolari in comune   ")));
    QCOMPARE(h.dialogs.messages[0].icon, QMessageBox::Information);
    QCOMPARE(h.dialogs.messages[0].title, QStringLiteral("Velmora_Tinto"));
}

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
    for (QWidget* w = h.Get<QWidget>("cboSeqSQ")->nextInFocusChain();
         w != h.Get<QWidget>("cboSeqSQ"); w = w->nextInFocusChain())
        chain << w;
    QVERIFY(chain.indexOf(h.Get<QWidget>("cboShirt")) < chain.indexOf(h.Get<QWidget>("optByte1")));
    QVERIFY(chain.indexOf(h.Get<QWidget>("optByte15")) < chain.indexOf(h.Get<QWidget>("HScroll1")));
    QVERIFY(chain.indexOf(h.Get<QWidget>("HScroll3")) < chain.indexOf(h.Get<QWidget>("cmdSalva")));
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

void WindowTest::undoKeysInTheTeamList_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("list");
    QTest::newRow("palette tab") << 0 << "cboSeqSQ";
    QTest::newRow("class tab") << 1 << "cboSeqSq2";
}

void WindowTest::undoKeysInTheTeamList() {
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

void WindowTest::undoAndRedoOfSaves() {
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
    h.dialogs.Answer_Save(vt::ui::SaveChoice::Discard);
    h.dialogs.Answer_Save(vt::ui::SaveChoice::Discard);
    h.Click("cmdAnnullaSalvataggio");
    h.Click("cmdAnnullaSalvataggio");
    QCOMPARE(h.dialogs.messages.size(), 1); // the first undo's success is in the status line
    QCOMPARE(h.dialogs.messages[0].icon, QMessageBox::Critical);
    QCOMPARE(Read_All(h.imagePath), Replaced(afterPalette, Kit_Pos(1, 1), "\x01\x02"));
}

void WindowTest::historyTakesBackToAChosenSave() {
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

void WindowTest::unfinishedSaveTakenBackAtOpen() {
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

void WindowTest::takingBackAsksWithoutSave_data() {
    QTest::addColumn<bool>("redo");
    QTest::newRow("undo") << false;
    QTest::newRow("redo") << true;
}

// A save offered before an undo would be the save taken back; before a redo it would drop the
// redo. The question offers dropping the edits or staying, and the right save is taken back.
void WindowTest::takingBackAsksWithoutSave() {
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

    h.dialogs.Answer_Save(vt::ui::SaveChoice::Stay);
    h.Click(redo ? "cmdRipetiSalvataggio" : "cmdAnnullaSalvataggio");
    QCOMPARE(h.dialogs.saveOffered, std::vector<bool>{false});
    QCOMPARE(Read_All(h.imagePath), redo ? before : saved); // stayed: nothing done
    QVERIFY(h.window->isWindowModified());

    h.dialogs.Answer_Save(vt::ui::SaveChoice::Discard);
    h.Click(redo ? "cmdRipetiSalvataggio" : "cmdAnnullaSalvataggio");
    QCOMPARE(Read_All(h.imagePath), redo ? saved : before);
    QCOMPARE(h.Captions(), Kit_Texts(2, 1)); // the dropped edit is gone from the slots
    QVERIFY(!h.window->isWindowModified());
}

void WindowTest::droppedEditsEndAPendingImport() {
    Harness h;
    QVERIFY(h.Start());
    Save_White_Slot(h, 1);
    const QString kitFile = h.dir.filePath("kit.ADD");
    Write_File(kitFile, QByteArray("1F00").repeated(30) + "\r\n");
    h.dialogs.Answer(kitFile);
    h.Click("cmdImp");
    QCOMPARE(h.Caption(5), QStringLiteral("1F00"));

    h.dialogs.Answer_Save(vt::ui::SaveChoice::Discard);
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

void WindowTest::typedTeamTextKeepsEditsUnsaved() {
    Harness h;
    QVERIFY(h.Start());
    Edit_White_Slot(h, 2);
    auto* list = h.Get<QComboBox>("cboSeqSQ");
    list->setFocus();
    QTest::keyClicks(list, QStringLiteral("Scot"));
    QVERIFY(h.window->isWindowModified());
    h.dialogs.Answer_Save(vt::ui::SaveChoice::Stay);
    QVERIFY(!h.window->close()); // the question is asked, and the window stays
    QCOMPARE(h.dialogs.saveQuestions.size(), qsizetype(1));
}

// Esc or the box's close button gives the answer that writes nothing.
void WindowTest::questionsEscapeToTheirSafeAnswer() {
    QTimer::singleShot(0, [] {
        QWidget* box = QApplication::activeModalWidget();
        QVERIFY(box);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    vt::ui::QtDialogs dialogs;
    QCOMPARE(dialogs.Ask(nullptr, QMessageBox::Warning, QStringLiteral("Velmora_Tinto"),
                         QStringLiteral("?"), {QStringLiteral("No"), QStringLiteral("Yes")}, 0),
             0);
}

// "Salva" in the question, and the image cannot be opened again after the save: the command
// that asked does not go on with no image open.
void WindowTest::commandStopsWhenTheSaveLeftNoImage() {
    Harness h;
    QVERIFY(h.Start());
    Edit_White_Slot(h, 2);
    QVERIFY(QFile::rename(h.imagePath, h.imagePath + ".moved"));
    QVERIFY(QDir().mkdir(h.imagePath)); // what the reopen finds in its place
    Image other(h.dir.filePath("other.bin"));
    h.dialogs.Answer(other.Path());
    h.dialogs.Answer_Save(vt::ui::SaveChoice::Save);
    h.Click("cmdOpen");
    QCOMPARE(h.dialogs.saveQuestions.size(), qsizetype(1));
    QVERIFY(!Held(other.Path())); // the other image was not opened
}

QTEST_MAIN(WindowTest)
#include "tst_window.moc"
