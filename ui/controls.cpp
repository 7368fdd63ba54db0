#include "controls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

namespace vt::ui {

int Selected_Entry(const QComboBox* list) {
    const int index = list->currentIndex();
    if (index < 0)
        return -1;
    if (list->isEditable() &&
        list->currentText().compare(list->itemText(index), Qt::CaseInsensitive) != 0)
        return -1;
    return index;
}

QString From_Bytes(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string To_Bytes(const QString& text) {
    return text.toLatin1().toStdString();
}

void Set_Background(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QLabel* Plain_Label(const QString& text, const char* name) {
    auto* label = Named(new QLabel(text), name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton* Button(const QString& text, const char* name) {
    return Named(new QPushButton(text), name);
}

QGroupBox* Frame(const char* name, const QString& accessibleName) {
    auto* frame = Named(new QGroupBox, name);
    frame->setAccessibleName(accessibleName);
    return frame;
}

QLabel* Credit_Label(const char* name) {
    return Plain_Label(QStringLiteral("by Drummelbrooker"), name);
}

void Keep_Place_When_Hidden(QWidget* widget) {
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

void Uncheck_All(QButtonGroup* group) {
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}

namespace {

class Undo_Passes_On final : public QObject {
  public:
    Undo_Passes_On(QLineEdit* edit, QObject* parent) : QObject(parent), edit_(edit) {}

    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeyCombination pressed = key->keyCombination();
        const bool undo = pressed == QKeyCombination(Qt::CTRL | Qt::Key_Z);
        const bool redo = pressed == QKeyCombination(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
        if ((!undo || edit_->isUndoAvailable()) && (!redo || edit_->isRedoAvailable()))
            return false;
        event->ignore(); // not the field's: the window's shortcut takes it
        return true;
    }

  private:
    QLineEdit* edit_;
};

} // namespace

void Pass_Undo_On(QLineEdit* edit, QWidget* box) {
    auto* passOn = new Undo_Passes_On(edit, box ? static_cast<QObject*>(box) : edit);
    edit->installEventFilter(passOn);
    if (box)
        box->installEventFilter(passOn);
}

QString Restore_Text() {
    return QCoreApplication::translate("Velmora_Tinto", "Ripristina originale");
}

QString Keys_Tip(const QString& what, const QKeySequence& keys) {
    return what + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) +
           QStringLiteral(")");
}

} // namespace vt::ui
