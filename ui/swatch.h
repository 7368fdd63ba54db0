#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

#include <optional>

namespace vt::ui {

// The screen colour of a colour text (four hex digits, either case) at full 8-bit range, or
// nullopt for any other text.
std::optional<QColor> Caption_Colour(const QString& caption);

// A palette slot's caption on its own colour, in black or white text, whichever reads better.
// A caption that is no colour text keeps its text on a hatched panel; a value with the top bit
// set carries a mark in its top right corner.
class SwatchLabel : public QLabel {
    Q_OBJECT

  public:
    explicit SwatchLabel(QWidget* parent = nullptr);

    void showCaption(const QString& caption);
    // The zone the slot colours, named first in its tooltip.
    void setZone(const QString& zone) { zone_ = zone; }
    // The slot "Modifica Colore" writes into carries a frame, also when no option is checked.
    void setTarget(bool target);
    bool isTarget() const { return target_; }

  signals:
    void leftPressed();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    bool topBit_ = false;
    bool target_ = false;
    QString zone_;
};

} // namespace vt::ui
