// "Confronta con…" and the patch preview, driven through the window's controls with scripted
// dialogs, on images whose differences are known.

#include "compare_fixture.h"

#include <changelist.h>
#include <patchpreview.h>

#include <changes.h>
#include <patchformat.h>
#include <patchmake.h>
#include <ppf.h>
#include <teamimport.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

using namespace fixture;
using vt::PatchState;
using vt::ui::PatchPreview;
using vt::ui::PatchPreviewRequest;
using vt::ui::SaveChoice;

namespace {

// `team3d` indexes kTeamRows directly with no range check, so callers must pass a valid 3D team
// index. The text is also the key by which Tick_Of finds a row, so it has to match the tick box
// caption exactly.
QString Team_Text(int team3d) {
    return QString::fromLatin1(kTeamRows[std::size_t(team3d)].text);
}

// The 0-based offsets of a field of `length` bytes at image position `position`.
struct Span {
    // First byte inside the span.
    qint64 begin;
    // First byte past the span. Only_In tests `i >= begin && i < end`, so begin and end must keep
    // this half-open meaning.
    qint64 end;
};
// Game positions count from 1 while QByteArray indexes count from 0, hence the -1. Field(101, 30)
// gives {100, 130}, which covers bytes 100 to 129.
Span Field(qint64 position, qint64 length) {
    return {position - 1, position - 1 + length};
}

// A snapshot of the comparison's rows. The three lists run in parallel: index i in teams, words
// and ticks is the same row. The ticks belong to the window, so take a new snapshot with Rows_Of
// after an import, an undo or a change of image.
struct Compared {
    QWidget* view = nullptr;
    QStringList teams; // the rows' names
    QStringList words; // their changes
    QList<QCheckBox*> ticks;
};

// What the comparison window shows now.
Compared Rows_Of(QWidget* view) {
    Compared shown;
    shown.view = view;
    // A null view gives an empty snapshot instead of a crash, so refusedImages can test `view`
    // itself when no comparison window exists.
    if (!view)
        return shown;
    for (QCheckBox* tick : view->findChildren<QCheckBox*>(QStringLiteral("chkSquadra"))) {
        shown.ticks << tick;
        shown.teams << tick->text();
        // The label is looked up below the tick's parent, which pairs it with the right team as
        // long as each row has a parent widget of its own. A row without lblCambi would
        // dereference null here.
        shown.words << tick->parentWidget()->findChild<QLabel*>(QStringLiteral("lblCambi"))->text();
    }
    return shown;
}

// "Confronta con…" from the corner menu, the dialog answered with `path`.
Compared Compare_With(Harness& h, const QString& path) {
    // The answer has to be queued before the action is triggered, because the scripted file dialog
    // takes it while trigger() runs. The window found afterwards may be null or hidden if the path
    // was refused.
    h.dialogs.answer(path);
    h.Get<QAction>(QStringLiteral("actConfronta"))->trigger();
    return Rows_Of(h.window->findChild<QWidget*>(QStringLiteral("frmConfronto")));
}

// Reads the label at the moment of the call, so an old snapshot still gives the current summary.
// `shown.view` must not be null.
QString Summary_Of(const Compared& shown) {
    return shown.view->findChild<QLabel*>(QStringLiteral("lblRiepilogo"))->text();
}

// What "Confronta con…" is given for `kind`: the image `modified` itself, or a patch of that
// format (ppf, xdelta, bps, ips) from `original` to it, beside it.
QString Source_File(const QString& kind, const QString& original, const QString& modified) {
    // `original` plays no part here; it matters only when a patch has to be made from it.
    if (kind == QStringLiteral("image"))
        return modified;
    // The patch takes the image's base name and the format as its extension: other.bin with "ppf"
    // gives other.ppf. The expected summaries in the data tables spell out these names.
    const QString patch =
        QFileInfo(modified).dir().filePath(QFileInfo(modified).baseName() + "." + kind);
    const vt::MadeFormatPatch made = vt::Make_Format_Patch(
        QFile::encodeName(original).toStdString(), QFile::encodeName(modified).toStdString(),
        QFile::encodeName(patch).toStdString(), vt::Format_Named(kind.toStdString()));
    // QVERIFY expands to a bare `return`, which a function returning a value cannot use, so the
    // helpers stop the run with qFatal instead.
    if (!made.status)
        qFatal("cannot make %s: %s", qPrintable(patch), made.status.error.c_str());
    return patch;
}

// A copy of the open image as it is now, for patches made from it.
QString Copy_Of_Image(Harness& h) {
    // QFile::copy does not overwrite an existing file, so an earlier copy has to go first. The
    // contents are those at the time of the call: bytes poked into the open image earlier are in
    // the copy, later ones are not.
    const QString copy = h.dir.filePath(QStringLiteral("original.bin"));
    QFile::remove(copy);
    if (!QFile::copy(h.imagePath, copy))
        qFatal("cannot copy the image");
    return copy;
}

void Add_Source_Column() {
    QTest::addColumn<QString>("source"); // image, or a patch format's name
}

// Finds the row by its visible name. A missing row ends the run through qFatal, so callers use the
// pointer without testing it. Pass a current snapshot, since the tick comes straight from it.
QCheckBox* Tick_Of(const Compared& shown, int team3d) {
    for (QCheckBox* tick : shown.ticks)
        if (tick->text() == Team_Text(team3d))
            return tick;
    qFatal("no row for team %d", team3d);
}

// Whether every byte that differs between `before` and `after` lies in one of `allowed`.
bool Only_In(const QByteArray& before, const QByteArray& after, const std::vector<Span>& allowed,
             QString& stray) {
    // The loop below indexes both arrays by the length of `before`, so sizes must agree first. A
    // mismatch is reported as the word "size" in place of an offset.
    if (before.size() != after.size()) {
        stray = QStringLiteral("size");
        return false;
    }
    for (qint64 i = 0; i < before.size(); ++i) {
        if (before[i] == after[i])
            continue;
        bool inside = false;
        // Spans may overlap and come in any order, since one match is enough.
        for (const Span& span : allowed)
            inside = inside || (i >= span.begin && i < span.end);
        if (!inside) {
            // The 0-based offset of the first stray byte, for the failure message. `stray` is left
            // untouched when the function returns true.
            stray = QString::number(i);
            return false;
        }
    }
    return true;
}

// Counts sectors from 0 and does no range check, so the whole sector must lie inside `image`.
bool Sector_Valid(const QByteArray& image, qint64 sector) {
    const auto* data =
        reinterpret_cast<const std::uint8_t*>(image.constData()) + sector * qint64(vt::kSectorSize);
    const vt::SectorCheck check = vt::Check_Sector(vt::ConstSectorBytes(data, vt::kSectorSize));
    // Both flags are needed: a sector that was not checked must not pass as valid.
    return check.checked && check.valid;
}

// The changes between two image files and readers of both sides, as a patch preview is given
// them.
struct TwoImages {
    // Both images are held beside the request because its `before` reader is made from `a`.
    // Members are destroyed in reverse order, so the request goes first and the images after it.
    vt::Image a;
    vt::Image b;
    PatchPreviewRequest request;

    // Compares the files at construction, so anything poked into them must be written before this
    // object is made. Both are opened read-only.
    TwoImages(const QString& before, const QString& after) {
        if (!a.Open_Image(QFile::encodeName(before).toStdString(), vt::OpenMode::MustExist,
                          vt::Access::ReadOnly) ||
            !b.Open_Image(QFile::encodeName(after).toStdString(), vt::OpenMode::MustExist,
                          vt::Access::ReadOnly))
            qFatal("cannot open the test images");
        auto report = vt::Diff_Images(a, b);
        if (!report)
            qFatal("diff failed");
        request.name = QStringLiteral("mod.ppf");
        request.report = *report;
        // The request gets a reader of the first image alone. What a team looks like after the
        // change has to come from this reader and the report together, which
        // kitsAfterAreTheOtherImages checks.
        request.before = vt::Image_Side(a);
    }
};

} // namespace

// Qt Test pairs a test with the function of the same name ending in _data and runs it once per row
// of that table. Each test builds its own Harness or temporary folder, so tests share no images
// and can run alone or in any order.
class CompareTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls init before each test function and again before each data row, so settings
    // saved by one run do not reach the next.
    void init() { sandbox_.Clear(); }
    void listsDifferingTeams_data();
    void listsDifferingTeams();
    void nothingDiffers_data();
    void nothingDiffers();
    void refusedImages_data();
    void refusedImages();
    void comparedAgainAfterAnotherImageIsOpened();
    void patchIsReadAgainForAnotherImage();
    void importTicked_data();
    void importTicked();
    void importRefusesClashingClasses();
    void importAsksAboutUnsavedEdits_data();
    void importAsksAboutUnsavedEdits();
    void previewShowsChanges_data();
    void previewShowsChanges();
    void previewButtons();
    void kitsAfterAreTheOtherImages();
    void applyPatchShowsThePreviewFirst();

  private:
    // A member, so it exists before the first test starts and until the last has ended.
    Settings_Sandbox sandbox_;
};

void CompareTest::listsDifferingTeams_data() {
    Add_Source_Column();
    QTest::addColumn<QString>("summary");
    QTest::newRow("image") << "image"
                           << "4 squadre diverse in other.bin";
    // One word serves three ends: the row's name, the kind given to Source_File and the extension
    // in the expected summary. "bps" expects "4 squadre cambiate dalla patch other.bps".
    for (const char* format : {"ppf", "xdelta", "bps", "ips"})
        QTest::newRow(format) << format
                              << QStringLiteral("4 squadre cambiate dalla patch other.") + format;
}

// The same teams, field by field, whether the other image is given or a patch that makes it.
void CompareTest::listsDifferingTeams() {
    QFETCH(QString, source);
    QFETCH(QString, summary);
    Harness h;
    QVERIFY(h.Start());
    const QString other = Source_File(
        source, Copy_Of_Image(h), Make_Other_Image(h.dir.filePath(QStringLiteral("other.bin"))));
    const Compared shown = Compare_With(h, other);
    QVERIFY(shown.view);
    QVERIFY(shown.view->isVisible());
    QVERIFY2(h.dialogs.messages.empty(), qPrintable(h.Message_Texts().join('\n')));
    // In the game's order; Italy's kits, Ireland's and Euro AllStars' classes, Czech's name.
    QCOMPARE(shown.teams, (QStringList{Team_Text(kIreland), Team_Text(kItaly), Team_Text(kCzech),
                                       Team_Text(kEuroAll)}));
    QCOMPARE(shown.words[0], QStringLiteral("Classe HOME: Bianco → Rosso"));
    // One line per changed kit, with the colour slots that differ. Kit 1 differs in slot 3, kit 2
    // in slots 1 and 15.
    QCOMPARE(shown.words[1],
             QStringLiteral("1^ Divisa: colori cambiati 3\n2^ Divisa: colori cambiati 1, 15"));
    QVERIFY2(shown.words[2].startsWith(QStringLiteral("Nome (lista 2D): \"")) &&
                 shown.words[2].contains(QStringLiteral("Nome (lista 3D): \"")) &&
                 shown.words[2].contains(QStringLiteral("CESKA")),
             qPrintable(shown.words[2]));
    QCOMPARE(shown.words[3],
             QStringLiteral("Classe HOME: 0000 → Verde\nClasse AWAY: 0000 → Giallo"));
    // A name alone is nothing an import copies.
    QVERIFY(!Tick_Of(shown, kCzech)->isEnabled());
    QVERIFY(Tick_Of(shown, kItaly)->isEnabled());
    // Teams with kits show both pictures, the 3D-only team none.
    const auto pictures = [](QCheckBox* tick) {
        // Counted below the row's own parent, so pictures in other rows do not add to the number.
        return tick->parentWidget()->findChildren<QWidget*>(QStringLiteral("imgPrimaDopo")).size();
    };
    QCOMPARE(pictures(Tick_Of(shown, kItaly)), qsizetype(1));
    QCOMPARE(pictures(Tick_Of(shown, kEuroAll)), qsizetype(0));
    // The summary must open with the row's text and also count the one changed byte that belongs
    // to no listed team.
    QVERIFY2(Summary_Of(shown).startsWith(summary) &&
                 Summary_Of(shown).contains(QStringLiteral("Altri byte cambiati: 1.")),
             qPrintable(Summary_Of(shown)));
    // No team is ticked yet, so there is nothing to import.
    QVERIFY(!shown.view->findChild<QPushButton*>(QStringLiteral("cmdImportaSquadre"))->isEnabled());
    // The file dialog offers images and every patch format, and all files last.
    const QStringList filters = h.dialogs.requests.back().filters;
    // The first filter must hold the image and patch patterns together. value(0) gives an empty
    // string if the list is empty, so the check fails with a message rather than crashing.
    for (const char* pattern : {"*.bin", "*.img", "*.ppf", "*.xdelta", "*.bps", "*.ips"})
        QVERIFY2(filters.value(0).contains(QLatin1String(pattern)), qPrintable(filters.value(0)));
    for (const char* filter : {"Patch PPF (*.ppf)", "Patch BPS (*.bps)", "Patch IPS (*.ips)"})
        QVERIFY2(filters.contains(QLatin1String(filter)), qPrintable(filters.join('|')));
    QVERIFY2(filters.back().contains(QStringLiteral("(*.*)")), qPrintable(filters.back()));

    // Closed, the comparison lets go of the other image.
    QVERIFY(shown.view->close());
    // In the patch rows `other` is the patch file, not the image it makes. The open omits
    // Access::ReadOnly, unlike the one in TwoImages.
    vt::Image writer;
    QVERIFY(writer.Open_Image(QFile::encodeName(other).toStdString(), vt::OpenMode::MustExist));
    writer.Close_Image();
}

void CompareTest::nothingDiffers_data() {
    Add_Source_Column();
    QTest::addColumn<QString>("summary");
    QTest::newRow("the same image") << "image"
                                    << "Nessuna squadra è diversa in same.bin.";
    // Made from another image to this one: every byte it writes is already there.
    QTest::newRow("a patch already in") << "ips"
                                        << "La patch same.ips non cambia nessuna squadra "
                                           "dell'immagine CD aperta.";
}

void CompareTest::nothingDiffers() {
    QFETCH(QString, source);
    QFETCH(QString, summary);
    Harness h;
    QVERIFY(h.Start());
    const QString same = h.dir.filePath(QStringLiteral("same.bin"));
    QVERIFY(QFile::copy(h.imagePath, same));
    // The roles are turned round here: the patch leads from other.bin to same.bin, a copy of the
    // open image. In the "image" row Source_File just returns same.bin.
    const Compared none = Compare_With(
        h,
        Source_File(source, Make_Other_Image(h.dir.filePath(QStringLiteral("other.bin"))), same));
    QVERIFY2(h.dialogs.messages.empty(), qPrintable(h.Message_Texts().join('\n')));
    QVERIFY(none.teams.isEmpty());
    QVERIFY2(Summary_Of(none).startsWith(summary), qPrintable(Summary_Of(none)));
}

void CompareTest::refusedImages_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QStringList>("told"); // all in the one message
    QTest::newRow("another size") << "short"
                                  << QStringList{"si confrontano solo immagini della stessa "
                                                 "dimensione o patch"};
    QTest::newRow("missing") << "missing" << QStringList{"non si può aprire per il confronto"};
    QTest::newRow("the open image") << "itself" << QStringList{"è l'immagine CD aperta"};
    // Told apart from one that cannot be read.
    QTest::newRow("neither image nor patch")
        << "text"
        << QStringList{"non è né un'immagine CD della stessa dimensione né una patch (PPF, xdelta "
                       "(VCDIFF), BPS, IPS)"};
    QTest::newRow("a folder") << "folder"
                              << QStringList{"non è né un'immagine CD della stessa dimensione né "
                                             "una patch"};
    QTest::newRow("a damaged patch")
        << "damaged" << QStringList{"non si può leggere per il confronto"};
    // Made from an image whose Italy differs from the open one: the patch's own check says so.
    QTest::newRow("PPF for another image")
        << "ppf"
        << QStringList{"non è per questa immagine CD: non c'è nulla da confrontare.",
                       "l'immagine non contiene i byte che la patch sostituisce"};
    QTest::newRow("BPS for another image")
        << "bps"
        << QStringList{"non è per questa immagine CD: non c'è nulla da confrontare.",
                       "la CRC32 dell'immagine non è quella che la patch si aspetta"};
}

// Nothing shown, one message, nothing written.
void CompareTest::refusedImages() {
    QFETCH(QString, which);
    QFETCH(QStringList, told);
    Harness h;
    QVERIFY(h.Start());
    // The "missing" row has no branch below, so this path stays without a file.
    QString path = h.dir.filePath(QStringLiteral("other.bin"));
    if (which == "short") {
        Make_Other_Image(path);
        // A single byte less is enough to make the size differ.
        QVERIFY(QFile::resize(path, kImageBytes - 1));
    } else if (which == "itself") {
        // The open image's own path is chosen, so both sides would be the same file.
        path = h.imagePath;
    } else if (which == "text") {
        Poke_File(path, 0, QByteArrayLiteral("not a disc\n"));
    } else if (which == "folder") {
        // A folder that bears an image's name, so the extension alone cannot decide what was
        // chosen.
        QVERIFY(QDir(h.dir.path()).mkdir(QStringLiteral("other.bin")));
    } else if (which == "damaged") {
        // Cut off inside its last record.
        path = Source_File(QStringLiteral("ppf"), Copy_Of_Image(h), Make_Other_Image(path));
        QVERIFY(QFile::resize(path, QFileInfo(path).size() - 3));
    } else if (which == "ppf" || which == "bps") {
        const QString elsewhere = Copy_Of_Image(h);
        // Poke_File counts from 0 and Kit_Pos from 1, so +3 reaches byte 4 of Italy's first kit,
        // inside its third two-byte colour. The patch replaces that same slot. PPF needs the
        // overlap because it checks the replaced bytes; the BPS CRC32 covers the whole image.
        Poke_File(elsewhere, Kit_Pos(kItaly, 1) + 3, Hex("7C"));
        path = Source_File(which, elsewhere, Make_Other_Image(path));
    }
    // Read after the setup above, so a later difference could come only from the comparison.
    const QByteArray before = Read_All(h.imagePath);
    const Compared shown = Compare_With(h, path);
    // Either no window was made or one exists but is hidden; both count as nothing shown.
    QVERIFY(!shown.view || !shown.view->isVisible());
    QCOMPARE(h.dialogs.messages.size(), std::size_t(1));
    for (const QString& words : told)
        QVERIFY2(h.dialogs.messages[0].text.contains(words),
                 qPrintable(h.dialogs.messages[0].text));
    QCOMPARE(Read_All(h.imagePath), before);
    // Undo stays off, so no save was recorded.
    QVERIFY(!h.Get<QToolButton>(QStringLiteral("cmdAnnullaSalvataggio"))->isEnabled());
}

// The comparison follows the open image: another one of another size lists nothing to import.
void CompareTest::comparedAgainAfterAnotherImageIsOpened() {
    Harness h;
    QVERIFY(h.Start());
    const Compared shown =
        Compare_With(h, Make_Other_Image(h.dir.filePath(QStringLiteral("other.bin"))));
    // Four rows must be there first, or the empty list checked later would prove nothing.
    QCOMPARE(shown.teams.size(), qsizetype(4));
    const QString shorter = h.dir.filePath(QStringLiteral("short.bin"));
    QVERIFY(QFile::copy(h.imagePath, shorter));
    QVERIFY(QFile::resize(shorter, kImageBytes - 2352));
    // cmdOpen takes its path from the same queue of scripted answers. The comparison window stays
    // open meanwhile, so shown.view can still be used below.
    h.dialogs.answer(shorter);
    h.Click(QStringLiteral("cmdOpen"));
    QVERIFY(shown.view->findChildren<QCheckBox*>(QStringLiteral("chkSquadra")).isEmpty());
    const QString summary = shown.view->findChild<QLabel*>(QStringLiteral("lblRiepilogo"))->text();
    // Only the start is compared, which leaves the wording of the reason free.
    QVERIFY2(summary.startsWith(QStringLiteral("Confronto non riuscito: ")), qPrintable(summary));
    QVERIFY(!shown.view->findChild<QPushButton*>(QStringLiteral("cmdImportaSquadre"))->isEnabled());
}

// A patch is decoded from the image it was chosen for; another image opened reads it anew.
void CompareTest::patchIsReadAgainForAnotherImage() {
    Harness h;
    QVERIFY(h.Start());
    // BPS suits this test because it stores the CRC32 of its source image, so a single changed
    // byte is enough for the patch to be refused.
    const QString patch =
        Source_File(QStringLiteral("bps"), Copy_Of_Image(h),
                    Make_Other_Image(h.dir.filePath(QStringLiteral("other.bin"))));
    const Compared shown = Compare_With(h, patch);
    QCOMPARE(shown.teams.size(), qsizetype(4));
    // Of the same size, but not the image the patch was made from.
    const QString elsewhere = h.dir.filePath(QStringLiteral("elsewhere.bin"));
    QVERIFY(QFile::copy(h.imagePath, elsewhere));
    Poke_File(elsewhere, Kit_Pos(kItaly, 1) + 3, Hex("7C"));
    h.dialogs.answer(elsewhere);
    h.Click(QStringLiteral("cmdOpen"));
    // The rows are gathered again because `shown` still holds the four teams of the first image.
    // The summary needs no new snapshot, since Summary_Of reads the live label.
    QVERIFY(Rows_Of(shown.view).teams.isEmpty());
    QVERIFY2(Summary_Of(shown).contains(QStringLiteral("non è per questa immagine CD")),
             qPrintable(Summary_Of(shown)));
    QVERIFY(!shown.view->findChild<QPushButton*>(QStringLiteral("cmdImportaSquadre"))->isEnabled());
}

void CompareTest::importTicked_data() {
    Add_Source_Column();
    QTest::addColumn<bool>("palettes");
    QTest::addColumn<bool>("classes");
    QTest::newRow("colours and classes") << "image" << true << true;
    QTest::newRow("colours") << "image" << true << false;
    QTest::newRow("classes") << "image" << false << true;
    QTest::newRow("PPF: colours and classes") << "ppf" << true << true;
    QTest::newRow("IPS: colours") << "ips" << true << false;
    QTest::newRow("BPS: classes") << "bps" << false << true;
    QTest::newRow("BPS: colours and classes") << "bps" << true << true;
    QTest::newRow("xdelta: colours and classes") << "xdelta" << true << true;
}

void CompareTest::importTicked() {
    QFETCH(QString, source);
    QFETCH(bool, palettes);
    QFETCH(bool, classes);
    Harness h;
    // The sector needs correct check bytes before the window opens the image. Otherwise the
    // Sector_Valid test after the import could not tell that they were kept in step with the new
    // colours.
    Make_Sector_Valid(h.imagePath, Italy_Sector());
    QVERIFY(h.Start());
    const QString other = Make_Other_Image(h.dir.filePath(QStringLiteral("other.bin")));
    Make_Sector_Valid(other, Italy_Sector());
    // The patch is made after both sectors are valid, so it carries the same bytes as the image
    // itself and one set of expectations serves all sources.
    const QString chosen = Source_File(source, Copy_Of_Image(h), other);
    h.Pick("cboSeqSQ", kItaly); // the team shown, kit 1
    const QString slot3 = h.Caption(3);
    const QByteArray original = Read_All(h.imagePath);
    const QByteArray wanted = Read_All(other);

    Compared shown = Compare_With(h, chosen);
    QVERIFY(shown.view);
    auto* colours = shown.view->findChild<QCheckBox*>(QStringLiteral("chkColori"));
    auto* classBox = shown.view->findChild<QCheckBox*>(QStringLiteral("chkClassi"));
    // Both boxes start ticked, so a click is needed only to turn one off.
    if (!palettes)
        QTest::mouseClick(colours, Qt::LeftButton);
    if (!classes)
        QTest::mouseClick(classBox, Qt::LeftButton);
    QTest::mouseClick(Tick_Of(shown, kItaly), Qt::LeftButton);
    QTest::mouseClick(Tick_Of(shown, kEuroAll), Qt::LeftButton);
    auto* import = shown.view->findChild<QPushButton*>(QStringLiteral("cmdImportaSquadre"));
    QVERIFY(import->isEnabled());
    QTest::mouseClick(import, Qt::LeftButton);
    QVERIFY2(h.dialogs.messages.empty(), qPrintable(h.Message_Texts().join('\n')));

    const QByteArray now = Read_All(h.imagePath);
    // Fields the import must have copied. With classes alone nothing of Italy's is listed, because
    // its classes already agree.
    std::vector<Span> copied;
    if (palettes) {
        copied.push_back(Field(Kit_Pos(kItaly, 1), 30));
        copied.push_back(Field(Kit_Pos(kItaly, 2), 30));
    }
    if (classes) {
        // Italy's classes are the same in both images; Euro AllStars' differ.
        copied.push_back(Field(Home_Pos(kEuroAll), 2));
        copied.push_back(Field(Away_Pos(kEuroAll), 2));
    }
    for (const Span& span : copied)
        QCOMPARE(now.mid(span.begin, span.end - span.begin),
                 wanted.mid(span.begin, span.end - span.begin));
    // Italy's sector is the one made valid above, so its check bytes are the only extra change
    // accepted. A write to another sector's check bytes would come back as a stray offset.
    std::vector<Span> allowed = copied;
    const qint64 sectorStart = Italy_Sector() * qint64(vt::kSectorSize);
    allowed.push_back({sectorStart + 2072, sectorStart + qint64(vt::kSectorSize)}); // EDC/ECC
    QString stray;
    QVERIFY2(Only_In(original, now, allowed, stray), qPrintable("changed at " + stray));
    QVERIFY(Sector_Valid(now, Italy_Sector()));
    if (palettes)
        QVERIFY(now != original);
    // The tab reads the team shown again; the comparison, still open, finds less.
    QCOMPARE(h.Caption(3), palettes ? QStringLiteral("1F00") : slot3);
    // The lists taken before the import still name the copied teams, so the rows have to be read
    // again.
    shown = Rows_Of(shown.view);
    // Italy differs only in its kits and Euro AllStars only in its classes. Each leaves the list
    // exactly when its own kind of data was copied.
    QCOMPARE(shown.teams.contains(Team_Text(kItaly)), !palettes);
    QCOMPARE(shown.teams.contains(Team_Text(kEuroAll)), !classes);
    QVERIFY(shown.teams.contains(Team_Text(kIreland))); // not ticked

    // One save, which one undo takes back.
    QTest::mouseClick(h.Get<QToolButton>(QStringLiteral("cmdAnnullaSalvataggio")), Qt::LeftButton);
    QCOMPARE(Read_All(h.imagePath), original);
    QCOMPARE(h.Caption(3), slot3);
    // The undone save is named after the file chosen in the dialog, so patch rows expect the
    // patch's name and not other.bin.
    QCOMPARE(h.Get<QLabel>(QStringLiteral("statusOutcome"))->text(),
             "Salvataggio annullato: Squadre da " + QFileInfo(chosen).fileName());
    // The undo brings the difference back, and the open comparison lists Italy again without being
    // reopened.
    QVERIFY(Rows_Of(shown.view).teams.contains(Team_Text(kItaly)));
    QVERIFY(!h.Get<QToolButton>(QStringLiteral("cmdAnnullaSalvataggio"))->isEnabled());
}

// Classes the clash rule forbids are not copied, nor anything else of that import.
void CompareTest::importRefusesClashingClasses() {
    Harness h;
    QVERIFY(h.Start());
    const QString other = Make_Other_Image(h.dir.filePath(QStringLiteral("other.bin")));
    // Bianco and Giallo, both light.
    Poke_File(other, Home_Pos(kIreland) - 1, Hex("FF7F"));
    Poke_File(other, Away_Pos(kIreland) - 1, Hex("FF03"));
    const QByteArray original = Read_All(h.imagePath);
    const Compared shown = Compare_With(h, other);
    // Italy could be imported by itself. Ticking it along with Ireland shows that one refused team
    // holds back the whole import.
    QTest::mouseClick(Tick_Of(shown, kItaly), Qt::LeftButton);
    QTest::mouseClick(Tick_Of(shown, kIreland), Qt::LeftButton);
    QTest::mouseClick(shown.view->findChild<QPushButton*>(QStringLiteral("cmdImportaSquadre")),
                      Qt::LeftButton);
    QCOMPARE(h.dialogs.messages.size(), std::size_t(1));
    const QString text = h.dialogs.messages[0].text;
    QVERIFY2(text.contains(QStringLiteral("Le classi di Ireland nella sorgente (Bianco, Giallo) si "
                                          "confondono in campo")) &&
                 text.contains(QStringLiteral("nulla è stato salvato")),
             qPrintable(text));
    QCOMPARE(h.dialogs.messages[0].icon, QMessageBox::Critical);
    QCOMPARE(Read_All(h.imagePath), original);
}

void CompareTest::importAsksAboutUnsavedEdits_data() {
    QTest::addColumn<int>("ticked"); // 3D index of the team ticked; Italy is shown
    QTest::addColumn<SaveChoice>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("imported");
    QTest::newRow("stay") << kItaly << SaveChoice::Stay << true << false;
    QTest::newRow("drop the edit") << kItaly << SaveChoice::Discard << true << true;
    QTest::newRow("save the edit first") << kItaly << SaveChoice::Save << true << true;
    // Stay is queued here but must not be used. If the question were asked, Stay would stop the
    // import and `imported` would come out false.
    QTest::newRow("another team") << kIreland << SaveChoice::Stay << false << true;
}

void CompareTest::importAsksAboutUnsavedEdits() {
    QFETCH(int, ticked);
    QFETCH(SaveChoice, answer);
    QFETCH(bool, asked);
    QFETCH(bool, imported);
    Harness h;
    QVERIFY(h.Start());
    const QString other = Make_Other_Image(h.dir.filePath(QStringLiteral("other.bin")));
    h.Pick("cboSeqSQ", kItaly);
    // Three steps make the edit: choose a slot, move its scroll bar, then confirm with cmdMod. The
    // change is in the window but not in the file, as isWindowModified confirms below.
    h.Click(QStringLiteral("optByte8")); // an edit not saved
    QTest::keyClick(h.Get<QScrollBar>(QStringLiteral("HScroll1")), Qt::Key_Left);
    h.Click(QStringLiteral("cmdMod"));
    QVERIFY(h.window->isWindowModified());
    const QByteArray original = Read_All(h.imagePath);
    const Compared shown = Compare_With(h, other);
    QTest::mouseClick(Tick_Of(shown, ticked), Qt::LeftButton);
    // Queued before the click, because the question is answered while the import runs.
    h.dialogs.answerSave(answer);
    QTest::mouseClick(shown.view->findChild<QPushButton*>(QStringLiteral("cmdImportaSquadre")),
                      Qt::LeftButton);
    QCOMPARE(h.dialogs.saveQuestions.size(), qsizetype(asked ? 1 : 0));
    if (asked)
        QVERIFY2(h.dialogs.saveQuestions[0].contains(Team_Text(kItaly)),
                 qPrintable(h.dialogs.saveQuestions[0]));
    QCOMPARE(Read_All(h.imagePath) != original, imported);
    // Edits stay unless dropped or saved; those of a team the import leaves alone are not asked
    // about.
    QCOMPARE(h.window->isWindowModified(), !asked || answer == SaveChoice::Stay);
    // Whether the edit was dropped or saved first, the import comes last, so the kit shown and the
    // kit in the file are the other image's.
    if (imported && ticked == kItaly) {
        QCOMPARE(h.Caption(3), QStringLiteral("1F00"));
        const Span kit = Field(Kit_Pos(kItaly, 1), 30);
        QCOMPARE(Read_All(h.imagePath).mid(kit.begin, 30), Read_All(other).mid(kit.begin, 30));
    }
}

void CompareTest::previewShowsChanges_data() {
    QTest::addColumn<PatchState>("state");
    QTest::addColumn<QString>("words");
    QTest::newRow("applicable") << PatchState::Applicable << "";
    QTest::newRow("applied") << PatchState::Applied << "già applicata";
    QTest::newRow("partly applied") << PatchState::PartlyApplied << "applicata in parte";
    QTest::newRow("other image") << PatchState::OtherImage << "per un'altra immagine";
}

void CompareTest::previewShowsChanges() {
    QFETCH(PatchState, state);
    QFETCH(QString, words);
    QTemporaryDir dir;
    Image before(dir.filePath(QStringLiteral("before.bin")));
    Fill_Standard(before);
    const QString after = Make_Other_Image(dir.filePath(QStringLiteral("after.bin")));
    // A valid sector in both whose check bytes alone differ.
    Make_Sector_Valid(before.Path(), 10);
    Make_Sector_Valid(after, 10);
    // Byte 2100 lies past 2072, where the check bytes begin, so the sector's data stays equal.
    // This poke must follow both Make_Sector_Valid calls, since a later repair would overwrite it.
    Poke_File(after, 10 * qint64(vt::kSectorSize) + 2100, Hex("77"));
    TwoImages images(before.Path(), after);
    // Set by hand, so each state's wording is tested on the same differences without preparing an
    // image for it.
    images.request.state = state;
    images.request.conflicts = {QStringLiteral("Italy, 1^ Divisa, colore 3: a.ppf 1F00, b.ppf "
                                               "E003")};
    const QByteArray unchanged = Read_All(before.Path());

    vt::ui::ScriptedDialogs dialogs;
    QVERIFY(!dialogs.previewPatch(nullptr, images.request)); // nothing queued: "Annulla"
    dialogs.answerPreview(true);
    QVERIFY(!dialogs.previewPatch(nullptr, images.request)); // conflicts keep "Applica" off
    QCOMPARE(dialogs.previews.size(), std::size_t(2));
    // Index 1 is the second preview, the one answered with "Applica" and held back by the
    // conflict.
    const vt::ui::PatchPreviewShown& seen = dialogs.previews[1];
    QCOMPARE(seen.state, words);
    QCOMPARE(seen.teams, (QStringList{Team_Text(kIreland), Team_Text(kItaly), Team_Text(kCzech),
                                      Team_Text(kEuroAll)}));
    QCOMPARE(seen.words[1],
             QStringLiteral("1^ Divisa: colori cambiati 3\n2^ Divisa: colori cambiati 1, 15"));
    QCOMPARE(seen.words[3],
             QStringLiteral("Classe HOME: 0000 → Verde\nClasse AWAY: 0000 → Giallo"));
    // The sector poked at byte 2100 is counted by itself and does not add to the other changed
    // bytes, which stay at 1.
    QCOMPARE(seen.counts, QStringLiteral("Settori con soli byte di controllo cambiati: 1. Altri "
                                         "byte cambiati: 1."));
    QCOMPARE(seen.conflicts, images.request.conflicts);
    QCOMPARE(Read_All(before.Path()), unchanged);
}

void CompareTest::previewButtons() {
    QTemporaryDir dir;
    Image before(dir.filePath(QStringLiteral("before.bin")));
    Fill_Standard(before);
    const QString after = Make_Other_Image(dir.filePath(QStringLiteral("after.bin")));
    TwoImages images(before.Path(), after);

    struct Case {
        const char* name;
        PatchState state;
        bool conflicts;
        // When false, "Annulla" must be the default, so pressing Enter does not apply a patch for
        // another image or one with conflicts.
        bool applyIsDefault;
        bool applies; // "Applica" is on
    };
    for (const Case& c : {Case{"plain", PatchState::Applicable, false, true, true},
                          Case{"other image", PatchState::OtherImage, false, false, true},
                          Case{"conflicts", PatchState::Applicable, true, false, false}}) {
        images.request.state = c.state;
        images.request.conflicts = c.conflicts ? QStringList{QStringLiteral("x")} : QStringList();
        PatchPreview preview(images.request);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        auto* apply = preview.findChild<QPushButton*>(QStringLiteral("cmdApplica"));
        auto* cancel = preview.findChild<QPushButton*>(QStringLiteral("cmdAnnulla"));
        QVERIFY2(apply->isDefault() == c.applyIsDefault && cancel->isDefault() != c.applyIsDefault,
                 c.name);
        QVERIFY(preview.findChild<QWidget*>(QStringLiteral("lstConflitti"))->isVisible() ==
                c.conflicts);
        QTest::keyClick(&preview, Qt::Key_Escape);
        QCOMPARE(preview.result(), int(QDialog::Rejected));
        // Escape closed the dialog, so it is shown again for the click. With conflicts "Applica"
        // is off and the click does nothing, which leaves the Rejected result from Escape.
        preview.show();
        QTest::mouseClick(apply, Qt::LeftButton);
        QVERIFY2(preview.result() == int(c.applies ? QDialog::Accepted : QDialog::Rejected),
                 c.name);
    }
}

// The kits painted after a change are those the other image holds, slot for slot.
void CompareTest::kitsAfterAreTheOtherImages() {
    QTemporaryDir dir;
    Image before(dir.filePath(QStringLiteral("before.bin")));
    Fill_Standard(before);
    const QString after = Make_Other_Image(dir.filePath(QStringLiteral("after.bin")));
    TwoImages images(before.Path(), after);
    // The same report is read against each image. `after` in the first list is worked out from
    // image a and the report, while `before` in the second is read straight from image b, so the
    // two must agree.
    const auto fromBefore = vt::ui::Changed_Teams(images.request.report, vt::Image_Side(images.a));
    const auto fromAfter = vt::ui::Changed_Teams(images.request.report, vt::Image_Side(images.b));
    QVERIFY(fromBefore && fromAfter);
    QCOMPARE(fromBefore->size(), std::size_t(4));
    for (std::size_t i = 0; i < fromBefore->size(); ++i) {
        const vt::ui::ChangedTeam& team = (*fromBefore)[i];
        // A picture of the result exists exactly for teams with a 2D index; the 3D-only team has
        // none.
        QCOMPARE(bool(team.after), team.team2d >= 0);
        if (team.after)
            QVERIFY2(team.after->kits == (*fromAfter)[i].before->kits, qPrintable(team.name));
    }
    // Index 1 is Italy in the game's order. Its kits must really differ, or the comparison in the
    // loop would also pass if no change were laid over the old kits.
    const vt::ui::ChangedTeam& italy = (*fromBefore)[1];
    QVERIFY(italy.before->kits != italy.after->kits);
}

// "Applica patch…" with a patch made from the other image: the preview lists its teams, nothing is
// written before "Applica", and once applied the same patch reads as applied.
void CompareTest::applyPatchShowsThePreviewFirst() {
    Harness h;
    const QString original = h.dir.filePath(QStringLiteral("original.bin"));
    QVERIFY(QFile::copy(h.imagePath, original));
    const QString other = Make_Other_Image(h.dir.filePath(QStringLiteral("other.bin")));
    const QString patch = h.dir.filePath(QStringLiteral("mod.ppf"));
    QVERIFY(vt::Make_Patch(QFile::encodeName(original).toStdString(),
                           QFile::encodeName(other).toStdString(),
                           QFile::encodeName(patch).toStdString())
                .status);
    QVERIFY(h.Start());
    const QByteArray before = Read_All(h.imagePath);
    QByteArray whileShown;
    // Runs while a preview is up and replaces `whileShown` each time, so the value checked later
    // is from the preview answered with "Applica".
    h.dialogs.duringPreview = [&] { whileShown = Read_All(h.imagePath); };
    // Queues the file and the preview's answer before triggering, since one trigger uses both.
    const auto apply = [&](bool answer) {
        h.dialogs.answer(patch);
        h.dialogs.answerPreview(answer);
        h.Get<QAction>(QStringLiteral("actApplicaPatch"))->trigger();
    };

    apply(false); // "Annulla"
    QCOMPARE(h.dialogs.previews.size(), std::size_t(1));
    // A reference into the recorded previews. Use it before the next apply(), as adding a preview
    // may move the stored ones.
    const vt::ui::PatchPreviewShown& first = h.dialogs.previews[0];
    QCOMPARE(first.teams, (QStringList{Team_Text(kIreland), Team_Text(kItaly), Team_Text(kCzech),
                                       Team_Text(kEuroAll)}));
    // An empty state is how a patch that can simply be applied is shown, as in the "applicable"
    // row of previewShowsChanges.
    QCOMPARE(first.state, QString());
    QCOMPARE(first.counts, QStringLiteral("Settori con soli byte di controllo cambiati: 0. Altri "
                                          "byte cambiati: 1."));
    QCOMPARE(Read_All(h.imagePath), before);
    QVERIFY(!h.Get<QToolButton>(QStringLiteral("cmdAnnullaSalvataggio"))->isEnabled());

    apply(true); // "Applica"
    // The file was still unchanged while the accepted preview was open, so the write came after
    // the answer.
    QCOMPARE(whileShown, before);
    // The whole file is compared, so the patch must give the other image byte for byte, including
    // the byte outside the listed teams.
    QCOMPARE(Read_All(h.imagePath), Read_All(other));
    // With the patch already in, there is nothing left to change, so the preview names the state
    // and lists no teams.
    apply(false);
    QCOMPARE(h.dialogs.previews.back().state, QStringLiteral("già applicata"));
    QVERIFY(h.dialogs.previews.back().teams.isEmpty());
}

// Supplies main() with a QApplication, which the widgets need. The .moc include follows because a
// Q_OBJECT class defined in a .cpp file needs its generated code in the same unit.
QTEST_MAIN(CompareTest)
#include "tst_compare.moc"
