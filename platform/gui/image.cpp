/*
 * Paints one picture stretched, centred or at the top left, as chosen by flags that are read at
 * each paint.
 */
#include "platform/gui/image.h"

#include <QPainter>

namespace vn::gui {

TImage::TImage(QWidget* parent) : QWidget(parent) {}

TImage::~TImage() = default;

void TImage::setPicture(const QImage& picture) {
    picture_ = picture;
    fit();
    update();
}

void TImage::setAutoSize(bool on) {
    autoSize_ = on;
    fit();
}

void TImage::setStretch(bool on) {
    stretch_ = on;
    update();
}

void TImage::setCenter(bool on) {
    center_ = on;
    update();
}

void TImage::fit() {
    // Without a picture the control keeps its size instead of shrinking to nothing.
    if (autoSize_ && !picture_.isNull()) resize(picture_.size());
}

void TImage::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter p(this);
    if (stretch_) {
        p.drawImage(rect(), picture_);
    } else if (center_) {
        // A larger picture gets a negative offset: 100 wide in a control of 60 starts at -20.
        p.drawImage((width() - picture_.width()) / 2, (height() - picture_.height()) / 2, picture_);
    } else {
        p.drawImage(0, 0, picture_);
    }
}

}  // namespace vn::gui
