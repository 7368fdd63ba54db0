#pragma once

#include <QColor>
#include <QString>

#include <string>
#include <string_view>

class QButtonGroup;
class QKeySequence;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace vt::ui {

// The entry a drop-down list has selected, or -1 when its text names no entry (nothing
// picked, or the user has typed over the pick).
int Selected_Entry(const QComboBox* list);

// Texts from the image and kit files are single-byte characters, one per byte.
QString From_Bytes(std::string_view bytes);
std::string To_Bytes(const QString& text);

void Set_Background(QWidget* widget, const QColor& colour);

// `widget`, with the objectName that tests, accessibility and the user's guide know it by.
template <typename T> T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A label whose text is never read as markup.
QLabel* Plain_Label(const QString& text, const char* name);
QPushButton* Button(const QString& text, const char* name);
// A frame without a caption.
QGroupBox* Frame(const char* name, const QString& accessibleName);
// The credit line at the foot of each tab.
QLabel* Credit_Label(const char* name);

// "what (Ctrl+C)": a tooltip's part that names a command's keys as this system writes them.
QString Keys_Tip(const QString& what, const QKeySequence& keys);

// Showing `widget` later, or hiding it, moves nothing around it.
void Keep_Place_When_Hidden(QWidget* widget);
// Unchecks every button of an exclusive group, which by itself keeps one checked.
void Uncheck_All(QButtonGroup* group);

// Ctrl+Z and Ctrl+Shift+Z in `edit` (and in `box`, the control that holds it and hands it these
// keys, if any) go on to the window's undo and redo while it has no typing of its own to take
// back.
void Pass_Undo_On(QLineEdit* edit, QWidget* box = nullptr);

// "Ripristina originale", the command of a team's menu.
QString Restore_Text();

} // namespace vt::ui
