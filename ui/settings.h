#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace vt::ui {

// What the window remembers between runs, kept with QSettings under the program's own
// organisation and application names (never the system's defaults).

inline constexpr int kRecentImages = 8;

// The last images opened, the most recent first; at most kRecentImages.
QStringList Recent_Images();
// `path` becomes the first of the recent images; an older entry of it and the ninth go.
void Remember_Image(const QString& path);
// Remember_Image once `window` has painted its first frame: the write waits for the disk, the
// first frame need not. Done before then if the recent images are read or changed first, or the
// window goes.
void Remember_Image_After_First_Frame(QWidget& window, const QString& path);

// Where a file dialog of `kind` ("patch", "palette", "sheet" ...) starts: the folder of the file
// last chosen in such a dialog while it still exists, else `fallback`. The image and kit file
// dialogs keep starting in the program's folder and use neither.
QString Last_Folder(const QString& kind, const QString& fallback);
// Remembers the folder of `chosenFile` for dialogs of `kind`; an empty path (cancel) changes
// nothing.
void Remember_Folder(const QString& kind, const QString& chosenFile);

// The window's size and position, and its screen by name.
void Save_Window_Place(const QWidget& window);
// Puts the window back where it was saved, on the same screen when that is still there, and
// always wholly on a screen; with nothing saved, gives it its Start_Size on its screen.
void Restore_Window_Place(QWidget& window);
// A first window size: `hint` where `room` holds it, else as much as `room` holds, never below
// `minimum`. Where not even `minimum` fits, shrinking gains nothing, and that side takes `hint`
// (unlike Qt's own first size, two thirds of the screen, which starves the kit pictures of a
// small or highly scaled screen).
QSize Start_Size(QSize hint, QSize minimum, QSize room);
// `saved` moved, and shrunk when it is larger, so that it lies inside `available`; never smaller
// than `minimum`, and then at least its top left corner inside.
QRect Fit_On_Screen(const QRect& saved, const QRect& available, const QSize& minimum = {});

// The DAT file last chosen for "Verifica immagine", or "" when none was.
QString Dat_Setting();
void Set_Dat_Setting(const QString& path);

// "it" (the default) or "en": the window's language from the next start.
QString Language_Setting();
void Set_Language_Setting(const QString& language);

} // namespace vt::ui
