#pragma once

#include <QLabel>

namespace vt::ui {

// A framed kit picture that takes the room the layout gives it, from a fraction of the art's size
// up; the owner draws its pixmap at pictureSize() whenever it is `resized` (also on another
// screen, whose pixel ratio may differ). Mouse presses come as points of the picture.
class ArtLabel : public QLabel {
    Q_OBJECT

  public:
    explicit ArtLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // `caption` becomes a child kept right under the picture, wherever the room puts the
    // picture; its room is kept while it is hidden.
    void setCaption(QLabel* caption);
    // The logical size of the pixmap to show now: the art's proportions in the room there is.
    QSize pictureSize() const;
    // Where the picture is shown, in the label's coordinates.
    QRect pictureRect() const;
    // Shown in place of the pixmap while not null: a passing state the pixmap does not hold.
    void setPreview(const QImage& preview);
    bool showsPreview() const { return !preview_.isNull(); }
    // False until the layout has given the label its first size (it has one before it is
    // first shown or grabbed): a pixmap drawn before then is drawn for no one.
    bool hasRoom() const { return sized_; }

  signals:
    void resized();
    void pressed(QPointF picturePoint, Qt::MouseButton button);

  protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QPointF pictureOrigin() const; // where the centred pixmap starts
    int captionRoom() const;       // below the picture, for the caption and its gap
    void placeCaption();

    QLabel* caption_ = nullptr;
    QImage preview_;
    bool sized_ = false;
};

} // namespace vt::ui
