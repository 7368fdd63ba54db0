#include "artlabel.h"

#include "zoneart.h"

#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>

namespace vt::ui {

namespace {

constexpr qreal kSmallestScale = 0.6; // of the art's own size, when the window is small
constexpr int kScaleSteps = 16;
constexpr int kFrame = 2;      // logical pixels of the sunken panel around the picture
constexpr int kCaptionGap = 6; // between the panel and the caption

} // namespace

ArtLabel::ArtLabel(QWidget* parent) : QLabel(parent) {
    // The panel is drawn around the picture itself, which keeps the art's proportions in a
    // label of any shape.
    setFrameStyle(QFrame::NoFrame);
    setContentsMargins(kFrame, kFrame, kFrame, kFrame);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize ArtLabel::sizeHint() const {
    const int captionWidth = caption_ ? caption_->minimumWidth() : 0;
    return QSize(std::max(kZonePictureSize.width() + 2 * kFrame, captionWidth),
                 kZonePictureSize.height() + 2 * kFrame + captionRoom());
}

QSize ArtLabel::minimumSizeHint() const {
    const QSize picture = (QSizeF(kZonePictureSize) * kSmallestScale).toSize();
    const int captionWidth = caption_ ? caption_->minimumWidth() : 0;
    return QSize(std::max(picture.width() + 2 * kFrame, captionWidth),
                 picture.height() + 2 * kFrame + captionRoom());
}

void ArtLabel::setCaption(QLabel* caption) {
    caption_ = caption;
    caption_->setParent(this);
    updateGeometry();
    placeCaption();
}

int ArtLabel::captionRoom() const {
    return caption_ ? kFrame + kCaptionGap + caption_->minimumHeight() : 0;
}

void ArtLabel::placeCaption() {
    if (!caption_)
        return;
    const int top = pictureRect().bottom() + 1 + kFrame + kCaptionGap;
    caption_->setGeometry(0, top, width(), caption_->minimumHeight());
}

QRect ArtLabel::pictureRect() const {
    return QRect(pictureOrigin().toPoint(), pictureSize());
}

QSize ArtLabel::pictureSize() const {
    // In steps of a sixteenth of the art's size: a window a few pixels larger than its first
    // size keeps the art at its own size, and fewer sizes are drawn while it is dragged.
    const QSize room = contentsRect().size() - QSize(0, captionRoom());
    const qreal fit = std::min(qreal(room.width()) / kZonePictureSize.width(),
                               qreal(room.height()) / kZonePictureSize.height());
    const qreal scale = std::max(std::floor(fit * kScaleSteps) / kScaleSteps, qreal(0));
    return (QSizeF(kZonePictureSize) * scale).toSize();
}

QPointF ArtLabel::pictureOrigin() const {
    const QRect contents = contentsRect();
    const QSize picture = pictureSize();
    // The picture and its caption together, in the middle of the room.
    return QPointF(contents.left() + (contents.width() - picture.width()) / 2,
                   contents.top() + (contents.height() - picture.height() - captionRoom()) / 2);
}

void ArtLabel::setPreview(const QImage& preview) {
    if (preview.isNull() && preview_.isNull())
        return;
    preview_ = preview;
    update();
}

void ArtLabel::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    if (!preview_.isNull())
        painter.drawImage(pictureOrigin(), preview_);
    else if (const QPixmap shown = pixmap(); !shown.isNull())
        painter.drawPixmap(pictureOrigin(), shown);
    const QRect picture(pictureOrigin().toPoint(), pictureSize());
    qDrawShadePanel(&painter, picture.adjusted(-kFrame, -kFrame, kFrame, kFrame), palette(), true,
                    kFrame, nullptr);
}

bool ArtLabel::event(QEvent* event) {
    if (event->type() == QEvent::ScreenChangeInternal)
        emit resized();
    return QLabel::event(event);
}

void ArtLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    sized_ = true;
    placeCaption();
    emit resized();
}

void ArtLabel::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    emit pressed(event->position() - pictureOrigin(), event->button());
}

} // namespace vt::ui
