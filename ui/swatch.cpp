#include "swatch.h"

#include "controls.h"
#include "zoneart.h"

#include <colour.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

namespace vt::ui {

namespace {

constexpr qreal kTopBitMark = 8; // logical pixels: the sides of the corner triangle

QString No_Colour() {
    return QCoreApplication::translate("Velmora_Tinto", "Non è un colore");
}

Rgb8 Rgb8_Of(const QColor& colour) {
    return {colour.red(), colour.green(), colour.blue()};
}

} // namespace

std::optional<QColor> Caption_Colour(const QString& caption) {
    const auto colour = Colour15::From_Text(To_Bytes(caption));
    if (!colour)
        return std::nullopt;
    const Rgb8 screen = colour->screen();
    return QColor(screen.r, screen.g, screen.b);
}

SwatchLabel::SwatchLabel(QWidget* parent) : QLabel(parent) {}

void SwatchLabel::showCaption(const QString& caption) {
    setText(caption);
    const auto levels = Colour15::From_Text(To_Bytes(caption));
    QPalette palette; // roles not set here come from the frame
    if (levels) {
        const QColor colour = *Caption_Colour(caption);
        palette.setColor(QPalette::Window, colour);
        palette.setColor(QPalette::WindowText,
                         Black_Text_Reads_Better(Rgb8_Of(colour)) ? Qt::black : Qt::white);
        // As paint programs write it, then the game's levels.
        QString tip = QStringLiteral("#%1%2%3  ·  ")
                          .arg(Level_To_8bit(levels->red), 2, 16, QLatin1Char('0'))
                          .arg(Level_To_8bit(levels->green), 2, 16, QLatin1Char('0'))
                          .arg(Level_To_8bit(levels->blue), 2, 16, QLatin1Char('0'))
                          .toUpper() +
                      QCoreApplication::translate("Velmora_Tinto", "Rosso %1, Verde %2, Blu %3")
                          .arg(levels->red)
                          .arg(levels->green)
                          .arg(levels->blue);
        if (!zone_.isEmpty())
            tip = zone_ + QStringLiteral("\n") + tip;
        if (levels->topBit)
            tip += QCoreApplication::translate("Velmora_Tinto",
                                               "\nBit alto impostato: la modifica lo azzera");
        setToolTip(tip);
    } else {
        palette.setBrush(QPalette::Window, QBrush(QColor(0x8a, 0x8f, 0x99), Qt::BDiagPattern));
        setToolTip(zone_.isEmpty() ? No_Colour() : zone_ + QStringLiteral("\n") + No_Colour());
    }
    setPalette(palette);
    setAutoFillBackground(true);
    topBit_ = levels && levels->topBit;
    update();
}

void SwatchLabel::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit leftPressed();
}

void SwatchLabel::setTarget(bool target) {
    if (target == target_)
        return;
    target_ = target;
    update();
}

void SwatchLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (target_) { // over the frame, in the kit picture's outline colour
        QPainter painter(this);
        painter.setPen(QPen(Zone_Outline_Colour(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    if (!topBit_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::WindowText));
    const QRectF inside = contentsRect();
    painter.drawPolygon(QPolygonF({inside.topRight(), inside.topRight() - QPointF(kTopBitMark, 0),
                                   inside.topRight() + QPointF(0, kTopBitMark)}));
}

} // namespace vt::ui
