// Unsaved edits are never dropped without the question, and each answer does what it says.

#include "fixture.h"
#include "patchfiles.h"

#include <colour.h>
#include <colourvalue.h>
#include <ppf.h>

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QUndoStack>

using namespace fixture;
using vt::ui::SaveChoice;

Q_DECLARE_METATYPE(SaveChoice)

namespace {

constexpr int kTeam = 10; // edited on its kit 2, so that a save into kit 1 would show
const QString kUnsaved = QStringLiteral("Modifiche non salvate");

void Write_File(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

QByteArray Replaced(QByteArray bytes, std::int32_t position, const QByteArray& run) {
    bytes.replace(position - 1, run.size(), run);
    return bytes;
}

// The fifteen colour texts of a kit as `image` (the file's bytes) holds them.
QStringList Stored_Kit(const QByteArray& image, int team, int kit) {
    const QByteArray bytes = image.mid(Kit_Pos(team, kit) - 1, 30);
    QStringList texts;
    for (int slot = 0; slot < 15; ++slot)
        texts << QString::fromLatin1(bytes.mid(slot * 2, 2).toHex().toUpper());
    return texts;
}

QAction* Action(const Harness& h, const char* name) {
    auto* action = h.window->findChild<QAction*>(QString::fromLatin1(name));
    if (!action)
        qFatal("no action %s", name);
    return action;
}

// Slot 1 of what the palette tab shows becomes white, applied with "Modifica Colore".
void Edit_Slot1_White(Harness& h) {
    h.Click("optByte1");
    for (const char* slider : {"HScroll1", "HScroll2", "HScroll3"})
        QTest::keyClick(h.Get<QScrollBar>(QString::fromLatin1(slider)), Qt::Key_End);
    h.Click("cmdMod");
}

void Pick_In_Overview(Harness& h, int team) {
    Action(h, "actPanoramica")->trigger();
    auto* overview = h.window->findChild<QWidget*>(QStringLiteral("frmPanoramica"));
    QVERIFY(overview && QTest::qWaitForWindowExposed(overview));
    auto* grid = overview->findChild<QListView*>(QStringLiteral("lstSquadre"));
    const QModelIndex index = grid->model()->index(team, 0);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

// Ctrl+Z or Ctrl+Shift+Z pressed where the keyboard is.
void Press_Undo(bool redo = false) {
    QTest::keySequence(QApplication::focusWidget(),
                       redo ? QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)
                            : QKeySequence(Qt::CTRL | Qt::Key_Z));
}

} // namespace

class UnsavedTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void commandsAsk_data();
    void commandsAsk();
    void classTabUnsaved();
    void bothTabsAskedOnce_data();
    void bothTabsAskedOnce();
    void cancelledImportAsksNothing();
    void otherImportedKitCounts();
    void undoRefusedBeforeAsking();
    void patchAsksOnceChosen_data();
    void patchAsksOnceChosen();
    void historyReturnWritesNothing();
    void undoKeyStepsEditsThenSaves();
    void undoKeyTakesTypingFirst();
    void undoOfAnImportFill();
    void undoOfClassClicks();
    void refillsEmptyTheEdits_data();
    void refillsEmptyTheEdits();
    void historyListsUnsavedEdits();
    void colourRowAgreesAtEveryLevel();
    void colourFieldReadsBothForms_data();
    void colourFieldReadsBothForms();
    void pickerOpensOnTheSliders();
    void slotTooltipsNameZones();
    void windowKeys();
    void restoreOriginal();
};

void UnsavedTest::initTestCase() {
    static Settings_Sandbox sandbox;
}

void UnsavedTest::commandsAsk_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<SaveChoice>("answer");
    const char* const commands[] = {"kit 1",      "kit 2 again", "team 31",  "same team",
                                    "overview",   "new",         "kit file", "palette file",
                                    "open other", "open same"};
    for (const char* command : commands)
        for (const auto& [name, answer] :
             {std::pair{"Annulla", SaveChoice::Stay}, std::pair{"Salva", SaveChoice::Save},
              std::pair{"Non salvare", SaveChoice::Discard}})
            QTest::addRow("%s, %s", command, name) << QString::fromLatin1(command) << answer;
}

// Italy's kit 2 with an unsaved slot; each command that would drop it asks first.
void UnsavedTest::commandsAsk() {
    QFETCH(QString, command);
    QFETCH(SaveChoice, answer);

    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", kTeam);
    h.Pick("cboShirt", 1);
    Edit_Slot1_White(h);
    QVERIFY(h.window->isWindowModified());
    const QStringList edited = h.Captions();
    const QString team = h.Get<QComboBox>("cboSeqSQ")->itemText(kTeam);
    const QByteArray before = Read_All(h.imagePath);

    const QString kitFile = h.dir.filePath("red.ADD");
    Write_File(kitFile, QByteArray("1F00").repeated(30) + "\r\n");
    const QString paletteFile = h.dir.filePath("green.gpl");
    Write_File(paletteFile, "GIMP Palette\n" + QByteArray("0 255 0\n").repeated(15));
    fixture::Image other(h.dir.filePath("other.bin"));
    h.dialogs.answerSave(answer);
    if (command == "kit 1")
        h.Pick("cboShirt", 0);
    else if (command == "kit 2 again")
        h.Pick("cboShirt", 1);
    else if (command == "team 31")
        h.Pick("cboSeqSQ", 31);
    else if (command == "same team")
        h.Pick("cboSeqSQ", kTeam);
    else if (command == "overview")
        Pick_In_Overview(h, 31);
    else if (command == "new")
        h.Click("cmdNew");
    else if (command == "kit file") {
        h.dialogs.answer(kitFile);
        h.Click("cmdImp");
    } else if (command == "palette file") {
        h.dialogs.answer(paletteFile);
        Action(h, "actImportaTavolozza")->trigger();
    } else if (command.startsWith("open")) {
        h.dialogs.answer(command == "open other" ? other.Path() : h.imagePath);
        h.Click("cmdOpen");
    }

    QCOMPARE(h.dialogs.saveQuestions.size(), qsizetype(1));
    QVERIFY2(h.dialogs.saveQuestions[0].contains(team + QStringLiteral(", 2^ Divisa")),
             qPrintable(h.dialogs.saveQuestions[0]));
    QCOMPARE(h.dialogs.saveOffered, std::vector<bool>{true});
    const QByteArray after = Read_All(h.imagePath);
    if (answer == SaveChoice::Stay) {
        // Nothing ran: the lists show what the slots were filled from, the edit stays.
        QCOMPARE(after, before);
        QCOMPARE(h.Captions(), edited);
        QCOMPARE(h.Get<QComboBox>("cboSeqSQ")->currentText(), team);
        QCOMPARE(h.Get<QComboBox>("cboShirt")->currentIndex(), 1);
        QVERIFY(h.window->isWindowModified());
        QVERIFY(h.Get<QLabel>("statusLine")->text().contains(kUnsaved));
        QVERIFY(Held(h.imagePath));
        return;
    }
    // "Salva" wrote the slots into the kit they were filled from, and nothing else.
    QCOMPARE(after, answer == SaveChoice::Save
                        ? Replaced(before, Kit_Pos(kTeam, 2), QByteArray::fromHex("FF7F"))
                        : before);
    if (command == "kit 1" || command == "same team")
        QCOMPARE(h.Captions(), Stored_Kit(after, kTeam, 1));
    else if (command == "kit 2 again")
        QCOMPARE(h.Captions(), Stored_Kit(after, kTeam, 2));
    else if (command == "team 31" || command == "overview")
        QCOMPARE(h.Captions(), Stored_Kit(after, 31, 1));
    else if (command == "new" || command.startsWith("open"))
        QCOMPARE(h.Captions(), QStringList(15, QStringLiteral("0000")));
    else if (command == "kit file")
        QCOMPARE(h.Captions(), QStringList(15, QStringLiteral("1F00")));
    else if (command == "palette file")
        QCOMPARE(h.Captions(), QStringList(15, QStringLiteral("E003")));
    if (command == "open other")
        QVERIFY(Held(other.Path()));
}

// The class tab's own unsaved state: marker, status line, and the question on closing.
void UnsavedTest::classTabUnsaved() {
    Harness h;
    QVERIFY(h.Start());
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(1);
    h.Pick("cboSeqSq2", 0); // HOME Bianco, AWAY Blu
    QVERIFY(!h.window->isWindowModified());
    h.Click("optVrA"); // AWAY Verde, no HOME: not the stored pair
    QVERIFY(h.window->isWindowModified());
    h.Click("optBcH");
    QVERIFY(h.window->isWindowModified());
    auto* status = h.Get<QLabel>("statusLine");
    QVERIFY2(status->text().contains(QStringLiteral("Ireland")), qPrintable(status->text()));
    QVERIFY(status->text().contains(kUnsaved));
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(0); // the palette tab has nothing unsaved
    QVERIFY(!status->text().contains(kUnsaved));
    QVERIFY(h.window->isWindowModified());
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(1);
    h.Click("optBlA"); // back to the stored pair
    QVERIFY(!h.window->isWindowModified());
    QVERIFY(!status->text().contains(kUnsaved));
    h.Click("optVrA");

    // A 3D team choice drops nothing: it does not ask, and the choice is no longer unsaved.
    h.Pick("cboSeqSq2", 94);
    QVERIFY(h.dialogs.saveQuestions.isEmpty());
    QVERIFY(!h.window->isWindowModified());
    QVERIFY(h.Get<QRadioButton>("optVrA")->isChecked());
    h.Click("optRsH"); // Rosso HOME, Verde AWAY for team 94
    QVERIFY(h.window->isWindowModified());
    h.Click("cmdSave");
    QVERIFY(!h.window->isWindowModified());
    h.Click("optBcH");
    h.dialogs.answerSave(SaveChoice::Stay);
    QVERIFY(!h.window->close());
    QCOMPARE(h.dialogs.saveQuestions.size(), qsizetype(1));
    QVERIFY2(h.dialogs.saveQuestions[0].contains(QStringLiteral("Le classi di colore di")),
             qPrintable(h.dialogs.saveQuestions[0]));
}

void UnsavedTest::bothTabsAskedOnce_data() {
    QTest::addColumn<SaveChoice>("answer");
    QTest::newRow("Salva") << SaveChoice::Save;
    QTest::newRow("Non salvare") << SaveChoice::Discard;
}

void UnsavedTest::bothTabsAskedOnce() {
    QFETCH(SaveChoice, answer);
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", kTeam);
    h.Pick("cboShirt", 1);
    Edit_Slot1_White(h);
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(1);
    h.Pick("cboSeqSq2", 0);
    h.Click("optRsH");
    h.Click("optVrA");
    const QByteArray before = Read_All(h.imagePath);
    h.dialogs.answerSave(answer);
    QVERIFY(h.window->close());
    QCOMPARE(h.dialogs.saveQuestions.size(), qsizetype(1));
    const QString question = h.dialogs.saveQuestions[0];
    QVERIFY2(question.contains(QStringLiteral(", 2^ Divisa")) &&
                 question.contains(QStringLiteral("Le classi di colore di Ireland")),
             qPrintable(question));
    QByteArray expected = before;
    if (answer == SaveChoice::Save) {
        expected = Replaced(expected, Kit_Pos(kTeam, 2), QByteArray::fromHex("FF7F"));
        expected = Replaced(expected, Home_Pos(0), QByteArray::fromHex("1F00"));
        expected = Replaced(expected, Away_Pos(0), QByteArray::fromHex("E003"));
    }
    QCOMPARE(Read_All(h.imagePath), expected);
}

// A cancelled "Importa Maglia" leaves the import pending as its Part says, but nothing was read:
// no marker, and nothing to ask.
void UnsavedTest::cancelledImportAsksNothing() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    h.Click("cmdImp");
    QVERIFY(!h.window->isWindowModified());
    QVERIFY(h.window->close());
    QVERIFY(h.dialogs.saveQuestions.isEmpty());
}

// A kit file whose kit 1 is as stored and whose kit 2 is not: unsaved until a save ends the
// import, which says it dropped kit 2.
void UnsavedTest::otherImportedKitCounts() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", kTeam);
    const QByteArray image = Read_All(h.imagePath);
    const QString kitFile = h.dir.filePath("half.ADD");
    Write_File(kitFile, Stored_Kit(image, kTeam, 1).join(QString()).toLatin1() +
                            QByteArray("1F00").repeated(15) + "\r\n");
    h.dialogs.answer(kitFile);
    h.Click("cmdImp");
    QCOMPARE(h.Captions(), Stored_Kit(image, kTeam, 1));
    QVERIFY(h.window->isWindowModified());
    h.dialogs.answerSave(SaveChoice::Stay);
    QVERIFY(!h.window->close());
    QVERIFY2(h.dialogs.saveQuestions.value(0).contains(QStringLiteral("2^ Divisa importati")),
             qPrintable(h.dialogs.saveQuestions.value(0)));

    h.Click("cmdSalva");
    QVERIFY(!h.window->isWindowModified());
    const QString told = h.Get<QLabel>("statusOutcome")->text();
    QVERIFY2(told.contains(QStringLiteral("2^ Divisa importata non salvata")), qPrintable(told));
    QCOMPARE(Read_All(h.imagePath), image); // kit 1 was as stored
}

// The question comes only once the undo is known to run.
void UnsavedTest::undoRefusedBeforeAsking() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 1);
    Edit_Slot1_White(h);
    h.Click("cmdSalva");
    h.Pick("cboSeqSQ", 2);
    Edit_Slot1_White(h);
    const QStringList edited = h.Captions();
    QFile file(h.imagePath); // another program changes what the save wrote
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(Kit_Pos(1, 1) - 1));
    file.write("\x01\x02");
    file.close();
    h.dialogs.messages.clear();
    h.Click("cmdAnnullaSalvataggio");
    QVERIFY(h.dialogs.saveQuestions.isEmpty());
    QCOMPARE(h.dialogs.messages.size(), std::size_t(1));
    QCOMPARE(h.dialogs.messages[0].icon, QMessageBox::Critical);
    QCOMPARE(h.Captions(), edited);
    QVERIFY(h.window->isWindowModified());
}

void UnsavedTest::patchAsksOnceChosen_data() {
    QTest::addColumn<bool>("ips");
    QTest::newRow("PPF") << false;
    QTest::newRow("IPS") << true; // read by its own flow
}

// "Applica patch…" asks once a patch is chosen and checked, and only when it changes a team
// whose edits are unsaved.
void UnsavedTest::patchAsksOnceChosen() {
    QFETCH(bool, ips);
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", kTeam);
    Edit_Slot1_White(h);
    const QStringList edited = h.Captions();
    const auto patch = [&h, ips](const char* name, int team) {
        const QString path = h.dir.filePath(QString::fromLatin1(name));
        const std::int32_t slot2 = Kit_Pos(team, 1) + 2;
        return ips ? fixture::Ips_File(path, slot2, QByteArray::fromHex("1F00"))
                   : fixture::Ppf_File(path, slot2, QByteArray::fromHex("1F00"));
    };
    h.dialogs.answerCancel();
    Action(h, "actApplicaPatch")->trigger();
    QVERIFY(h.dialogs.saveQuestions.isEmpty()); // an Esc in the file dialog costs nothing

    h.dialogs.answer(patch("other.ppf", 31));
    h.dialogs.answerPreview(true); // "Applica"
    Action(h, "actApplicaPatch")->trigger();
    QVERIFY(h.dialogs.saveQuestions.isEmpty()); // another team: the edits stay
    QCOMPARE(h.Captions(), edited);
    QVERIFY(h.window->isWindowModified());

    const QByteArray before = Read_All(h.imagePath);
    h.dialogs.answer(patch("shown.ppf", kTeam));
    h.dialogs.answerPreview(true);
    h.dialogs.answerSave(SaveChoice::Stay);
    Action(h, "actApplicaPatch")->trigger();
    QCOMPARE(h.dialogs.saveQuestions.size(), qsizetype(1));
    QCOMPARE(Read_All(h.imagePath), before);
    QCOMPARE(h.Captions(), edited);

    h.dialogs.answer(h.dir.filePath("shown.ppf"));
    h.dialogs.answerPreview(true);
    h.dialogs.answerSave(SaveChoice::Discard);
    Action(h, "actApplicaPatch")->trigger();
    QCOMPARE(Read_All(h.imagePath),
             Replaced(before, Kit_Pos(kTeam, 1) + 2, QByteArray::fromHex("1F00")));
    QCOMPARE(h.Captions(), Stored_Kit(Read_All(h.imagePath), kTeam, 1));
    QVERIFY(!h.window->isWindowModified());
}

// Return on the history's list selects; no button that writes is a default.
void UnsavedTest::historyReturnWritesNothing() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 1);
    Edit_Slot1_White(h);
    h.Click("cmdSalva");
    const QByteArray saved = Read_All(h.imagePath);
    h.Click("cmdCronologia");
    auto* dialog = h.window->findChild<QDialog*>("dlgCronologia");
    QVERIFY(dialog);
    for (const char* name : {"cmdAnnullaFino", "cmdRipetiFino"}) {
        auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(name));
        QVERIFY(!button->isDefault() && !button->autoDefault());
    }
    auto* list = dialog->findChild<QListWidget*>("lstCronologia");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(Read_All(h.imagePath), saved);
    dialog->close();
}

// Ctrl+Z takes back the edits not saved first, then the saves; Ctrl+Shift+Z the other way.
void UnsavedTest::undoKeyStepsEditsThenSaves() {
    Harness h;
    QVERIFY(h.Start());
    const QByteArray before = Read_All(h.imagePath);
    h.Pick("cboSeqSQ", 1);
    const QStringList stored = h.Captions();
    Edit_Slot1_White(h);
    QCOMPARE(h.Caption(1), QStringLiteral("FF7F"));
    h.Get<QWidget>("optByte1")->setFocus();
    Press_Undo();
    QCOMPARE(h.Captions(), stored);
    QVERIFY(!h.window->isWindowModified());
    Press_Undo(true);
    QCOMPARE(h.Caption(1), QStringLiteral("FF7F"));
    QVERIFY(h.window->isWindowModified());

    h.Click("cmdSalva");
    const QByteArray saved = Read_All(h.imagePath);
    QCOMPARE(saved, Replaced(before, Kit_Pos(1, 1), QByteArray::fromHex("FF7F")));
    h.Get<QWidget>("optByte1")->setFocus();
    Press_Undo(); // nothing unsaved left: the save is taken back
    QCOMPARE(Read_All(h.imagePath), before);
    QCOMPARE(h.Captions(), stored);
    QVERIFY(h.dialogs.saveQuestions.isEmpty());
    Press_Undo(true);
    QCOMPARE(Read_All(h.imagePath), saved);
    // The corner buttons keep to saves, and leave the keys to the window's actions.
    for (const char* name : {"cmdAnnullaSalvataggio", "cmdRipetiSalvataggio"})
        QVERIFY(h.Get<QToolButton>(QString::fromLatin1(name))->shortcut().isEmpty());
}

void UnsavedTest::undoKeyTakesTypingFirst() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 1);
    Edit_Slot1_White(h);
    auto* list = h.Get<QComboBox>("cboSeqSQ");
    list->setFocus();
    list->lineEdit()->selectAll();
    QTest::keyClicks(list, QStringLiteral("zz")); // no team: nothing completes it
    QVERIFY(list->lineEdit()->isUndoAvailable());
    Press_Undo();
    QCOMPARE(list->currentText(), list->itemText(1));
    QCOMPARE(h.Caption(1), QStringLiteral("FF7F")); // the edit is still there
    Press_Undo();
    QVERIFY(h.Caption(1) != QStringLiteral("FF7F"));
    // The colour row's fields, filled by the sliders, have no typing of their own to take back.
    for (const char* field : {"txtRGB", "spnVerde"}) {
        h.Get<QWidget>("optByte1")->setFocus();
        Press_Undo(true);
        QCOMPARE(h.Caption(1), QStringLiteral("FF7F"));
        h.Get<QWidget>(QString::fromLatin1(field))->setFocus();
        Press_Undo();
        QVERIFY2(h.Caption(1) != QStringLiteral("FF7F"), field);
    }
}

// Undone, an import fill gives back the slots and the import state as they were.
void UnsavedTest::undoOfAnImportFill() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", kTeam);
    const QStringList stored = h.Captions();
    const QString kitFile = h.dir.filePath("red.ADD");
    Write_File(kitFile, QByteArray("1F00").repeated(30) + "\r\n");
    h.dialogs.answer(kitFile);
    h.Click("cmdImp");
    QCOMPARE(h.Captions(), QStringList(15, QStringLiteral("1F00")));
    h.Get<QWidget>("cmdImp")->setFocus();
    Press_Undo();
    QCOMPARE(h.Captions(), stored);
    QVERIFY(!h.window->isWindowModified());
    // No import pending: the other kit comes from the image, and nothing is asked.
    h.Pick("cboShirt", 1);
    QVERIFY(h.dialogs.saveQuestions.isEmpty());
    QCOMPARE(h.Captions(), Stored_Kit(Read_All(h.imagePath), kTeam, 2));
}

void UnsavedTest::undoOfClassClicks() {
    Harness h;
    QVERIFY(h.Start());
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(1);
    h.Pick("cboSeqSq2", 0);
    h.Click("optRsH"); // Rosso HOME: Rosso AWAY is off
    QVERIFY(!h.Get<QWidget>("optRsA")->isEnabled());
    h.Click("optVrA");
    h.Get<QWidget>("optVrA")->setFocus();
    Press_Undo();
    QVERIFY(!h.Get<QRadioButton>("optVrA")->isChecked());
    QVERIFY(h.Get<QRadioButton>("optRsH")->isChecked());
    QVERIFY(!h.Get<QWidget>("optRsA")->isEnabled()); // as the click left it, no rule run again
    Press_Undo();
    QVERIFY(!h.Get<QRadioButton>("optRsH")->isChecked());
    QVERIFY(h.Get<QWidget>("optRsA")->isEnabled());
    QVERIFY(!h.window->isWindowModified());
    Press_Undo(true);
    QVERIFY(h.Get<QRadioButton>("optRsH")->isChecked());
    QVERIFY(!h.Get<QWidget>("optRsA")->isEnabled());
    QVERIFY(h.window->isWindowModified());
}

void UnsavedTest::refillsEmptyTheEdits_data() {
    QTest::addColumn<QString>("refill");
    QTest::newRow("kit switch") << "kit";
    QTest::newRow("team choice") << "team";
    QTest::newRow("reset") << "new";
    QTest::newRow("save") << "save";
}

void UnsavedTest::refillsEmptyTheEdits() {
    QFETCH(QString, refill);
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", kTeam);
    Edit_Slot1_White(h);
    h.dialogs.answerSave(SaveChoice::Discard);
    if (refill == "kit")
        h.Pick("cboShirt", 1);
    else if (refill == "team")
        h.Pick("cboSeqSQ", kTeam);
    else if (refill == "new")
        h.Click("cmdNew");
    else
        h.Click("cmdSalva");
    auto* edits = h.window->findChild<QUndoStack*>(QStringLiteral("undoModifiche"));
    QVERIFY(edits);
    QCOMPARE(edits->count(), 0);
}

void UnsavedTest::historyListsUnsavedEdits() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 1);
    Edit_Slot1_White(h);
    h.Click("cmdSalva");
    Edit_Slot1_White(h);
    h.Click("optByte2");
    h.Click("cmdMod");
    QTest::keyClick(h.Get<QScrollBar>("HScroll2"), Qt::Key_Home);
    h.Click("cmdMod");
    h.Click("cmdCronologia");
    auto* dialog = h.window->findChild<QDialog*>("dlgCronologia");
    QVERIFY(dialog);
    auto* unsaved = dialog->findChild<QListWidget*>("lstNonSalvate");
    QVERIFY(unsaved);
    QCOMPARE(unsaved->count(), 1);
    QVERIFY2(unsaved->item(0)->text().startsWith(QStringLiteral("Modifica Colore: colore 2")),
             qPrintable(unsaved->item(0)->text()));
    QCOMPARE(dialog->findChild<QListWidget*>("lstCronologia")->count(), 1);
    dialog->close();
}

// The level boxes, the #RRGGBB field, the sliders, the channel texts and lblSomma agree for
// every level of every channel, set from any of them, also between two slider steps.
void UnsavedTest::colourRowAgreesAtEveryLevel() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    h.Click("optByte8"); // "0000"
    const char* const sliders[] = {"HScroll1", "HScroll2", "HScroll3"};
    const char* const boxes[] = {"spnRosso", "spnVerde", "spnBlu"};
    const char* const texts[] = {"Text5", "Text6", "Text7"};
    auto* sum = h.Get<QLabel>("lblSomma");
    auto* field = h.Get<QLineEdit>("txtRGB");
    const auto levels = [&] {
        const auto colour = vt::Colour15::From_Text(sum->text().toStdString());
        return colour ? QList<int>{colour->red, colour->green, colour->blue} : QList<int>{};
    };
    for (int channel = 0; channel < 3; ++channel) {
        auto* slider = h.Get<QScrollBar>(QString::fromLatin1(sliders[channel]));
        auto* box = h.Get<QSpinBox>(QString::fromLatin1(boxes[channel]));
        auto* text = h.Get<QLineEdit>(QString::fromLatin1(texts[channel]));
        // From 1 up, then 0: a slider already at 0 runs nothing and leaves its text empty.
        for (int step = 1; step <= 32; ++step) {
            const int level = step % 32;
            box->setValue(level);
            QCOMPARE(slider->value(), level * 8);
            QCOMPARE(text->text(),
                     QString::fromStdString(vt::Channel_Text(vt::Channel(channel), level * 8)));
            QCOMPARE(levels().value(channel), level);
            const int eight = vt::Level_To_8bit(level);
            QCOMPARE(field->text().mid(1 + 2 * channel, 2),
                     QStringLiteral("%1").arg(eight, 2, 16, QLatin1Char('0')).toUpper());
            // A drag between two steps: the box shows the level the channel text gives.
            slider->setValue(std::min(248, level * 8 + 4));
            QCOMPARE(box->value(), levels().value(channel));
            field->setText(QStringLiteral("#000000").replace(
                1 + 2 * channel, 2, QStringLiteral("%1").arg(eight, 2, 16, QLatin1Char('0'))));
            QMetaObject::invokeMethod(field, "editingFinished");
            QCOMPARE(slider->value(), level * 8);
            QCOMPARE(box->value(), level);
        }
        box->setValue(0);
    }
    QCOMPARE(field->text(), QStringLiteral("#000000"));
    h.Get<QSpinBox>("spnRosso")->setValue(31);
    QCOMPARE(field->text(), QStringLiteral("#FF0000")); // 8-bit, where Label1 shows 248
    QCOMPARE(h.Get<QLabel>("Label1")->palette().color(QPalette::Window), QColor(248, 0, 0));

    // Typed and stepped from the keyboard.
    auto* green = h.Get<QSpinBox>("spnVerde");
    green->setFocus();
    green->selectAll();
    QTest::keyClicks(green, QStringLiteral("17"));
    QCOMPARE(h.Get<QScrollBar>("HScroll2")->value(), 17 * 8);
    QTest::keyClick(green, Qt::Key_Up);
    QCOMPARE(h.Get<QScrollBar>("HScroll2")->value(), 18 * 8);
}

void UnsavedTest::colourFieldReadsBothForms_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("sliders");
    QTest::addColumn<QString>("shown");
    QTest::newRow("#RRGGBB") << "#FF8000" << QList<int>{248, 128, 0} << "#FF8400";
    QTest::newRow("lower case, blanks") << " #ff8000 " << QList<int>{248, 128, 0} << "#FF8400";
    // The outside rule: round(29 * 31 / 255) = 4.
    QTest::newRow("outside rule") << "#1D1D1D" << QList<int>{32, 32, 32} << "#212121";
    QTest::newRow("game digits") << "1F7C" << QList<int>{248, 0, 248} << "#FF00FF";
    QTest::newRow("top bit dropped") << "FFFF" << QList<int>{248, 248, 248} << "#FFFFFF";
    QTest::newRow("no colour: as before") << "#12" << QList<int>{0, 0, 0} << "#000000";
}

void UnsavedTest::colourFieldReadsBothForms() {
    QFETCH(QString, typed);
    QFETCH(QList<int>, sliders);
    QFETCH(QString, shown);
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    h.Click("optByte8");
    const QString caption = h.Caption(8);
    auto* field = h.Get<QLineEdit>("txtRGB");
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, typed);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(
        (QList<int>{h.Get<QScrollBar>("HScroll1")->value(), h.Get<QScrollBar>("HScroll2")->value(),
                    h.Get<QScrollBar>("HScroll3")->value()}),
        sliders);
    QCOMPARE(field->text(), shown);
    QCOMPARE(h.Caption(8), caption); // only "Modifica Colore" writes the slot
}

void UnsavedTest::pickerOpensOnTheSliders() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    h.Click("optByte1"); // white
    QTest::keyClick(h.Get<QScrollBar>("HScroll2"), Qt::Key_Home);
    h.dialogs.answerColour(QColor());
    h.Click("cmdPick");
    QCOMPARE(h.dialogs.colourRequests, std::vector<QColor>{QColor(255, 0, 255)});
}

void UnsavedTest::slotTooltipsNameZones() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    QCOMPARE(h.Get<QLabel>("lblByte11")->toolTip(),
             QStringLiteral("Colore 11: pantaloncini\n#FFFF00  ·  Rosso 31, Verde 31, Blu 0"));
    QVERIFY(h.Get<QLabel>("lblByte15")
                ->toolTip()
                .startsWith(QStringLiteral("Colore 15: davanti della maglia\n#")));
}

// Ctrl+O opens as "Apri Immagine CD" does, F1 does what "?" does while it can be clicked, and
// Ctrl+Q closes through the question.
void UnsavedTest::windowKeys() {
    Harness h;
    QVERIFY(h.Start());
    h.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    h.Pick("cboSeqSQ", kTeam);
    const auto press = [&h](const QKeySequence& keys) {
        QTest::keySequence(
            QApplication::focusWidget() ? QApplication::focusWidget() : h.window.get(), keys);
    };
    press(QKeySequence(Qt::Key_F1)); // no slot chosen: "?" is hidden
    QVERIFY(h.dialogs.messages.empty());
    h.Click("optByte3");
    press(QKeySequence(Qt::Key_F1));
    QCOMPARE(h.dialogs.messages.size(), std::size_t(1));
    QVERIFY(h.dialogs.messages[0].text.startsWith(QStringLiteral("N.B.")));

    h.dialogs.answerCancel();
    press(QKeySequence(Qt::CTRL | Qt::Key_O));
    QCOMPARE(h.dialogs.requests.size(), std::size_t(1));

    Edit_Slot1_White(h);
    h.dialogs.answerSave(SaveChoice::Stay);
    press(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QCOMPARE(h.dialogs.saveQuestions.size(), qsizetype(1));
    QVERIFY(h.window->isVisible());
    h.dialogs.answerSave(SaveChoice::Discard);
    press(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QVERIFY(!h.window->isVisible());
    for (const char* tip : {"cmdOpen", "cmdHelp"})
        QVERIFY(h.Get<QWidget>(QString::fromLatin1(tip))->toolTip().contains(QStringLiteral("(")));
}

// "Ripristina originale" from the team list's menu gives the team's original bytes back, and
// nothing else; undo takes it back.
void UnsavedTest::restoreOriginal() {
    Harness h;
    QVERIFY(h.Start());
    const QByteArray before = Read_All(h.imagePath);
    h.Pick("cboSeqSQ", kTeam);
    h.Pick("cboShirt", 1);
    Edit_Slot1_White(h);
    h.Click("cmdSalva");
    h.Pick("cboSeqSQ", 31);
    Edit_Slot1_White(h);
    h.Click("cmdSalva");
    const QByteArray otherTeam = Replaced(before, Kit_Pos(31, 1), QByteArray::fromHex("FF7F"));
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(1);
    h.Pick("cboSeqSq2", kTeam); // the same team in both lists
    h.Click("optRsH");
    h.Click("optVrA");
    h.Click("cmdSave");
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(0);
    h.Pick("cboSeqSQ", kTeam);
    Edit_Slot1_White(h); // unsaved, on the team restored: asked about
    const QByteArray saved = Read_All(h.imagePath);

    const auto restore = [&h] {
        QLineEdit* text = h.Get<QComboBox>("cboSeqSQ")->lineEdit();
        emit text->customContextMenuRequested(QPoint(2, 2));
        auto* menu = h.window->findChild<QMenu*>(QStringLiteral("mnuSquadra"));
        QVERIFY(menu);
        auto* action = menu->findChild<QAction*>(QStringLiteral("actRipristina"));
        QVERIFY(action && action->isEnabled());
        action->trigger();
        menu->close();
    };
    h.dialogs.answerSave(SaveChoice::Stay);
    restore();
    QCOMPARE(h.dialogs.saveQuestions.size(), qsizetype(1));
    QCOMPARE(Read_All(h.imagePath), saved);
    h.dialogs.answerSave(SaveChoice::Discard);
    restore();
    QCOMPARE(Read_All(h.imagePath), otherTeam);
    QCOMPARE(h.Captions(), Stored_Kit(before, kTeam, 1));
    QVERIFY(h.Get<QLabel>("statusOutcome")->text().startsWith(QStringLiteral("Ripristinato: ")));
    QCOMPARE(h.dialogs.messages.size(), std::size_t(3)); // the three saves' own, none more

    h.dialogs.messages.clear();
    restore(); // nothing left to restore
    QCOMPARE(h.dialogs.messages.size(), std::size_t(1));
    QVERIFY(h.dialogs.messages[0].text.startsWith(QStringLiteral("Nulla da ripristinare")));
    h.Click("cmdAnnullaSalvataggio"); // one save, taken back whole
    QCOMPARE(Read_All(h.imagePath), saved);

    // The overview's team menu restores the team under the pointer.
    Action(h, "actPanoramica")->trigger();
    auto* overview = h.window->findChild<QWidget*>(QStringLiteral("frmPanoramica"));
    QVERIFY(overview && QTest::qWaitForWindowExposed(overview));
    auto* grid = overview->findChild<QListView*>(QStringLiteral("lstSquadre"));
    const QModelIndex index = grid->model()->index(31, 0);
    grid->scrollTo(index);
    emit grid->customContextMenuRequested(grid->visualRect(index).center());
    auto* menu = overview->findChild<QMenu*>(QStringLiteral("mnuSquadraPanoramica"));
    QVERIFY(menu && !menu->actions().isEmpty());
    menu->actions().constFirst()->trigger();
    menu->close();
    QCOMPARE(Read_All(h.imagePath),
             Replaced(saved, Kit_Pos(31, 1), before.mid(Kit_Pos(31, 1) - 1, 2)));
}

QTEST_MAIN(UnsavedTest)
#include "tst_unsaved.moc"
