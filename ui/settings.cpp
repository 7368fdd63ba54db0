/*
 * Keeps the recent images, dialog folders, window place, language and DAT path in a per-user
 * QSettings store. The functions open a store object of their own through Store(), and what they
 * set is written out at the latest when that object is destroyed. The recent list has an extra
 * stage: one path may wait in memory until the window has painted, and whoever reads or changes
 * the list stores that path first, so the order of the calls is kept.
 */
#include "settings.h"

#include "language.h"
#include "mainwindow.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <utility>

namespace vt::ui {

namespace {

const QString kRecentKey = QStringLiteral("recentImages");
const QString kFolderGroup = QStringLiteral("folders/");
const QString kGeometryKey = QStringLiteral("window/geometry");
const QString kScreenKey = QStringLiteral("window/screen");
const QString kMaximizedKey = QStringLiteral("window/maximized");
const QString kLanguageKey = QStringLiteral("language");

std::unique_ptr<QSettings> Store() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QString::fromLatin1(kProgramName),
                                       QStringLiteral("velmora-tinto"));
}

// Cut on reading too, so a stored list longer than the limit still yields at most kRecentImages.
QStringList Stored_Recent_Images() {
    return Store()->value(kRecentKey).toStringList().mid(0, kRecentImages);
}

void Store_Recent_Image(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList recent = Stored_Recent_Images();
    // Removing before prepending moves a reopened image to the front instead of listing it twice.
    // The match is on the absolute path's exact text, so a symbolic link to the same file counts
    // as another image.
    recent.removeAll(absolute);
    recent.prepend(absolute);
    Store()->setValue(kRecentKey, recent.mid(0, kRecentImages));
}

// One slot for the whole process, not one a window; the reference lets callers assign it as well
// as read it.
QString& Waiting_Image() {
    static QString path; // empty: none
    return path;
}

// std::exchange empties the slot before the write starts, so a second call finds nothing and the
// path is stored once.
void Store_Waiting_Image() {
    if (!Waiting_Image().isEmpty())
        Store_Recent_Image(std::exchange(Waiting_Image(), QString()));
}

// Stores the waiting image when it goes: on the turn of the event loop after the window's first
// paint, or with the window.
class First_Frame_Watch final : public QObject {
  public:
    explicit First_Frame_Watch(QWidget& window) : QObject(&window) {
        window.installEventFilter(this);
    }
    ~First_Frame_Watch() override { Store_Waiting_Image(); }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The filter runs before the window handles the paint, so storing here would delay that
        // very frame; deleteLater puts it off to the event loop.
        if (event->type() == QEvent::Paint)
            deleteLater();
        // False lets the event go on to the window.
        return false;
    }
};

} // namespace

QStringList Recent_Images() {
    Store_Waiting_Image();
    return Stored_Recent_Images();
}

void Remember_Image(const QString& path) {
    Store_Waiting_Image();
    Store_Recent_Image(path);
}

void Remember_Image_After_First_Frame(QWidget& window, const QString& path) {
    // The slot holds one path, so an earlier one still waiting is stored before it is overwritten.
    Store_Waiting_Image();
    Waiting_Image() = path;
    new First_Frame_Watch(window);
}

QString Last_Folder(const QString& kind, const QString& fallback) {
    const QString folder = Store()->value(kFolderGroup + kind).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : fallback;
}

void Remember_Folder(const QString& kind, const QString& chosenFile) {
    if (chosenFile.isEmpty())
        return;
    Store()->setValue(kFolderGroup + kind, QFileInfo(chosenFile).absolutePath());
}

QRect Fit_On_Screen(const QRect& saved, const QRect& available, const QSize& minimum) {
    // The minimum is applied last, so it wins over the size of the screen.
    const QSize size = saved.size().boundedTo(available.size()).expandedTo(minimum);
    // Larger than the screen even so: its top left corner, with the title bar, stays on it.
    const auto place = [](int at, int extent, int begin, int room) {
        // In a width of 1000 from 0, a window 400 wide saved at 900 goes to 600, and one at -50
        // goes to 0. The first branch also keeps std::clamp from getting an upper bound below its
        // lower one.
        return extent >= room ? begin : std::clamp(at, begin, begin + room - extent);
    };
    return {place(saved.left(), size.width(), available.left(), available.width()),
            place(saved.top(), size.height(), available.top(), available.height()), size.width(),
            size.height()};
}

void Save_Window_Place(const QWidget& window) {
    auto store = Store();
    // The normal geometry, so that a maximised window comes back maximised over its own size.
    store->setValue(kGeometryKey,
                    window.isMaximized() ? window.normalGeometry() : window.geometry());
    store->setValue(kMaximizedKey, window.isMaximized());
    const QScreen* screen = window.screen();
    store->setValue(kScreenKey, screen ? screen->name() : QString());
}

QSize Start_Size(QSize hint, QSize minimum, QSize room) {
    const auto side = [](int wanted, int least, int free) {
        // Wanted 1200 with 1000 free gives 1000 when the least is 600; when the least is 1100, it
        // stays 1200.
        return least > free ? wanted : std::clamp(wanted, least, free);
    };
    return {side(hint.width(), minimum.width(), room.width()),
            side(hint.height(), minimum.height(), room.height())};
}

void Restore_Window_Place(QWidget& window) {
    auto store = Store();
    const QRect saved = store->value(kGeometryKey).toRect();
    // A missing key reads as a null rectangle, which is not valid, so a first run takes this
    // branch.
    if (!saved.isValid()) {
        constexpr QSize kFrame{16, 48}; // what a desktop's frame and title bar may take
        if (const QScreen* screen = window.screen())
            window.resize(Start_Size(window.sizeHint(),
                                     window.minimumSizeHint().expandedTo(window.minimumSize()),
                                     screen->availableGeometry().size() - kFrame));
        return;
    }
    const QString name = store->value(kScreenKey).toString();
    const QList<QScreen*> screens = QGuiApplication::screens();
    const auto same = std::find_if(screens.begin(), screens.end(),
                                   [&](const QScreen* s) { return s->name() == name; });
    // When no screen has the saved name, the primary one is used and Fit_On_Screen moves the
    // window into it.
    QScreen* screen = same != screens.end() ? *same : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    window.setGeometry(Fit_On_Screen(saved, screen->availableGeometry(),
                                     window.minimumSizeHint().expandedTo(window.minimumSize())));
    // Set after the geometry, so that leaving the maximised state returns to the saved size.
    if (store->value(kMaximizedKey).toBool())
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

QString Language_Setting() {
    const QString language = Store()->value(kLanguageKey).toString();
    // The setter stores whatever it is given, so the check is made on reading; a missing or
    // unknown value gives Italian.
    return Is_Language(language) ? language : QString::fromLatin1(kItalian);
}

void Set_Language_Setting(const QString& language) {
    Store()->setValue(kLanguageKey, language);
}

QString Dat_Setting() {
    return Store()->value(QStringLiteral("check/dat")).toString();
}

void Set_Dat_Setting(const QString& path) {
    Store()->setValue(QStringLiteral("check/dat"), path);
}

} // namespace vt::ui
