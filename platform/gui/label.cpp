/*
 * Maps caption, alignment, colour and font onto a QLabel. Text and font changes end in fit, which
 * resizes the label to its size hint while automatic sizing is on.
 */
#include "platform/gui/label.h"

#include "platform/gui/widget_looks.h"

namespace vn::gui {

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
    setAutoFillBackground(false);
    setMargin(0);
    setIndent(0);
    // Otherwise QLabel would guess the format and could render a caption containing tags as rich
    // text.
    setTextFormat(Qt::PlainText);
    font_.Color = clWindowText;
    setFont(font_);
    setAlignment(taLeftJustify);
}

TLabel::~TLabel() = default;

void TLabel::setBounds(int left, int top, int width, int height) {
    // Cleared so that a later caption or font change does not undo the given size.
    autoSize_ = false;
    setGeometry(left, top, width, height);
}

void TLabel::setCaption(const std::string& text) {
    setText(QString::fromStdString(text));
    fit();
}

void TLabel::setAlignment(TAlignment a) {
    alignment_ = a;
    const Qt::Alignment h = a == taCenter         ? Qt::AlignHCenter
                            : a == taRightJustify ? Qt::AlignRight
                                                  : Qt::AlignLeft;
    QLabel::setAlignment(h | Qt::AlignTop);
}

void TLabel::setAutoSize(bool on) {
    autoSize_ = on;
    fit();
}

void TLabel::setColor(TColor c) {
    color_ = c;
    SetWidgetColor(this, c, {QPalette::Window});
    // The constructor turned filling off; without this the colour would not be painted.
    setAutoFillBackground(true);
}

void TLabel::setFont(const TFont& f) {
    font_ = f;
    SetWidgetFont(this, f, {QPalette::WindowText});
    fit();
}

void TLabel::fit() {
    if (autoSize_) resize(sizeHint());
}

}  // namespace vn::gui
