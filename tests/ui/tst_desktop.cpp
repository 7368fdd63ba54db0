// The window's desktop conveniences: drops, recent images, remembered places and folders, the
// sector check and the English texts.

#include "fixture.h"

#include <hashes.h>
#include <journal.h>
#include <language.h>
#include <sample.h>
#include <sector.h>
#include <settings.h>
#include <transaction.h>

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>

using namespace fixture;

// Drives the real window through a Harness from fixture.h and compares what it shows, remembers
// and writes with fixed expectations. A typical test queues the answers its dialogs will need,
// clicks a control or triggers an action, then reads the recorded messages and questions and the
// bytes of the image file. Settings are shared by all windows in the process, so they are cleared
// before each test row, while a test that needs remembered state builds a second Harness within
// the same row. main() prepares two virtual screens before Qt starts. The metatype declared here
// lets a save choice be a column of a test table.
Q_DECLARE_METATYPE(vt::ui::SaveChoice)

namespace {

// Null until initTestCase() points it at a static object; init() dereferences it, which works
// because Qt Test runs initTestCase() first.
Settings_Sandbox* sandbox = nullptr;

// What a file manager hands over when `urls` are dropped on `target`.
void Drop(QWidget* target, const QList<QUrl>& urls) {
    // The events keep just a pointer to this data, so it has to outlive both of them. sendEvent()
    // delivers synchronously, which makes a local object enough.
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // Qt sends a drop to a widget that accepted the drag first, so the drop is sent after this
    // holds. A failure here is recorded and leaves Drop(), but the calling test runs on to its own
    // checks.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// Hands `path` back so that a call can stand directly where the path of the new image is wanted,
// as in the list built by recentImages().
QString Make_Image(const QString& path) {
    fixture::Image image(path);
    Fill_Standard(image);
    return path;
}

// The recent images as the menu shows them: path and whether it can be picked.
QList<QPair<QString, bool>> Recent_Entries(const Harness& h) {
    auto* menu = h.Get<QMenu>(QStringLiteral("mnuRecenti"));
    // The menu is not really opened. Emitting the signal by hand runs whatever the window connects
    // to it, so the entries are read as they would be at the moment of showing.
    emit menu->aboutToShow();
    QList<QPair<QString, bool>> entries;
    for (QAction* action : menu->actions())
        entries << qMakePair(action->data().toString(), action->isEnabled());
    return entries;
}

QAction* Action(const Harness& h, const char* name) {
    // A missing action ends the whole run through qFatal(), so callers may use the result without
    // a null check.
    auto* action = h.window->findChild<QAction*>(QString::fromLatin1(name));
    if (!action)
        qFatal("no action %s", name);
    return action;
}

// A sample image whose sector `damaged` has one user data byte changed behind the editor.
QString Damaged_Sample(const QTemporaryDir& dir, std::uint64_t damaged) {
    // The name is fixed: a second call with the same folder writes the same file again, so tests
    // that need two samples use two Harness folders.
    const QString path = dir.filePath(QStringLiteral("sample.bin"));
    if (!vt::Make_Sample_Image(QFile::encodeName(path).toStdString()).ok)
        qFatal("no sample image");
    QFile file(path);
    // The byte lies 100 bytes into the sector's user data. For sector 1135 the position is 1135
    // whole sectors, plus the offset of the user data within a sector, plus 100.
    if (!file.open(QIODevice::ReadWrite) ||
        !file.seek(qint64(damaged * vt::kSectorSize + vt::kUserDataOffset + 100)))
        qFatal("cannot damage the sample image");
    // peek() leaves the file position where it is, so the write that follows replaces this very
    // byte and does not hit the next one.
    const char byte = file.peek(1).at(0);
    // XOR with a non-zero value always changes the byte, whatever it held: 0x00 becomes 0x5A and
    // 0x5A becomes 0x00. The destructor of `file` flushes and closes it on return.
    file.write(QByteArray(1, char(byte ^ 0x5A)));
    return path;
}

void Write_All(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Earlier content is cut off, so the file ends up with exactly `bytes`. A short write counts
    // as a failure too, since a half-written sheet or DAT would make a later check fail for a
    // misleading reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The mnemonic keys that more than one of `texts` claims.
QStringList Clashing_Mnemonics(const QStringList& texts) {
    // Counts texts per key. With "&Apri", "&Altro" and "E&sci" the map holds Alt+A twice and Alt+S
    // once, and the result is just Alt+A. Texts without a mnemonic are left out of the count, so
    // several of them do not clash. The map is sorted, which gives the result a stable order.
    QMap<QString, int> claims;
    for (const QString& text : texts)
        if (const QKeySequence key = QKeySequence::mnemonic(text); !key.isEmpty())
            ++claims[key.toString()];
    QStringList clashing;
    for (auto it = claims.cbegin(); it != claims.cend(); ++it)
        if (it.value() > 1)
            clashing << it.key();
    return clashing;
}

// The texts of a tab page's buttons and of its labels that lead to a control.
QStringList Marked_Texts(const QWidget* page) {
    QStringList texts;
    // The search is recursive, so controls nested in frames on the page count as well. A label
    // without a buddy falls through to the button cast, which fails for it, and so adds nothing:
    // its text moves the focus nowhere.
    for (const QWidget* child : page->findChildren<QWidget*>()) {
        if (const auto* label = qobject_cast<const QLabel*>(child); label && label->buddy())
            texts << label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(child))
            texts << button->text();
    }
    // Buttons without a caption contribute empty strings, which would only clutter the failure
    // message.
    texts.removeAll(QString());
    return texts;
}

// The corner menu as designed, top to bottom; an entry without a name is a separator.
struct MenuEntry {
    // Null marks a separator, which is why a bare {} in the table is enough for one. Submenus are
    // matched by the name of the QMenu, since that is what cornerMenu() reads for them.
    const char* name = nullptr; // the action's objectName, or its submenu's
    const char* text = nullptr;
    // An entry with a key must also be among the window's own actions, or the key would do nothing
    // while the menu is closed.
    const char* key = "";
    // Checked twice by cornerMenu(): the text must end with "…" exactly when this is set, and
    // triggering the entry must show a dialog exactly when it is set.
    bool opensDialog = false;
    // Such an entry must be greyed out while no image is open and enabled while one is.
    bool needsImage = false;
};
// Order, texts and number of rows are all compared with the live menu, so a change to the menu
// needs the same change here. A new entry also needs a mnemonic that no other row uses.
const MenuEntry kCornerMenu[] = {
    {"mnuRecenti", "Immagini &recenti"},
    {"actVerifica", "Veri&fica immagine…", "", true, true},
    {"actSceltaDat", "Scegli file &DAT…", "", true, true},
    {},
    {"actPanoramica", "Pa&noramica squadre", "Ctrl+T"},
    {"actConfronta", "Confronta &con…", "", true, true},
    {},
    {"actEsportaPatch", "Esporta &patch…", "", true, true},
    {"actPreparaEmulatore", "Prepara per &emulatore…", "", true, true},
    {"actApplicaPatch", "&Applica patch…", "", true, true},
    {},
    {"actEsportaTavolozza", "Esporta ta&volozza…", "", true, true},
    {"actImportaTavolozza", "&Importa tavolozza…", "", true, true},
    {},
    {"mnuLingua", "&Lingua"},
    {"actEsci", "E&sci", "Ctrl+Q"},
};

// Every dialog the window has shown so far: messages, and the dialogs left unanswered.
int Dialogs_Shown(const Harness& h) {
    // The counters add up over the life of the Harness, so one value says little; cornerMenu()
    // compares the values before and after a trigger.
    return int(h.dialogs.messages.size()) + h.dialogs.unansweredDialogs +
           h.dialogs.patchExportQuestions;
}

std::vector<std::uint64_t> Damaged(const QString& path) {
    vt::Image image;
    // Opened for reading, so looking for damage cannot alter the file under test. If the open
    // fails, the result is one impossible sector number, not an empty list, which a test would
    // take for an undamaged image.
    if (!image.Open_Image(QFile::encodeName(path).toStdString(), vt::OpenMode::MustExist,
                          vt::Access::ReadOnly))
        return {~0ull};
    return vt::Verify_Image(image).damaged;
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data fills
// the table for the slot of the same name, which then runs once per row.
class DesktopTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        // Static, so that the object outlives this call and `sandbox` stays valid for every later
        // test.
        static Settings_Sandbox settings;
        sandbox = &settings;
    }
    // Runs before each row, not just each test function, so no row sees recent images, folders, a
    // window place, a DAT or a language left by an earlier one.
    void init() { sandbox->Clear(); }

    void drop_data();
    void drop();
    void recentImages();
    void windowPlace_data();
    void windowPlace();
    void fitOnScreen_data();
    void fitOnScreen();
    void startSize_data();
    void startSize();
    void lastFolders();
    void checkAsksBeforeRepair_data();
    void checkAsksBeforeRepair();
    void check_data();
    void check();
    void proof();
    void tickedRepair();
    void saveThroughSheet();
    void cornerMenu_data();
    void cornerMenu();
    void english();
    void languageSetting();
};

// The first column picks the branch in drop() that builds the dropped list; the second is matched
// as part of the message, so the wording around it may change freely.
void DesktopTest::drop_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("refusal"); // part of the message; empty when the drop opens
    QTest::newRow("one image") << "one"
                               << "";
    QTest::newRow("several files") << "several"
                                   << "una sola immagine CD per volta";
    QTest::newRow("a folder") << "folder"
                              << "è una cartella";
    QTest::newRow("no such file") << "missing"
                                  << "non esiste";
    QTest::newRow("not on this computer") << "remote"
                                          << "su questo computer";
    QTest::newRow("held by another program") << "held"
                                             << "Accesso negato, Immagine CD già aperta";
}

void DesktopTest::drop() {
    QFETCH(QString, what);
    QFETCH(QString, refusal);
    Harness h;
    QVERIFY(h.Start());
    // A team is selected beforehand so that the outcome shows: a successful drop must clear the
    // selection, and a refused one must leave it at index 0.
    h.Pick(QStringLiteral("cboSeqSQ"), 0);
    const QString other = Make_Image(h.dir.filePath(QStringLiteral("other.bin")));
    const QString second = Make_Image(h.dir.filePath(QStringLiteral("second.bin")));
    // Declared at test level because the "held" row needs the image to stay open in this object
    // while the drop is handled. In the other rows it stays unused.
    vt::Image holder;
    // This single file serves both "one" and "held". "several" appends to the list, and the
    // remaining branches replace it.
    QList<QUrl> urls{QUrl::fromLocalFile(other)};
    if (what == "several")
        urls << QUrl::fromLocalFile(second);
    else if (what == "folder")
        urls = {QUrl::fromLocalFile(h.dir.path())};
    else if (what == "missing")
        urls = {QUrl::fromLocalFile(h.dir.filePath(QStringLiteral("gone.bin")))};
    else if (what == "remote")
        urls = {QUrl(QStringLiteral("https://example.org/game.bin"))};
    else if (what == "held")
        QVERIFY(holder.Open_Image(QFile::encodeName(other).toStdString()).ok);

    Drop(h.window.get(), urls);

    const QStringList texts = h.Message_Texts();
    if (refusal.isEmpty()) {
        QCOMPARE(texts, QStringList());
        QVERIFY(Held(other));
        // Opening the dropped image must also let go of the one the window started with.
        QVERIFY(!Held(h.imagePath));
        QCOMPARE(h.Get<QComboBox>(QStringLiteral("cboSeqSQ"))->currentText(), QString());
        QCOMPARE(vt::ui::Recent_Images().value(0), other);
        return;
    }
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts[0].contains(refusal), qPrintable(texts[0]));
    // Checked in each refused row: trying to open a path that does not exist must not create a
    // file there.
    QVERIFY(!QFile::exists(h.dir.filePath(QStringLiteral("gone.bin"))));
    if (what == "held") { // as "Apri Immagine CD": the old image is closed, the program ends
        QVERIFY(h.dialogs.ended);
        return;
    }
    QCOMPARE(h.dialogs.messages[0].icon, QMessageBox::Warning);
    // Refusals made before the open attempt leave the window as it was: the first image still
    // held, the program running and the team still selected.
    QVERIFY(Held(h.imagePath));
    QVERIFY(!h.dialogs.ended);
    QCOMPARE(h.Get<QComboBox>(QStringLiteral("cboSeqSQ"))->currentIndex(), 0);
}

void DesktopTest::recentImages() {
    Harness h;
    QVERIFY(h.Start());
    // Kept newest first, like the menu. The image opened by Start() is the oldest entry and ends
    // up last.
    QStringList opened{h.imagePath};
    // Nine new images plus the starting one give ten paths. The expected list below indexes into
    // them, so vt::ui::kRecentImages must not exceed ten.
    for (int n = 1; n <= 9; ++n) {
        opened.prepend(Make_Image(h.dir.filePath(QStringLiteral("image%1.bin").arg(n))));
        // The answer is queued before the click because the button asks for a file at once and
        // takes the answer from the queue.
        h.dialogs.answer(opened.first());
        h.Click(QStringLiteral("cmdOpen"));
    }
    // Opened again: it moves to the top instead of taking a second entry.
    h.dialogs.answer(opened[4]);
    h.Click(QStringLiteral("cmdOpen"));
    // Before the move, index 4 is image5. Afterwards the list runs image5, image9, image8, image7,
    // image6, image4 and so on, and the next line deletes image8, now at index 2.
    opened.move(4, 0);
    QVERIFY(QFile::remove(opened[2]));

    QList<QPair<QString, bool>> expected;
    // A deleted image keeps its place in the menu but cannot be picked, so just the entry at index
    // 2 is expected to be disabled.
    for (int n = 0; n < vt::ui::kRecentImages; ++n)
        expected << qMakePair(opened[n], n != 2);
    QCOMPARE(Recent_Entries(h), expected);

    // A pick opens that image through the same path as the button.
    auto* menu = h.Get<QMenu>(QStringLiteral("mnuRecenti"));
    // Index 3 is image7, which moves to the top. image5 and image9 slide down to positions 1 and 2
    // of the menu, while `opened` keeps its old order.
    menu->actions().at(3)->trigger();
    QVERIFY(Held(opened[3]));
    // This call also refreshes the menu. Without it the next line would look at the entries from
    // before the pick and not find image9 at index 2.
    QCOMPARE(Recent_Entries(h).value(0), qMakePair(opened[3], true));
    // Gone between showing the menu and the pick: told, and no empty file made in its place.
    QCOMPARE(menu->actions().at(2)->data().toString(), opened[1]);
    QVERIFY(QFile::remove(opened[1]));
    // The entry was enabled when the menu was last filled, so the trigger goes through and the
    // handler itself has to notice that the file is gone.
    menu->actions().at(2)->trigger();
    QCOMPARE(h.Message_Texts().size(), 1);
    QVERIFY(h.Message_Texts()[0].contains(QStringLiteral("non si trova più")));
    QVERIFY(!QFile::exists(opened[1]));
    // The failed pick must not cost the user the open image: image7 is still held.
    QVERIFY(Held(opened[3]));
}

void DesktopTest::windowPlace_data() {
    QTest::addColumn<int>("screen");    // of the two screens set up in main()
    QTest::addColumn<QPoint>("offset"); // from that screen's top left corner
    QTest::addColumn<bool>("kept");     // comes back exactly where it was
    QTest::newRow("first screen") << 0 << QPoint(10, 20) << true;
    QTest::newRow("second screen") << 1 << QPoint(30, 40) << true;
    // Both off-screen rows use offsets far larger than the two screens together, which span 2560
    // by 800, so no part of the window would be visible without a correction.
    QTest::newRow("past the right and bottom edges") << 0 << QPoint(5000, 4000) << false;
    QTest::newRow("above and left of the screen") << 0 << QPoint(-3000, -2000) << false;
}

// The first Harness lives in an inner block, so its window is closed and destroyed before the
// second one starts and reads the remembered place.
void DesktopTest::windowPlace() {
    QFETCH(int, screen);
    QFETCH(QPoint, offset);
    QFETCH(bool, kept);
    // Holds with the layout that main() sets up for the offscreen platform. Stopping here keeps
    // at(screen) below within range.
    QCOMPARE(QGuiApplication::screens().size(), 2);
    QScreen* target = QGuiApplication::screens().at(screen);
    QRect placed;
    {
        Harness h;
        QVERIFY(h.Start());
        // Slightly larger than the minimum, so that the size is one the window can take and still
        // differs from the smallest one.
        h.window->setGeometry(QRect(target->availableGeometry().topLeft() + offset,
                                    h.window->minimumSizeHint() + QSize(40, 30)));
        // Read back from the window, since the comparison should be with the place it really took,
        // not with the one requested.
        placed = h.window->geometry();
        h.window->close();
    }
    Harness h;
    QVERIFY(h.Start());
    const QRect restored = h.window->geometry();
    // The size has to survive in all rows; a window that was off the screen may be moved but not
    // resized.
    QCOMPARE(restored.size(), placed.size());
    if (kept)
        QCOMPARE(restored, placed);
    // For the off-screen rows the first screen is expected, although (5000, 4000) lies beyond the
    // second screen as well, whose right edge is at 2560.
    QCOMPARE(h.window->screen(), target);
    QVERIFY(target->availableGeometry().contains(restored));
}

void DesktopTest::fitOnScreen_data() {
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("fitted");
    const QRect screen(100, 50, 800, 600); // a second screen right of the first
    // A minimum of one pixel, too small to limit any of the rows that use it.
    const QSize none(1, 1);
    // The screen covers x 100 to 900 and y 50 to 650. A rectangle that lies within these bounds
    // comes back unchanged.
    QTest::newRow("inside") << QRect(150, 60, 300, 200) << none << QRect(150, 60, 300, 200);
    QTest::newRow("past the right edge")
        << QRect(850, 60, 300, 200) << none << QRect(600, 60, 300, 200);
    // Each axis is handled on its own: -400 is raised to the left edge 100 and -90 to the top edge
    // 50, with the size kept.
    QTest::newRow("left of and above")
        << QRect(-400, -90, 300, 200) << none << QRect(100, 50, 300, 200);
    // The bottom edge is at 50 + 600 = 650, so a height of 200 puts the top at 450. The right edge
    // row works alike: 900 - 300 = 600.
    QTest::newRow("past the bottom edge")
        << QRect(150, 640, 300, 200) << none << QRect(150, 450, 300, 200);
    // Here the size gives way: 1000x700 is cut to 800x600, which leaves the screen's own corner as
    // the one place to put it.
    QTest::newRow("larger than the screen") << QRect(0, 0, 1000, 700) << none << screen;
    QTest::newRow("as large, moved off") << QRect(900, 650, 800, 600) << none << screen;
    // A width of 900 is the minimum and exceeds the screen's 800, so it is kept and the left edge
    // goes to 100, letting the right side hang over. The height still fits, which gives 650 - 300
    // = 350 for the top.
    QTest::newRow("cannot shrink to the screen")
        << QRect(700, 500, 900, 300) << QSize(900, 100) << QRect(100, 350, 900, 300);
}

void DesktopTest::fitOnScreen() {
    QFETCH(QRect, saved);
    QFETCH(QSize, minimum);
    QFETCH(QRect, fitted);
    // The screen is written out again here and has to match the one in fitOnScreen_data(), from
    // which the expected rectangles are worked out.
    QCOMPARE(vt::ui::Fit_On_Screen(saved, QRect(100, 50, 800, 600), minimum), fitted);
}

void DesktopTest::startSize_data() {
    QTest::addColumn<QSize>("room");
    QTest::addColumn<QSize>("size");
    // The window's own size 893x520, its smallest 893x438.
    QTest::newRow("roomy screen") << QSize(1904, 1032) << QSize(893, 520);
    // 480 lies between the smallest height 438 and the preferred 520, so the window shrinks to
    // just the height there is.
    QTest::newRow("low screen") << QSize(1904, 480) << QSize(893, 480);
    // Shrinking to 438 would not make the window fit into 352 either, so it keeps its full height
    // of 520.
    QTest::newRow("lower than the smallest") << QSize(1904, 352) << QSize(893, 520);
    QTest::newRow("narrow and low, as 800x800 at scale 2") << QSize(384, 352) << QSize(893, 520);
}

// The first two arguments are the preferred and the smallest size; only the room varies between
// rows.
void DesktopTest::startSize() {
    QFETCH(QSize, room);
    QFETCH(QSize, size);
    QCOMPARE(vt::ui::Start_Size(QSize(893, 520), QSize(893, 438), room), size);
}

void DesktopTest::lastFolders() {
    QTemporaryDir dir;
    const QString patches = dir.filePath(QStringLiteral("patches"));
    const QString palettes = dir.filePath(QStringLiteral("palettes"));
    // The folders must really exist, because a remembered folder that is gone is answered with the
    // fallback, as the end of this part shows. The files named below need not exist.
    QVERIFY(QDir().mkpath(patches) && QDir().mkpath(palettes));
    const QString fallback = QStringLiteral("/program");
    // Nothing has been remembered yet, since init() cleared the settings.
    QCOMPARE(vt::ui::Last_Folder(QStringLiteral("patch"), fallback), fallback);

    vt::ui::Remember_Folder(QStringLiteral("patch"), patches + QStringLiteral("/fix.ppf"));
    vt::ui::Remember_Folder(QStringLiteral("palette"), palettes + QStringLiteral("/team.gpl"));
    vt::ui::Remember_Folder(QStringLiteral("palette"), QString()); // a cancel keeps the folder
    // What was remembered is a file's path, and what comes back is its folder. The two kinds are
    // kept apart, so patches and palettes do not overwrite each other.
    QCOMPARE(vt::ui::Last_Folder(QStringLiteral("patch"), fallback), patches);
    QCOMPARE(vt::ui::Last_Folder(QStringLiteral("palette"), fallback), palettes);
    QCOMPARE(vt::ui::Last_Folder(QStringLiteral("sheet"), fallback), fallback);
    QVERIFY(QDir(patches).removeRecursively());
    // The setting still names the deleted folder, but a dialog could not start there, so the
    // fallback is returned.
    QCOMPARE(vt::ui::Last_Folder(QStringLiteral("patch"), fallback), fallback);

    // The image and kit file dialogs keep starting in the program's folder.
    Harness h;
    QVERIFY(h.Start());
    // Plants a folder under a name the image dialog might look up, so that the check below would
    // fail if the dialog started to use remembered folders.
    vt::ui::Remember_Folder(QStringLiteral("image"), palettes + QStringLiteral("/x.bin"));
    h.Click(QStringLiteral("cmdOpen"));
    h.Pick(QStringLiteral("cboSeqSQ"), 0);
    h.Click(QStringLiteral("cmdImp"));
    // Both clicks must have asked for a file; otherwise the loop below could pass without checking
    // anything.
    QCOMPARE(h.dialogs.requests.size(), 2u);
    for (const vt::ui::FileRequest& request : h.dialogs.requests)
        QCOMPARE(request.folder, h.ProgramFolder());
}

void DesktopTest::checkAsksBeforeRepair_data() {
    QTest::addColumn<int>("answer"); // 0 "Ripara", 1 "Chiudi"
    QTest::addColumn<vt::ui::SaveChoice>("choice");
    // In this row no save question comes up, so the queued choice plays no part in the outcome.
    QTest::newRow("closed: nothing asked") << 1 << vt::ui::SaveChoice::Stay;
    QTest::newRow("repair, stay") << 0 << vt::ui::SaveChoice::Stay;
    QTest::newRow("repair, drop") << 0 << vt::ui::SaveChoice::Discard;
}

// The check only reads: unsaved edits are asked about once the user asks for the repair.
void DesktopTest::checkAsksBeforeRepair() {
    QFETCH(int, answer);
    QFETCH(vt::ui::SaveChoice, choice);
    Harness h;
    // Set before Start(), so that the window starts with the damaged image and not with the one
    // the fixture prepared.
    h.imagePath = Damaged_Sample(h.dir, 1135);
    // Taken after the damage was done: equality with `before` later means that the damage is still
    // there and nothing at all was written.
    const QByteArray before = Read_All(h.imagePath);
    QVERIFY(h.Start());
    h.Pick(QStringLiteral("cboSeqSQ"), 0);
    h.Click(QStringLiteral("optByte8"));
    // The End and Home keys drive the sliders to their extremes through the same key handling a
    // user would trigger, so the edit does not depend on the colour found there.
    for (const char* slider : {"HScroll1", "HScroll3"}) // magenta, no colour of the sample's kits
        QTest::keyClick(h.Get<QScrollBar>(QString::fromLatin1(slider)), Qt::Key_End);
    QTest::keyClick(h.Get<QScrollBar>(QStringLiteral("HScroll2")), Qt::Key_Home);
    h.Click(QStringLiteral("cmdMod"));
    QVERIFY(h.window->isWindowModified());
    // Captions with the edit applied. They tell later whether the edit was kept or thrown away.
    const QStringList edited = h.Captions();
    // Both answers are queued before the trigger, because the check, its result and the save
    // question all run within that one call.
    h.dialogs.answerButton(answer);
    h.dialogs.answerSave(choice);
    Action(h, "actVerifica")->trigger();
    QCOMPARE(h.dialogs.questions.size(), 1u); // the check ran and told what it found
    QCOMPARE(h.dialogs.saveQuestions.size(), qsizetype(answer == 0 ? 1 : 0));
    // Repair goes ahead just in the row that presses "Ripara" and then discards the edits. Staying
    // cancels the repair, and closing does not get as far as the question.
    const bool repaired = answer == 0 && choice == vt::ui::SaveChoice::Discard;
    // The three outcomes go together: either the file changed and the edits are gone, or the file
    // is byte for byte the same and the edits are still there, unsaved.
    QCOMPARE(Read_All(h.imagePath) != before, repaired);
    QCOMPARE(h.Captions() == edited, !repaired);
    QCOMPARE(h.window->isWindowModified(), !repaired);
}

void DesktopTest::check_data() {
    QTest::addColumn<int>("answer"); // the button pressed on the result: 0 "Ripara", 1 "Chiudi"
    QTest::newRow("repaired") << 0;
    QTest::newRow("left as it is") << 1;
}

void DesktopTest::check() {
    QFETCH(int, answer);
    constexpr std::uint64_t kDamaged = 1135; // a sector of the palette tables
    Harness h;
    // The sample is used here because its sectors are whole Mode 2 Form 1 ones, so the flipped
    // byte shows up as damage. The fixture's own image, checked at the end, has no sync marks and
    // is counted differently.
    h.imagePath = Damaged_Sample(h.dir, kDamaged);
    const QByteArray before = Read_All(h.imagePath);
    QVERIFY(h.Start());
    h.dialogs.answerButton(answer);
    QCOMPARE(Action(h, "actVerifica")->text(), QStringLiteral("Veri&fica immagine…")); // it asks
    Action(h, "actVerifica")->trigger();

    QCOMPARE(h.dialogs.questions.size(), 1u);
    const auto& question = h.dialogs.questions[0];
    QCOMPARE(question.buttons, QStringList({QStringLiteral("&Ripara"), QStringLiteral("&Chiudi")}));
    QCOMPARE(question.message.title, QStringLiteral("Velmora_Tinto"));
    const QString text = question.message.text;
    // One damaged sector is still counted under its mode, so Form 1 accounts for every sector of
    // the sample and the other two kinds stay at zero.
    for (const QString& line : {QStringLiteral("Settori controllati: %1\n").arg(vt::kSampleSectors),
                                QStringLiteral("Mode 1: 0\n"),
                                QStringLiteral("Mode 2 Form 1: %1\n").arg(vt::kSampleSectors),
                                QStringLiteral("Mode 2 Form 2: 0\n"),
                                QStringLiteral("Settori danneggiati: 1 (%1).").arg(kDamaged)})
        QVERIFY2(text.contains(line), qPrintable(text));

    if (answer == 1) {
        // Closing the result is silent: no further message and not a byte changed.
        QCOMPARE(h.Message_Texts(), QStringList());
        QVERIFY(Read_All(h.imagePath) == before);
        return;
    }
    QCOMPARE(h.Message_Texts(),
             QStringList(QStringLiteral("Settori riparati: %1.\nLa riparazione si può annullare "
                                        "come ogni altro salvataggio.")
                             .arg(kDamaged)));
    // The window lets go of the image first, so that the checks below can open the file
    // themselves.
    h.window->close();
    QVERIFY(Damaged(h.imagePath).empty());
    // One journaled save: undoing it brings the damaged sector back byte for byte.
    vt::Image image;
    QVERIFY(image.Open_Image(QFile::encodeName(h.imagePath).toStdString()).ok);
    // Takes back a single save. That this alone restores `before` shows that the repair went
    // through the journal and left no write outside it.
    QVERIFY(vt::Undo(image, 1).ok());
    // Closed before the file is read, so that the comparison sees its final state.
    image.Close_Image();
    QVERIFY(Read_All(h.imagePath) == before);

    // A sound image: the counts alone, nothing to repair.
    Harness sound;
    QVERIFY(sound.Start());
    // With nothing to repair there is no choice to offer, so the result comes as a plain message
    // and not as a question with buttons.
    Action(sound, "actVerifica")->trigger();
    QCOMPARE(sound.dialogs.questions.size(), 0u);
    QCOMPARE(sound.Message_Texts().size(), 1);
    QVERIFY(sound.Message_Texts()[0].contains(QStringLiteral("Nessun settore danneggiato.")));
    QVERIFY(sound.Message_Texts()[0].contains(
        QStringLiteral("Senza sincronismo (audio o dati non grezzi): %1")
            .arg(kImageBytes / qint64(vt::kSectorSize))));
}

// "Verifica immagine" through a CUE sheet after a save: the hashes of the image, of its original
// and of each track, and the match of each in the DAT chosen once.
void DesktopTest::proof() {
    Harness h;
    const QString data = h.dir.filePath(QStringLiteral("Calcio.bin"));
    const QString audio = h.dir.filePath(QStringLiteral("Calcio (Track 2).bin"));
    const QString cue = h.dir.filePath(QStringLiteral("Calcio.cue"));
    QVERIFY(vt::Make_Sample_Image(QFile::encodeName(data).toStdString()).ok);
    // Read before the save below, so it stands for the image before its first save.
    const QByteArray original = Read_All(data);
    Write_All(audio, QByteArray(20 * int(vt::kSectorSize), '\x11'));
    Write_All(cue, "FILE \"Calcio.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                   "FILE \"Calcio (Track 2).bin\" BINARY\n  TRACK 02 AUDIO\n"
                   "    INDEX 01 00:00:00\n");
    {
        vt::Image image;
        QVERIFY(image.Open_Image(QFile::encodeName(data).toStdString()).ok);
        const vt::ByteRun run{1000001, vt::Bytes(4, 0x42)};
        // Four bytes change through a journaled save. From here on the file and its original have
        // different hashes, which lets the report be checked for both.
        QVERIFY(vt::Save_Runs(image, std::span(&run, 1), {"prova"}).ok);
    }
    // Hashes with the core's own function, so the test checks which bytes are hashed and where the
    // result appears, not the SHA-1 algorithm itself.
    const auto sha1 = [](const QByteArray& bytes) {
        return QString::fromStdString(
            vt::Hash_Bytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                     std::size_t(bytes.size())))
                .sha1);
    };
    const QString dat = h.dir.filePath(QStringLiteral("redump.dat"));
    // Both games carry the same SHA-1, but "Altro" gives a size of 1, so a match on the hash alone
    // would wrongly name it. The digest is written in upper case to show that letter case does not
    // matter. arg() replaces every %2 at once, which fills both entries.
    Write_All(dat,
              QStringLiteral("<datafile><game name=\"Calcio (Europe)\"><rom name=\"Calcio.bin\" "
                             "size=\"%1\" sha1=\"%2\"/></game><game name=\"Altro\"><rom "
                             "name=\"a.bin\" size=\"1\" sha1=\"%2\"/></game></datafile>")
                  .arg(original.size())
                  .arg(sha1(original).toUpper())
                  .toUtf8());

    h.imagePath = cue;
    QVERIFY(h.Start());
    // A file that is no DAT is refused and not remembered.
    h.dialogs.answer(data);
    // The answer queued is the image itself, which is not a DAT. It must lead to a message and
    // leave the setting empty.
    Action(h, "actSceltaDat")->trigger();
    QCOMPARE(h.Message_Texts().size(), 1);
    QVERIFY2(h.Message_Texts()[0].startsWith(QStringLiteral("File DAT non usato.")),
             qPrintable(h.Message_Texts()[0]));
    QCOMPARE(vt::ui::Dat_Setting(), QString());

    h.dialogs.answer(dat);
    // Choosing a usable DAT runs the check as well: the second message is already the full report.
    Action(h, "actSceltaDat")->trigger();
    QCOMPARE(vt::ui::Dat_Setting(), dat);
    QCOMPARE(h.Message_Texts().size(), 2);
    const QString text = h.Message_Texts()[1];
    // Hash of the file as it is after the save, which the DAT does not list; the original's hash
    // is the one that matches.
    const QString now = sha1(Read_All(data));
    // Several parts span more than one line on purpose. They tie a hash to the DAT line right
    // after it and to the heading that follows, so a correct hash under the wrong heading fails.
    for (const QString& part :
         {QStringLiteral("Hash di Calcio.bin:\n"),
          QStringLiteral("SHA-1: %1\nDAT: nessuna corrispondenza\nOriginale, prima del primo "
                         "salvataggio:\n")
              .arg(now),
          QStringLiteral("SHA-1: %1\nDAT: Calcio (Europe) (Calcio.bin)\nTraccia 1 (Calcio.bin):\n")
              .arg(sha1(original)),
          QStringLiteral("Traccia 2 (Calcio (Track 2).bin):\n"),
          QStringLiteral("SHA-1: %1\n").arg(sha1(Read_All(audio))),
          QStringLiteral("Foglio CUE (Calcio.cue):\n")})
        QVERIFY2(text.contains(part), qPrintable(text + "\n--- missing:\n" + part));
    // The entry with the right hash but the wrong size must not be reported.
    QVERIFY(!text.contains(QStringLiteral("Altro")));

    // Remembered: the next check matches again without asking.
    Action(h, "actVerifica")->trigger();
    // Still the two requests from choosing the DAT, so the third report came without another file
    // dialog.
    QCOMPARE(h.dialogs.requests.size(), 2u);
    QCOMPARE(h.Message_Texts().size(), 3);
    QVERIFY(h.Message_Texts()[2].contains(QStringLiteral("DAT: Calcio (Europe) (Calcio.bin)")));
}

// With several damaged sectors "Ripara" lists them ticked; only those left ticked are repaired.
void DesktopTest::tickedRepair() {
    Harness h;
    h.imagePath = Damaged_Sample(h.dir, 1135);
    {
        QFile file(h.imagePath);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // A second sector is damaged by overwriting a user data byte. The block closes the file
        // before the window opens it.
        QVERIFY(file.seek(qint64(1000 * vt::kSectorSize + vt::kUserDataOffset + 7)));
        QVERIFY(file.write("\x01", 1) == 1);
    }
    QVERIFY(h.Start());
    h.dialogs.answerButton(0);                  // Ripara
    // Ticks are positions in the list, not sector numbers. The list is ascending, so 0 is sector
    // 1000 and 1 is sector 1135, although 1135 was damaged first.
    h.dialogs.answerTicks(std::vector<int>{1}); // sector 1135 only
    Action(h, "actVerifica")->trigger();
    // The result text mentions copy protection, as a reason to let the user choose sectors instead
    // of repairing them all.
    QVERIFY2(h.dialogs.questions[0].message.text.contains(QStringLiteral("protezione dalla copia")),
             qPrintable(h.dialogs.questions[0].message.text));
    QCOMPARE(h.dialogs.tickLists.size(), 1u);
    QCOMPARE(h.dialogs.tickLists[0],
             QStringList({QStringLiteral("Settore 1000"), QStringLiteral("Settore 1135")}));
    QCOMPARE(h.Message_Texts().back(),
             QStringLiteral("Settori riparati: 1135.\nLa riparazione si può annullare come ogni "
                            "altro salvataggio."));
    h.window->close();
    // Sector 1000 was unticked and must still be damaged, while 1135 no longer appears.
    QCOMPARE(Damaged(h.imagePath), std::vector<std::uint64_t>{1000});

    // Nothing left ticked, or the list cancelled: nothing written.
    Harness again;
    again.imagePath = Damaged_Sample(again.dir, 1135);
    {
        QFile file(again.imagePath);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Sector 3 joins 1135, because the list with ticks is expected when more than one sector
        // is damaged.
        QVERIFY(file.seek(qint64(3 * vt::kSectorSize + vt::kUserDataOffset + 7)));
        QVERIFY(file.write("\x01", 1) == 1);
    }
    const QByteArray before = Read_All(again.imagePath);
    QVERIFY(again.Start());
    again.dialogs.answerButton(0);
    // An empty list means confirmed with nothing ticked, which is answered with a message. The
    // nullopt further down means the list was cancelled, which must stay silent.
    again.dialogs.answerTicks(std::vector<int>{});
    Action(again, "actVerifica")->trigger();
    QCOMPARE(again.Message_Texts().back(),
             QStringLiteral("Nessun settore scelto: nulla è stato scritto."));
    again.dialogs.answerButton(0);
    again.dialogs.answerTicks(std::nullopt);
    // Counted just before the second run, so that the comparison shows the cancel added no
    // message.
    const std::size_t messages = again.dialogs.messages.size();
    Action(again, "actVerifica")->trigger();
    QCOMPARE(again.dialogs.messages.size(), messages);
    // The list was shown in both runs, so the silence comes from the cancel and not from a check
    // that stopped earlier.
    QCOMPARE(again.dialogs.tickLists.size(), 2u);
    QVERIFY(Read_All(again.imagePath) == before);
}

// An image opened through a one-file CUE sheet: a save goes into the data track, the audio track
// after it and the sheet stay as they were, and the journal lies beside the file.
void DesktopTest::saveThroughSheet() {
    Harness h;
    const QString disc = h.dir.filePath(QStringLiteral("disc.bin"));
    QVERIFY(vt::Make_Sample_Image(QFile::encodeName(disc).toStdString()).ok);
    const QByteArray data = Read_All(disc);
    const QByteArray audio(300 * int(vt::kSectorSize), '\x5A');
    // Both tracks share one file: the data sectors first, then 300 sectors of audio.
    Write_All(disc, data + audio);
    const QString cue = h.dir.filePath(QStringLiteral("disc.cue"));
    // At 75 frames a second, 00:16:00 is frame 1200, so track 2 starts 1200 sectors into the file.
    // The sheet spells the name in capitals while the file on disk is lower case, so the lookup
    // has to cope with the difference.
    const QByteArray sheet =
        "FILE \"DISC.BIN\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
        "  TRACK 02 AUDIO\n    INDEX 01 00:16:00\n";
    Write_All(cue, sheet);
    h.imagePath = cue;
    QVERIFY(h.Start());
    QCOMPARE(h.Message_Texts(), QStringList());

    h.Pick(QStringLiteral("cboSeqSQ"), 0);
    h.Click(QStringLiteral("optByte3"));
    auto* red = h.Get<QScrollBar>(QStringLiteral("HScroll1"));
    // Picks whichever of 96 and 0 differs from the present value in effect: 0 becomes 96, anything
    // else becomes 0. The edit is thus real and there is something to save.
    red->setValue(red->value() == 0 ? 96 : 0);
    h.Click(QStringLiteral("cmdMod"));
    h.Click(QStringLiteral("cmdSalva"));
    const QByteArray after = Read_All(disc);
    // A save replaces bytes in place. A changed length would shift the audio track away from the
    // position the sheet gives.
    QCOMPARE(after.size(), data.size() + audio.size());
    QVERIFY(after.left(data.size()) != data);
    QVERIFY(after.mid(data.size()) == audio);
    QVERIFY(Read_All(cue) == sheet);
    // The journal belongs to the file that was written, so it takes its name from the .bin and not
    // from the sheet.
    QVERIFY(QFile::exists(disc + QStringLiteral(".journal")));
    // The recent list keeps what the user opened, the sheet, so that picking it again brings back
    // the tracks too.
    QVERIFY(vt::ui::Recent_Images().value(0) == cue);
}

void DesktopTest::cornerMenu_data() {
    QTest::addColumn<QStringList>("opened"); // after the start, through Ctrl+O
    QTest::addColumn<bool>("open");
    QTest::newRow("as started") << QStringList() << true;
    // The folders in this path do not exist, so the open fails and the window is left without an
    // image.
    QTest::newRow("open failed") << QStringList{QStringLiteral("no/such/folder/other.bin")}
                                 << false;
    // A failed open followed by a good one: the entries that need an image must become available
    // again.
    QTest::newRow("opened again") << QStringList{QStringLiteral("no/such/folder/other.bin"),
                                                 QStringLiteral("game.bin")}
                                  << true;
}

void DesktopTest::cornerMenu() {
    QFETCH(QStringList, opened);
    QFETCH(bool, open);
    Harness h;
    QVERIFY(h.Start());
    for (const QString& name : opened) {
        h.dialogs.answer(h.dir.filePath(name));
        // Goes through the shortcut, not a button, so the test also covers Ctrl+O working from the
        // window.
        QTest::keySequence(h.window.get(), QKeySequence(QStringLiteral("Ctrl+O")));
    }
    QCOMPARE(h.window->windowTitle().endsWith(QStringLiteral("nessuna immagine CD aperta")), !open);
    auto* menu = h.Get<QMenu>(QStringLiteral("mnuComandi"));
    const QList<QAction*> actions = menu->actions();
    // Stops the test on a mismatch, so indexing the table by the menu's positions below stays
    // within bounds.
    QCOMPARE(actions.size(), qsizetype(std::size(kCornerMenu)));
    QStringList texts;
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const MenuEntry& entry = kCornerMenu[i];
        QAction* action = actions[i];
        QCOMPARE(action->isSeparator(), !entry.name);
        if (!entry.name)
            continue;
        // For a submenu the menu's action is just its handle; the name is set on the QMenu itself.
        const QString name = action->menu() ? action->menu()->objectName() : action->objectName();
        QCOMPARE(name, QString::fromLatin1(entry.name));
        QCOMPARE(action->text(), QString::fromUtf8(entry.text));
        texts << action->text();
        QVERIFY2(!QKeySequence::mnemonic(action->text()).isEmpty(), entry.name);
        QCOMPARE(action->text().endsWith(QStringLiteral("…")), entry.opensDialog);
        QCOMPARE(action->shortcut(), QKeySequence(QString::fromLatin1(entry.key)));
        // A key works while the menu is closed.
        QCOMPARE(h.window->actions().contains(action), !action->shortcut().isEmpty());
        QCOMPARE(action->isEnabled(), open || !entry.needsImage);
    }
    QVERIFY2(Clashing_Mnemonics(texts).isEmpty(), qPrintable(texts.join(QStringLiteral(" | "))));
    // The part below triggers entries that are disabled while no image is open, so it makes sense
    // just for the rows that end with one.
    if (!open)
        return;

    // "…" tells the truth: what ends with it shows a dialog, what does not shows none.
    h.Pick(QStringLiteral("cboSeqSQ"), 0);
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const MenuEntry& entry = kCornerMenu[i];
        // Submenus show entries and no dialog, and "actEsci" would end the window in the middle of
        // the loop.
        if (!entry.name || actions[i]->menu() || qstrcmp(entry.name, "actEsci") == 0)
            continue;
        // No answers are queued, so dialogs that come up are counted and left unanswered. The
        // difference matters, because the failed open in one row has already added to the count.
        const int before = Dialogs_Shown(h);
        actions[i]->trigger();
        QVERIFY2((Dialogs_Shown(h) > before) == entry.opensDialog, entry.name);
    }
}

void DesktopTest::english() {
    {
        // Held in a variable for the whole block, since a QTranslator stops translating once it is
        // destroyed. The Harness comes after it, so the window is built in English and goes away
        // before the translators do.
        const auto translators = vt::ui::Install_Translations(QStringLiteral("en"));
        QVERIFY(!translators.empty());
        Harness h;
        QVERIFY(h.Start());
        auto* tabs = h.Get<QTabWidget>(QStringLiteral("SSTab1"));
        QCOMPARE(tabs->tabText(0).remove(QLatin1Char('&')),
                 QStringLiteral("2D kit colour matches"));
        QCOMPARE(h.Get<QPushButton>(QStringLiteral("cmdOpen"))->text().remove(QLatin1Char('&')),
                 QStringLiteral("Open CD Image"));
        QCOMPARE(Action(h, "actVerifica")->text(), QStringLiteral("C&heck image…"));
        // Qt's own buttons follow.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));

        // The keys of the English mnemonics stay apart within each tab and the corner menu, where
        // every entry has one.
        QList<QStringList> groups;
        // One group per tab: the same key may serve on two tabs, as just one of them is visible at
        // a time.
        for (int tab = 0; tab < tabs->count(); ++tab)
            groups << Marked_Texts(tabs->widget(tab));
        // The last group collects the corner menu, whose keys need to differ just among
        // themselves.
        groups << QStringList();
        for (const QAction* action : h.Get<QMenu>(QStringLiteral("mnuComandi"))->actions()) {
            groups.last() << action->text();
            // Separators have no text and are exempt. They add empty strings to the group, which
            // the clash count ignores.
            QVERIFY2(action->isSeparator() || !QKeySequence::mnemonic(action->text()).isEmpty(),
                     qPrintable(action->text()));
        }
        for (const QStringList& texts : groups)
            QVERIFY2(Clashing_Mnemonics(texts).isEmpty(),
                     qPrintable(texts.join(QStringLiteral(" | "))));

        // The parts around the tabs: undo, the overview, the history, the status line and the
        // question on closing, with the core's own description of a save left as it is.
        auto* undo = h.Get<QToolButton>(QStringLiteral("cmdAnnullaSalvataggio"));
        QCOMPARE(undo->accessibleName(), QStringLiteral("Undo save"));
        QVERIFY2(
            undo->toolTip().startsWith(QStringLiteral("Undoes the last save into the image (")),
            qPrintable(undo->toolTip()));
        Action(h, "actPanoramica")->trigger();
        auto* overview = h.window->findChild<QWidget*>(QStringLiteral("frmPanoramica"));
        QVERIFY(overview);
        QCOMPARE(overview->windowTitle(), QStringLiteral("Team overview"));
        QCOMPARE(overview->findChild<QLabel*>(QStringLiteral("lblConteggio"))->text(),
                 QStringLiteral("%1 teams").arg(expected::kTeams2D));
        overview->close();

        h.Click(QStringLiteral("cmdCronologia"));
        auto* history = h.window->findChild<QDialog*>(QStringLiteral("dlgCronologia"));
        QVERIFY(history);
        QCOMPARE(history->windowTitle(), QStringLiteral("Save history"));
        QCOMPARE(history->findChild<QPushButton*>(QStringLiteral("cmdAnnullaFino"))->text(),
                 QStringLiteral("&Undo up to this one"));
        history->close();

        // Makes a small unsaved edit, one slider step, which the status line, the closing
        // question, the save and its undo below all refer to.
        h.Pick(QStringLiteral("cboSeqSQ"), 0);
        h.Click(QStringLiteral("optByte8"));
        QTest::keyClick(h.Get<QScrollBar>(QStringLiteral("HScroll1")), Qt::Key_Right);
        h.Click(QStringLiteral("cmdMod"));
        QCOMPARE(h.Get<QLabel>(QStringLiteral("statusLine"))->text(),
                 QStringLiteral("game.bin  ·  Ireland, Kit 1  ·  Unsaved changes"));
        // close() returns false when the window refuses the close event, so the window remains
        // usable for the steps that follow.
        QVERIFY(!h.window->close()); // no answer queued: the window stays
        QCOMPARE(h.dialogs.saveQuestions,
                 QStringList(QStringLiteral("The colours of Ireland, Kit 1 have unsaved changes.\n"
                                            "Save them into the CD image?")));
        h.Click(QStringLiteral("cmdSalva"));
        QCOMPARE(h.Get<QLabel>(QStringLiteral("statusOutcome"))->text(),
                 QStringLiteral("Saved: Ireland, Kit 1"));
        // The outcome text is translated, but the description after the colon comes from the core
        // and keeps its Italian wording, "1^ Divisa".
        h.Click(QStringLiteral("cmdAnnullaSalvataggio"));
        QCOMPARE(h.Get<QLabel>(QStringLiteral("statusOutcome"))->text(),
                 QStringLiteral("Save undone: Palette Ireland, 1^ Divisa"));
    }
    // Italian, the window's own language, needs no file of ours.
    const auto translators = vt::ui::Install_Translations(QStringLiteral("it"));
    // The standard buttons are translated by Qt's own texts, so "Annulla" shows that those are
    // loaded for Italian too.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annulla"));
    // Built without Start(): the captions exist as soon as the window does, and no image is needed
    // to read them.
    Harness h;
    QCOMPARE(h.Get<QPushButton>(QStringLiteral("cmdOpen"))->text().remove(QLatin1Char('&')),
             QStringLiteral("Apri Immagine CD"));
}

void DesktopTest::languageSetting() {
    Harness h;
    QVERIFY(h.Start());
    // Italian is the answer with empty settings, which init() ensures.
    QCOMPARE(vt::ui::Language_Setting(), QStringLiteral("it"));
    QVERIFY(Action(h, "actItaliano")->isChecked());
    Action(h, "actEnglish")->trigger();
    QCOMPARE(vt::ui::Language_Setting(), QStringLiteral("en"));
    // Told in the language just chosen, although the window around it is still Italian.
    QCOMPARE(h.Message_Texts(),
             QStringList(QStringLiteral("The window will be in English from the next start of the "
                                        "program.")));
    // Nothing changes before the next start.
    QCOMPARE(h.Get<QPushButton>(QStringLiteral("cmdOpen"))->text().remove(QLatin1Char('&')),
             QStringLiteral("Apri Immagine CD"));
    // Stands for the next start: a new window reads the stored choice and ticks the matching
    // entry.
    Harness next;
    QVERIFY(Action(next, "actEnglish")->isChecked());
}

// Two screens side by side, so that a window can come back on the second one.
int main(int argc, char* argv[]) {
    // Lives until main() returns, so the configuration file stays in place for as long as the
    // application runs.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(R"({"windowFrameMargins": false, "screens": [
            {"name": "left", "x": 0, "y": 0, "width": 1280, "height": 800},
            {"name": "right", "x": 1280, "y": 0, "width": 1280, "height": 800}]})") < 0)
        return 1;
    // Flushes the text to disk before the platform plugin reads it. Left to the destructor, that
    // would happen after the tests.
    file.close();
    // Has to come before the QApplication, which reads the variable while it is constructed. Any
    // other platform setting is left alone and then uses its own screens, so windowPlace() needs
    // two of them there.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    DesktopTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_desktop.moc"
