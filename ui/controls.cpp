#include "controls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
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

QString Restore_Text() {
    return QCoreApplication::translate("Velmora_Tinto", "Ripristina originale");
}

QString Keys_Tip(const QString& what, const QKeySequence& keys) {
    return what + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) +
           QStringLiteral(")");
}

} // namespace vt::ui
