// Patches and palette files from the window's corner menu, driven through the real window.

#include "compare_fixture.h"
#include "patchfiles.h"

#include <artlabel.h>

#include <colourvalue.h>
#include <journal.h>
#include <language.h>
#include <palettefile.h>
#include <ppf.h>
#include <sample.h>
#include <sector.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>

#include <sys/stat.h>

using namespace fixture;

namespace {

Settings_Sandbox* sandbox = nullptr;

const QString kUnsaved = QStringLiteral("Modifiche non salvate");

void Trigger(const Harness& h, const char* action) {
    auto* found = h.window->findChild<QAction*>(QString::fromLatin1(action));
    if (!found)
        qFatal("no action %s", action);
    found->trigger();
}

void Write_File(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// Slot `slot` of the kit shown takes some red, through the sliders and "Modifica Colore", and
// the kit is saved.
void Save_Edit(Harness& h, int team, int slot) {
    h.Pick(QStringLiteral("cboSeqSQ"), team);
    h.Click(QStringLiteral("optByte%1").arg(slot));
    auto* red = h.Get<QScrollBar>(QStringLiteral("HScroll1"));
    red->setValue(red->value() == 0 ? 96 : 0);
    h.Click(QStringLiteral("cmdMod"));
    h.Click(QStringLiteral("cmdSalva"));
}

// A team of the 2D list as the independent table spells it.
QString Team_Name_2D(int team2d) {
    for (const auto& row : kTeamRows)
        if (row.index2d == team2d)
            return QString::fromLatin1(row.text);
    return QString();
}

bool Undo_Enabled(const Harness& h) {
    return h.Get<QToolButton>(QStringLiteral("cmdAnnullaSalvataggio"))->isEnabled();
}

QString Status_Text(const Harness& h) {
    return h.Get<QLabel>(QStringLiteral("statusLine"))->text();
}

QString Last_Message(const Harness& h) {
    return h.dialogs.messages.empty() ? QString() : h.dialogs.messages.back().text;
}

} // namespace

class ShareTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { sandbox = new Settings_Sandbox; }
    void cleanupTestCase() { delete sandbox; }
    void init() { sandbox->Clear(); }

    void exportedPatchGivesTheSavedImage_data();
    void exportedPatchGivesTheSavedImage();
    void exportAsksForDescriptionAndUndoData();
    void nothingSavedNoPatch();
    void exportReplacesOnlyRegularFiles_data();
    void exportReplacesOnlyRegularFiles();
    void refusedPatches_data();
    void refusedPatches();
    void damagedSectors_data();
    void damagedSectors();
    void paletteRoundTrip_data();
    void paletteRoundTrip();
    void paletteImportDropsThePreview();
    void paletteDialogsNameEveryFormat();
    void refusedPalettes_data();
    void refusedPalettes();
    void preparedForEmulator();
    void severalPatchesAreOneSave_data();
    void severalPatchesAreOneSave();
    void conflictingPatchesWriteNothing();
    void patchForAnotherImageAmongSeveral_data();
    void patchForAnotherImageAmongSeveral();
    void fileThatIsNoPatchAmongSeveral();
};

void ShareTest::exportedPatchGivesTheSavedImage_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("exportQuestions"); // description and undo data: PPF's alone
    QTest::newRow("ppf") << QStringLiteral("saves.ppf") << 1;
    QTest::newRow("xdelta") << QStringLiteral("saves.xdelta") << 0;
    QTest::newRow("bps") << QStringLiteral("saves.bps") << 0;
    QTest::newRow("ips") << QStringLiteral("saves.ips") << 0;
}

void ShareTest::exportedPatchGivesTheSavedImage() {
    QFETCH(QString, name);
    QFETCH(int, exportQuestions);
    Harness h;
    QVERIFY(h.Start());
    const QByteArray untouched = Read_All(h.imagePath);
    Save_Edit(h, 0, 8);
    Save_Edit(h, 40, 3);
    const QByteArray saved = Read_All(h.imagePath);
    QVERIFY(saved != untouched);

    const QString patchPath = h.dir.filePath(name);
    h.dialogs.answer(patchPath);
    Trigger(h, "actEsportaPatch");
    QCOMPARE(h.dialogs.saveRequests.size(), 1u);
    QCOMPARE(h.dialogs.saveRequests[0].filters.size(), 4);
    QCOMPARE(h.dialogs.saveRequests[0].filters.first(), QStringLiteral("Patch PPF (*.ppf)"));
    QVERIFY(h.dialogs.saveRequests[0].filters.join(' ').contains(QStringLiteral("*.xdelta")));
    QCOMPARE(h.dialogs.patchExportQuestions, exportQuestions);
    const QString told = h.Get<QLabel>(QStringLiteral("statusOutcome"))->text();
    QVERIFY2(told.startsWith(QStringLiteral("Patch esportata: ") + name), qPrintable(told));
    // The next patch dialog starts where this one ended.
    h.dialogs.answerCancel();
    Trigger(h, "actApplicaPatch");
    QCOMPARE(h.dialogs.requests.back().folder, QFileInfo(patchPath).absolutePath());

    // Another window on an untouched image takes the patch: then the saved image, byte for byte.
    Harness other;
    QCOMPARE(Read_All(other.imagePath), untouched);
    QVERIFY(other.Start());
    // Every format is previewed before anything is written.
    other.dialogs.answer(patchPath);
    other.dialogs.answerPreview(true); // "Applica"
    bool untouchedWhileShown = false;
    other.dialogs.duringPreview = [&] {
        untouchedWhileShown = Read_All(other.imagePath) == untouched;
    };
    Trigger(other, "actApplicaPatch");
    {
        QVERIFY(other.dialogs.questions.empty());
        QCOMPARE(other.dialogs.previews.size(), 1u);
        QVERIFY(untouchedWhileShown); // nothing is written before "Applica"
        const vt::ui::PatchPreviewShown& preview = other.dialogs.previews[0];
        QVERIFY(preview.heading.contains(name));
        QCOMPARE(preview.teams, (QStringList{Team_Name_2D(0), Team_Name_2D(40)}));
        QVERIFY2(preview.words[0] == QStringLiteral("1^ Divisa: colori cambiati 8") &&
                     preview.words[1] == QStringLiteral("1^ Divisa: colori cambiati 3"),
                 qPrintable(preview.words.join(QStringLiteral(" | "))));
        QCOMPARE(preview.state, QString());
    }
    QCOMPARE(Read_All(other.imagePath), saved);
    QVERIFY2(Last_Message(other).startsWith(QStringLiteral("Patch applicata: ") + name),
             qPrintable(Last_Message(other)));
    // The tabs show what the patch wrote.
    other.Pick(QStringLiteral("cboSeqSQ"), 0);
    h.Pick(QStringLiteral("cboSeqSQ"), 0);
    QCOMPARE(other.Captions(), h.Captions());

    // One save, which "Annulla salvataggio" takes back.
    QVERIFY(Undo_Enabled(other));
    other.Click(QStringLiteral("cmdAnnullaSalvataggio"));
    QCOMPARE(Read_All(other.imagePath), untouched);
    QCOMPARE(other.Captions().at(7), QStringLiteral("0000"));
}

// "Prepara per emulatore…": the sidecar beside the image after the question, the image back to
// its original as one save, and "Applica patch…" with the sidecar bringing the edits back.
void ShareTest::preparedForEmulator() {
    Harness h;
    QVERIFY(h.Start());
    const QByteArray untouched = Read_All(h.imagePath);
    Trigger(h, "actPreparaEmulatore"); // nothing saved: nothing to prepare, nothing asked
    QVERIFY(h.dialogs.questions.empty());
    QVERIFY2(Last_Message(h).contains(QStringLiteral("nulla da preparare")),
             qPrintable(Last_Message(h)));

    h.Pick(QStringLiteral("cboSeqSQ"), 0);
    const QStringList shownBefore = h.Captions();
    Save_Edit(h, 0, 8);
    const QByteArray saved = Read_All(h.imagePath);
    const QString sidecar = QFileInfo(h.imagePath).absolutePath() + QLatin1Char('/') +
                            QFileInfo(h.imagePath).completeBaseName() + QStringLiteral(".ppf");
    h.dialogs.answerButton(1); // Annulla
    Trigger(h, "actPreparaEmulatore");
    QCOMPARE(h.dialogs.questions.size(), 1u);
    QVERIFY(h.dialogs.questions[0].message.text.contains(QDir::toNativeSeparators(sidecar)));
    QVERIFY(!QFile::exists(sidecar));
    QCOMPARE(Read_All(h.imagePath), saved);

    h.dialogs.answerButton(0); // Prepara
    Trigger(h, "actPreparaEmulatore");
    QVERIFY2(Last_Message(h).startsWith(QStringLiteral("Patch scritta: ")),
             qPrintable(Last_Message(h)));
    QCOMPARE(Read_All(h.imagePath), untouched);
    QCOMPARE(h.Captions(), shownBefore); // the window shows the original again

    h.dialogs.answer(sidecar);
    h.dialogs.answerPreview(true); // Applica
    Trigger(h, "actApplicaPatch");
    QCOMPARE(Read_All(h.imagePath), saved);

    // Once more: the sidecar there is replaced only when the user says so.
    const QByteArray patch = Read_All(sidecar);
    h.dialogs.answerButton(0);
    h.dialogs.answerButton(1); // do not replace
    Trigger(h, "actPreparaEmulatore");
    QCOMPARE(h.dialogs.questions.back().buttons,
             QStringList({QStringLiteral("Sostituisci"), QStringLiteral("&Annulla")}));
    QCOMPARE(Read_All(h.imagePath), saved);
    QCOMPARE(Read_All(sidecar), patch);
}

void ShareTest::exportAsksForDescriptionAndUndoData() {
    Harness h;
    QVERIFY(h.Start());
    Save_Edit(h, 0, 8);
    const QString patchPath = h.dir.filePath(QStringLiteral("plain.ppf"));
    h.dialogs.answer(patchPath);
    h.dialogs.answerPatchExport({QStringLiteral("Mie maglie"), false});
    Trigger(h, "actEsportaPatch");
    const auto patch = vt::Read_Ppf(patchPath.toStdString());
    QVERIFY2(patch.ok(), patch.error().c_str());
    QCOMPARE(QString::fromStdString(patch->description), QStringLiteral("Mie maglie"));
    QVERIFY(!patch->hasUndo);

    // A name that says no format writes nothing.
    const QString odd = h.dir.filePath(QStringLiteral("saves.txt"));
    h.dialogs.answer(odd);
    Trigger(h, "actEsportaPatch");
    QVERIFY(!QFileInfo::exists(odd));
    QVERIFY2(Last_Message(h).contains(QStringLiteral(".xdelta")), qPrintable(Last_Message(h)));
}

void ShareTest::nothingSavedNoPatch() {
    Harness h;
    QVERIFY(h.Start());
    Trigger(h, "actEsportaPatch");
    QVERIFY(h.dialogs.saveRequests.empty());
    QVERIFY2(Last_Message(h).contains(QStringLiteral("non ha modifiche salvate")),
             qPrintable(Last_Message(h)));
    // A save and its undo leave nothing to export either.
    Save_Edit(h, 0, 8);
    h.Click(QStringLiteral("cmdAnnullaSalvataggio"));
    Trigger(h, "actEsportaPatch");
    QVERIFY(h.dialogs.saveRequests.empty());
    QVERIFY(Last_Message(h).contains(QStringLiteral("non ha modifiche salvate")));
}

void ShareTest::exportReplacesOnlyRegularFiles_data() {
    QTest::addColumn<QString>("target"); // "image", "journal", or a name in the folder
    QTest::addColumn<QString>("told");
    QTest::newRow("the image") << "image"
                               << "prendere il posto dell'immagine CD aperta";
    QTest::newRow("its journal") << "journal"
                                 << "prendere il posto del registro dei salvataggi";
    QTest::newRow("a FIFO") << "fifo"
                            << "è una FIFO: nulla è stato scritto";
}

void ShareTest::exportReplacesOnlyRegularFiles() {
    QFETCH(QString, target);
    QFETCH(QString, told);
    Harness h;
    QVERIFY(h.Start());
    Save_Edit(h, 0, 8);
    const QString journal =
        QString::fromStdString(vt::Journal_Path(QFile::encodeName(h.imagePath).toStdString()));
    QString path = h.dir.filePath(target);
    if (target == QStringLiteral("image"))
        path = h.imagePath;
    else if (target == QStringLiteral("journal"))
        path = journal;
    else
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const QByteArray image = Read_All(h.imagePath), kept = Read_All(journal);
    h.dialogs.answer(path);
    Trigger(h, "actEsportaPatch");
    QVERIFY2(Last_Message(h).contains(told), qPrintable(Last_Message(h)));
    QCOMPARE(Read_All(h.imagePath), image);
    QCOMPARE(Read_All(journal), kept);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QVERIFY(target != QStringLiteral("fifo") || S_ISFIFO(info.st_mode));
}

void ShareTest::refusedPatches_data() {
    QTest::addColumn<QByteArray>("patch"); // empty: no such file
    QTest::addColumn<int>("answer");       // to the question about another image; -1 none asked
    QTest::addColumn<QString>("told");
    QTest::addColumn<bool>("written");

    const auto record = [](vt::Patch p) {
        p.records.push_back({100, {1, 2, 3}, {}});
        return p;
    };
    vt::Patch otherImage;
    otherImage.blockCheck = vt::Bytes(vt::kPpfBlockCheckBytes, 0x77); // the image has zeros
    otherImage = record(otherImage);
    const QByteArray whole = Encoded(otherImage);

    QTest::newRow("another image, not forced")
        << whole << 0 << "non è per questa immagine CD" << false;
    QTest::newRow("another image, question closed") << whole << -1 << QString() << false;
    QTest::newRow("another image, forced") << whole << 1 << "Patch applicata" << true;
    QTest::newRow("truncated") << whole.left(whole.size() - 2) << -1
                               << "non è una patch PPF.\nPatch troncata" << false;
    QTest::newRow("no patch at all")
        << QByteArray("PPF40 something else entirely") << -1 << "non è una patch PPF" << false;
    vt::Patch past;
    past.records.push_back({quint64(kImageBytes) - 1, {1, 2}, {}});
    QTest::newRow("past the image's end") << Encoded(past) << -1 << "esce dall'immagine" << false;
    QTest::newRow("cannot be read") << QByteArray() << -1 << "non si può leggere" << false;
}

void ShareTest::refusedPatches() {
    QFETCH(QByteArray, patch);
    QFETCH(int, answer);
    QFETCH(QString, told);
    QFETCH(bool, written);
    Harness h;
    QVERIFY(h.Start());
    const QString path = h.dir.filePath(QStringLiteral("p.ppf"));
    if (!patch.isEmpty())
        Write_File(path, patch);
    const QByteArray before = Read_All(h.imagePath);
    h.dialogs.answer(path);
    if (answer >= 0)
        h.dialogs.answerPreview(answer == 1);
    Trigger(h, "actApplicaPatch");
    if (answer != -1 || told.isEmpty())
        for (const auto& preview : h.dialogs.previews)
            QCOMPARE(preview.state, QStringLiteral("per un'altra immagine"));
    // Esc, or closing a question, gives the answer that writes nothing.
    for (const auto& question : h.dialogs.questions)
        QCOMPARE(question.buttons.value(question.escape), QStringLiteral("Non applicare"));

    QCOMPARE(Read_All(h.imagePath) != before, written);
    QCOMPARE(Undo_Enabled(h), written);
    if (!written && !told.isEmpty()) {
        const QString text =
            !h.dialogs.previews.empty() ? h.dialogs.previews[0].heading : Last_Message(h);
        QVERIFY2(text.contains(told), qPrintable(text));
        if (h.dialogs.previews.empty())
            QVERIFY2(text.endsWith(QStringLiteral("Nulla è stato scritto nell'immagine CD.")),
                     qPrintable(text));
    }
    if (written)
        QVERIFY2(Last_Message(h).startsWith(told), qPrintable(Last_Message(h)));
    if (answer == 0 || answer == -1)
        QVERIFY(!Last_Message(h).startsWith(QStringLiteral("Patch applicata")));
}

void ShareTest::damagedSectors_data() {
    QTest::addColumn<int>("answer"); // "Ricalcola", "Scrivi come nella patch", "Non applicare"
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("damaged");
    QTest::newRow("kept valid") << 0 << true << false;
    QTest::newRow("written as given") << 1 << true << true;
    QTest::newRow("not applied") << 2 << false << false;
}

void ShareTest::damagedSectors() {
    QFETCH(int, answer);
    QFETCH(bool, written);
    QFETCH(bool, damaged);
    Harness h;
    h.imagePath = h.dir.filePath(QStringLiteral("sample.bin"));
    QVERIFY(vt::Make_Sample_Image(QFile::encodeName(h.imagePath).toStdString()).ok);
    QVERIFY(h.Start());
    const QByteArray before = Read_All(h.imagePath);

    // User data of sector 1134 without its check bytes.
    vt::Patch patch;
    patch.description = "Maglie nuove";
    patch.fileIdDiz = "Per chi gioca\r\ncon le maglie\x1b[2J";
    patch.records.push_back({1134 * vt::kSectorSize + 100, {1, 2, 3}, {}});
    const QString path = h.dir.filePath(QStringLiteral("d.ppf"));
    Write_File(path, Encoded(patch));
    h.dialogs.answer(path);
    h.dialogs.answerPreview(true); // "Applica"
    h.dialogs.answerButton(answer);
    Trigger(h, "actApplicaPatch");

    QCOMPARE(h.dialogs.previews.size(), 1u);
    QCOMPARE(h.dialogs.questions.size(), 1u);
    // Esc, or closing a question, gives the answer that writes nothing.
    for (const auto& question : h.dialogs.questions)
        QCOMPARE(question.buttons.value(question.escape), QStringLiteral("Non applicare"));
    const QString confirm = h.dialogs.previews[0].heading;
    QVERIFY2(confirm.contains(QStringLiteral("Descrizione: Maglie nuove\nFILE_ID.DIZ:\n"
                                             "Per chi gioca\ncon le maglie?[2J")),
             qPrintable(confirm));
    QVERIFY(h.dialogs.questions[0].message.text.contains(QStringLiteral("Settori: 1134.")));
    QCOMPARE(Read_All(h.imagePath) != before, written);
    QCOMPARE(Undo_Enabled(h), written);
    // The window holds the image: its sector is judged from the file's bytes.
    const QByteArray sector = Read_All(h.imagePath).mid(1134 * vt::kSectorSize, vt::kSectorSize);
    QCOMPARE(sector.size(), qsizetype(vt::kSectorSize));
    QCOMPARE(
        vt::Check_Sector(vt::ConstSectorBytes(reinterpret_cast<const std::uint8_t*>(sector.data()),
                                              vt::kSectorSize))
            .valid,
        !damaged);
    if (written) {
        QCOMPARE(Read_All(h.imagePath).at(1134 * vt::kSectorSize + 100), char(1));
        QVERIFY(Last_Message(h).contains(QStringLiteral("Descrizione: Maglie nuove")));
        QCOMPARE(Last_Message(h).contains(QStringLiteral("danneggiati ora (EDC/ECC): 1134.")),
                 damaged);
        QCOMPARE(Last_Message(h).contains(QStringLiteral("ricalcolati nel settore 1134.")),
                 !damaged);
        QVERIFY(!Last_Message(h).contains(QStringLiteral("\"Annulla salvataggio\"")));
        // The check bytes recomputed belong to the same save: one undo gives the image back.
        h.Click(QStringLiteral("cmdAnnullaSalvataggio"));
        QCOMPARE(Read_All(h.imagePath), before);
    }
}

void ShareTest::paletteRoundTrip_data() {
    QTest::addColumn<QString>("extension");
    for (const char* extension : {"gpl", "pal", "act"})
        QTest::newRow(extension) << QString::fromLatin1(extension);
}

void ShareTest::paletteRoundTrip() {
    QFETCH(QString, extension);
    Harness h;
    // Kit 2 of team 3 with top bits where team 0's kit 1 has none, and none where it has some.
    const char* const target[15] = {"0000", "FF7F", "0080", "1F80", "0000", "E083", "007C", "FFFF",
                                    "E07F", "1F7C", "FF83", "12B4", "4321", "AB4D", "0182"};
    {
        QFile file(h.imagePath);
        QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(Kit_Pos(3, 2) - 1));
        for (const char* caption : target)
            file.write(Hex(caption));
    }
    QVERIFY(h.Start());
    h.Pick(QStringLiteral("cboSeqSQ"), 0);
    const QString path = h.dir.filePath(QStringLiteral("kit.") + extension);
    h.dialogs.answer(path);
    Trigger(h, "actEsportaTavolozza");
    QCOMPARE(h.dialogs.saveRequests.size(), 1u);
    QCOMPARE(h.dialogs.saveRequests[0].fileName, QStringLiteral("PS_IRELAND_1.gpl"));
    QCOMPARE(h.dialogs.saveRequests[0].filters.size(), 3);
    const QString told = h.Get<QLabel>(QStringLiteral("statusOutcome"))->text();
    QVERIFY2(told.startsWith(QStringLiteral("Tavolozza esportata: ")), qPrintable(told));
    QCOMPARE(vt::Palette_Format_Of(QFile::encodeName(path).toStdString()).has_value(), true);

    h.Pick(QStringLiteral("cboSeqSQ"), 3);
    h.Pick(QStringLiteral("cboShirt"), 1);
    const QByteArray before = Read_All(h.imagePath);
    const auto messages = h.dialogs.messages.size();
    h.dialogs.answer(path);
    Trigger(h, "actImportaTavolozza");
    QCOMPARE(h.dialogs.messages.size(),
             messages); // an edit, as "Modifica Colore" makes, tells nothing

    QStringList expected;
    for (int i = 0; i < 15; ++i) {
        const auto source = vt::Colour15::From_Text(kTeam0Kit1[i]);
        const auto kept = vt::Colour15::From_Text(target[i]);
        expected << QString::fromStdString(
            vt::Colour15::From_Levels(source->red, source->green, source->blue, kept->topBit)
                .text());
    }
    QCOMPARE(h.Captions(), expected);
    QVERIFY(h.Captions() != QStringList(std::begin(target), std::end(target)));
    QCOMPARE(Read_All(h.imagePath), before);
    QVERIFY2(Status_Text(h).contains(kUnsaved), qPrintable(Status_Text(h)));
    QVERIFY(h.window->isWindowModified());

    h.Click(QStringLiteral("cmdSalva"));
    QVERIFY(!Status_Text(h).contains(kUnsaved));
    QByteArray stored;
    for (const QString& caption : expected)
        stored += QByteArray::fromHex(caption.toLatin1());
    QCOMPARE(Read_All(h.imagePath).mid(Kit_Pos(3, 2) - 1, 30), stored);
    QCOMPARE(Read_All(h.imagePath).mid(Kit_Pos(3, 1) - 1, 30), before.mid(Kit_Pos(3, 1) - 1, 30));
}

void ShareTest::paletteImportDropsThePreview() {
    // The sliders away from slot 1's colour show theirs on the kit, dashed; a palette import
    // changes the slot, and the sliders follow it, so that no preview of the old colour stays.
    Harness h;
    QVERIFY(h.Start());
    h.Pick(QStringLiteral("cboSeqSQ"), 0);
    const QString path = h.dir.filePath(QStringLiteral("kit.gpl"));
    h.dialogs.answer(path);
    Trigger(h, "actEsportaTavolozza");
    h.Pick(QStringLiteral("cboSeqSQ"), 3);
    h.Click(QStringLiteral("optByte1"));
    QVERIFY(h.Caption(1) != QString::fromLatin1(kTeam0Kit1[0]));
    QTest::keyClick(h.Get<QScrollBar>(QStringLiteral("HScroll1")), Qt::Key_Home);
    auto* kit = h.Get<vt::ui::ArtLabel>(QStringLiteral("imgKit"));
    QVERIFY(kit->showsPreview());
    h.dialogs.answer(path);
    Trigger(h, "actImportaTavolozza");
    QCOMPARE(h.Caption(1), QString::fromLatin1(kTeam0Kit1[0]));
    QVERIFY(!kit->showsPreview());
    QCOMPARE(h.Get<QLabel>(QStringLiteral("lblSomma"))->text(), h.Caption(1));
    QVERIFY(h.Get<QRadioButton>(QStringLiteral("optByte1"))->isChecked());
}

void ShareTest::paletteDialogsNameEveryFormat() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick(QStringLiteral("cboSeqSQ"), 5);
    h.dialogs.answerCancel();
    Trigger(h, "actImportaTavolozza");
    QCOMPARE(h.dialogs.requests.back().filters,
             QStringList({QStringLiteral("Tavolozze (*.gpl *.pal *.act)"),
                          QStringLiteral("Tavolozza GIMP (*.gpl)"),
                          QStringLiteral("Tavolozza JASC (*.pal)"),
                          QStringLiteral("Tabella colori Adobe (*.act)")}));

    h.dialogs.answer(h.dir.filePath(QStringLiteral("kit.txt")));
    Trigger(h, "actEsportaTavolozza");
    QCOMPARE(Last_Message(h),
             QStringLiteral("Il nome \"kit.txt\" non finisce con .gpl, .pal o .act, "
                            "che dicono il formato della tavolozza: nessun file è "
                            "stato creato."));
    QVERIFY(!QFileInfo::exists(h.dir.filePath(QStringLiteral("kit.txt"))));

    h.dialogs.answer(h.dir.filePath(QStringLiteral("kit.txt")));
    Trigger(h, "actImportaTavolozza");
    QVERIFY2(Last_Message(h).contains(QStringLiteral("\nSi leggono i file .gpl, .pal e .act.\n")),
             qPrintable(Last_Message(h)));

    // The lists are joined as the window's language joins them.
    const auto translators = vt::ui::Install_Translations(QStringLiteral("en"));
    QVERIFY(!translators.empty());
    Harness english;
    QVERIFY(english.Start());
    english.Pick(QStringLiteral("cboSeqSQ"), 5);
    english.dialogs.answer(english.dir.filePath(QStringLiteral("kit.txt")));
    Trigger(english, "actImportaTavolozza");
    QCOMPARE(english.dialogs.requests.back().filters.mid(0, 2),
             QStringList({QStringLiteral("Palettes (*.gpl *.pal *.act)"),
                          QStringLiteral("GIMP palette (*.gpl)")}));
    QVERIFY2(
        Last_Message(english).contains(QStringLiteral("is not a GIMP, JASC or Adobe palette.")),
        qPrintable(Last_Message(english)));
    QVERIFY2(
        Last_Message(english).contains(QStringLiteral("The files read are .gpl, .pal and .act.")),
        qPrintable(Last_Message(english)));
}

void ShareTest::refusedPalettes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // empty: no such file
    QTest::addColumn<QString>("told");

    QByteArray fourteen = "GIMP Palette\nName: x\nColumns: 15\n#\n";
    for (int i = 0; i < 14; ++i)
        fourteen += "255 0 0\tColore\n";
    const QString notAPalette = QStringLiteral("non è una tavolozza GIMP, JASC o Adobe");
    // A palette of another size is told as that alone.
    QTest::newRow("fourteen colours")
        << "k.gpl" << fourteen << "\nLa tavolozza ha 14 colori invece di 15.\n";
    QTest::newRow("two colours") << "k.gpl" << QByteArray("GIMP Palette\n255 0 0\n0 0 255\n")
                                 << "\nLa tavolozza ha 2 colori invece di 15.\n";
    QTest::newRow("not a palette")
        << "k.pal" << QByteArray("hello\r\n") << "\nNon è una tavolozza JASC: la prima riga non è";
    QByteArray counted(772, 0);
    counted[769] = 16;
    QTest::newRow("colour table of sixteen")
        << "k.act" << counted << "\nLa tavolozza ha 16 colori invece di 15.\n";
    QTest::newRow("other extension") << "k.txt" << QByteArray("JASC-PAL\r\n") << notAPalette;
    QTest::newRow("cannot be read") << "gone.gpl" << QByteArray() << "non si può leggere";
    QTest::newRow("too large") << "big.act" << QByteArray(2 << 20, 0) << notAPalette;
}

void ShareTest::refusedPalettes() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, told);
    Harness h;
    QVERIFY(h.Start());
    h.Pick(QStringLiteral("cboSeqSQ"), 5);
    const QStringList shown = h.Captions();
    const QString path = h.dir.filePath(name);
    if (!content.isEmpty())
        Write_File(path, content);
    h.dialogs.answer(path);
    Trigger(h, "actImportaTavolozza");
    QVERIFY2(Last_Message(h).contains(told), qPrintable(Last_Message(h)));
    if (!told.contains(QStringLiteral("GIMP, JASC o Adobe")) && told != "non si può leggere")
        QVERIFY2(Last_Message(h).count(QLatin1Char('\n')) == 2, qPrintable(Last_Message(h)));
    QVERIFY(Last_Message(h).endsWith(QStringLiteral("Nessun colore è stato cambiato.")));
    QCOMPARE(h.dialogs.messages.back().icon, QMessageBox::Critical);
    QCOMPARE(h.Captions(), shown);
    QVERIFY(!Status_Text(h).contains(kUnsaved));

    // Without a team shown neither command asks for a file.
    h.Click(QStringLiteral("cmdNew"));
    const auto requests = h.dialogs.requests.size();
    Trigger(h, "actImportaTavolozza");
    Trigger(h, "actEsportaTavolozza");
    QCOMPARE(h.dialogs.requests.size(), requests);
    QVERIFY(Last_Message(h).startsWith(QStringLiteral("Nessuna squadra selezionata")));
}

void ShareTest::severalPatchesAreOneSave_data() {
    QTest::addColumn<int>("shown"); // the team shown, with an unsaved edit
    QTest::addColumn<bool>("asked");
    QTest::newRow("a team the patches leave alone") << 0 << false;
    QTest::newRow("a team they change") << kItaly << true;
}

// Kits of two teams from a PPF and an IPS patch, and a third patch already there: one preview
// with both teams and each patch's state, then one save with the check bytes of the shared valid
// sector made for the merged data, which one undo takes back.
void ShareTest::severalPatchesAreOneSave() {
    QFETCH(int, shown);
    QFETCH(bool, asked);
    Harness h;
    Make_Sector_Valid(h.imagePath, Italy_Sector());
    QVERIFY(h.Start());
    const QByteArray before = Read_All(h.imagePath);
    const QStringList patches{
        Ppf_File(h.dir.filePath(QStringLiteral("italia.ppf")), Kit_Pos(kItaly, 1), Hex("1F00")),
        Ips_File(h.dir.filePath(QStringLiteral("cechia.ips")), Kit_Pos(kCzech, 1) + 2, Hex("E003")),
        Ppf_File(h.dir.filePath(QStringLiteral("vecchia.ppf")), Kit_Pos(kItaly, 2),
                 Slot_Bytes(kItaly, 2, 1))};
    h.Pick(QStringLiteral("cboSeqSQ"), shown);
    h.Click(QStringLiteral("optByte3"));
    auto* red = h.Get<QScrollBar>(QStringLiteral("HScroll1"));
    red->setValue(red->value() == 0 ? 96 : 0);
    h.Click(QStringLiteral("cmdMod"));
    const QStringList edited = h.Captions();
    QVERIFY(h.window->isWindowModified());

    h.dialogs.answerFiles(patches);
    h.dialogs.answerPreview(true);
    h.dialogs.answerSave(vt::ui::SaveChoice::Discard);
    bool untouchedWhileShown = false;
    h.dialogs.duringPreview = [&] { untouchedWhileShown = Read_All(h.imagePath) == before; };
    Trigger(h, "actApplicaPatch");

    QCOMPARE(h.dialogs.previews.size(), 1u);
    QVERIFY(untouchedWhileShown);
    const vt::ui::PatchPreviewShown& preview = h.dialogs.previews[0];
    QVERIFY2(preview.heading.startsWith(QStringLiteral(
                 "Che cosa cambiano insieme le patch \"italia.ppf\", \"cechia.ips\", "
                 "\"vecchia.ppf\" nell'immagine CD:")),
             qPrintable(preview.heading));
    QVERIFY2(preview.heading.contains(
                 QStringLiteral("si ricalcolano per i dati uniti: %1.").arg(Italy_Sector())),
             qPrintable(preview.heading));
    QCOMPARE(preview.states, QStringList{QStringLiteral("vecchia.ppf: già applicata")});
    QCOMPARE(preview.teams, (QStringList{Team_Name_2D(kItaly), Team_Name_2D(kCzech)}));
    QCOMPARE(preview.words, (QStringList{QStringLiteral("1^ Divisa: colori cambiati 1"),
                                         QStringLiteral("1^ Divisa: colori cambiati 2")}));
    QVERIFY(preview.conflicts.isEmpty() && preview.canApply);

    QCOMPARE(h.dialogs.saveQuestions.size(), asked ? 1 : 0);
    const QByteArray after = Read_All(h.imagePath);
    QCOMPARE(after.mid(Kit_Pos(kItaly, 1) - 1, 2), Hex("1F00"));
    QCOMPARE(after.mid(Kit_Pos(kCzech, 1) + 1, 2), Hex("E003"));
    const QByteArray sector =
        after.mid(Italy_Sector() * qint64(vt::kSectorSize), qint64(vt::kSectorSize));
    QVERIFY(
        vt::Check_Sector(vt::ConstSectorBytes(reinterpret_cast<const std::uint8_t*>(sector.data()),
                                              vt::kSectorSize))
            .valid);
    QVERIFY2(Last_Message(h).startsWith(
                 QStringLiteral("Patch applicate: italia.ppf, cechia.ips, vecchia.ppf\n\n"
                                "Byte di controllo ricalcolati nel settore %1.")
                     .arg(Italy_Sector())),
             qPrintable(Last_Message(h)));
    QCOMPARE(h.dialogs.messages.back().icon, QMessageBox::Information);
    QCOMPARE(h.Get<QLabel>(QStringLiteral("statusOutcome"))->text(),
             QStringLiteral("Patch applicate: italia.ppf, cechia.ips, vecchia.ppf"));
    // The team shown with its edit keeps it unless the patches wrote it; then it shows theirs.
    if (asked)
        QCOMPARE(h.Caption(1), QStringLiteral("1F00"));
    else
        QCOMPARE(h.Captions(), edited);

    h.Click(QStringLiteral("cmdAnnullaSalvataggio"));
    QCOMPARE(Read_All(h.imagePath), before);
    QVERIFY(!Undo_Enabled(h)); // it was one save
}

void ShareTest::conflictingPatchesWriteNothing() {
    Harness h;
    QVERIFY(h.Start());
    const QByteArray before = Read_All(h.imagePath);
    h.Pick(QStringLiteral("cboSeqSQ"), kItaly);
    const QString red =
        Ppf_File(h.dir.filePath(QStringLiteral("rosso.ppf")), Kit_Pos(kItaly, 1), Hex("1F00"));
    // Blue for the same slot, and a colour of Czech's that no other patch sets.
    vt::Patch blue;
    blue.records.push_back({quint64(Kit_Pos(kItaly, 1) - 1), {0x00, 0x7C}, {}});
    blue.records.push_back({quint64(Kit_Pos(kCzech, 2) - 1), {0xE0, 0x03}, {}});
    const QString bluePath = h.dir.filePath(QStringLiteral("blu.ppf"));
    Write_File(bluePath, Encoded(blue));

    h.dialogs.answerFiles({red, bluePath});
    h.dialogs.answerPreview(true); // "Applica", which is off
    Trigger(h, "actApplicaPatch");
    QCOMPARE(h.dialogs.previews.size(), 1u);
    const vt::ui::PatchPreviewShown& preview = h.dialogs.previews[0];
    QCOMPARE(preview.conflicts,
             QStringList{Team_Name_2D(kItaly) +
                         QStringLiteral(", 1^ Divisa, colore 1: rosso.ppf e blu.ppf scrivono "
                                        "valori diversi")});
    QVERIFY(!preview.canApply);
    // What the patches agree on is still shown, and said to be that.
    QVERIFY2(preview.heading.contains(QStringLiteral("su cui le patch concordano")),
             qPrintable(preview.heading));
    QCOMPARE(preview.teams, QStringList{Team_Name_2D(kCzech)});
    QCOMPARE(preview.words, QStringList{QStringLiteral("2^ Divisa: colori cambiati 1")});
    QVERIFY(!preview.heading.contains(QStringLiteral("Ctrl+Z")));
    QCOMPARE(Read_All(h.imagePath), before);
    QVERIFY(!Undo_Enabled(h));
    QVERIFY(h.dialogs.messages.empty());
    QVERIFY(h.dialogs.saveQuestions.isEmpty());
}

void ShareTest::patchForAnotherImageAmongSeveral_data() {
    QTest::addColumn<bool>("apply");
    QTest::newRow("Annulla") << false;
    QTest::newRow("Applica") << true;
}

// A patch whose own check says another image is shown with the others, its state named; only
// "Applica" writes, all of them at once.
void ShareTest::patchForAnotherImageAmongSeveral() {
    QFETCH(bool, apply);
    Harness h;
    QVERIFY(h.Start());
    const QByteArray before = Read_All(h.imagePath);
    const QStringList patches{
        Ppf_File(h.dir.filePath(QStringLiteral("a.ppf")), Kit_Pos(kItaly, 1), Hex("1F00")),
        Ppf_File(h.dir.filePath(QStringLiteral("altra.ppf")), Kit_Pos(kCzech, 1), Hex("E003"),
                 true)};
    h.dialogs.answerFiles(patches);
    h.dialogs.answerPreview(apply);
    Trigger(h, "actApplicaPatch");
    QCOMPARE(h.dialogs.previews.size(), 1u);
    const vt::ui::PatchPreviewShown& preview = h.dialogs.previews[0];
    QCOMPARE(preview.states, QStringList{QStringLiteral("altra.ppf: per un'altra immagine")});
    QVERIFY2(preview.heading.contains(QStringLiteral("Applicarle comunque?")),
             qPrintable(preview.heading));
    QCOMPARE(preview.teams, (QStringList{Team_Name_2D(kItaly), Team_Name_2D(kCzech)}));
    QCOMPARE(Read_All(h.imagePath) != before, apply);
    QCOMPARE(Undo_Enabled(h), apply);
    QCOMPARE(h.dialogs.messages.size(), apply ? 1u : 0u);
    if (apply) {
        QCOMPARE(Read_All(h.imagePath).mid(Kit_Pos(kCzech, 1) - 1, 2), Hex("E003"));
        h.Click(QStringLiteral("cmdAnnullaSalvataggio"));
        QCOMPARE(Read_All(h.imagePath), before);
    }
}

void ShareTest::fileThatIsNoPatchAmongSeveral() {
    Harness h;
    QVERIFY(h.Start());
    const QByteArray before = Read_All(h.imagePath);
    h.dialogs.answerFiles(
        {Ppf_File(h.dir.filePath(QStringLiteral("a.ppf")), Kit_Pos(kItaly, 1), Hex("1F00")),
         Written_File(h.dir.filePath(QStringLiteral("note.txt")), "maglie nuove")});
    Trigger(h, "actApplicaPatch");
    QVERIFY(h.dialogs.previews.empty());
    QCOMPARE(h.dialogs.messages.size(), 1u);
    QCOMPARE(h.dialogs.messages[0].icon, QMessageBox::Critical);
    const QString text = h.dialogs.messages[0].text;
    QVERIFY2(
        text.startsWith(QStringLiteral("Patch non applicate: a.ppf, note.txt\nPatch note.txt: ")) &&
            text.endsWith(QStringLiteral("\nNulla è stato scritto nell'immagine CD.")),
        qPrintable(text));
    QCOMPARE(Read_All(h.imagePath), before);
}

QTEST_MAIN(ShareTest)
#include "tst_share.moc"
