#pragma once
// TLabel: a caption on QLabel. Transparent by default (the parent shows through) or filled
// with Color; the text sits at the top in its Alignment. AutoSize (on at creation) fits the
// label to its caption and font, keeping its top-left corner; setBounds gives a fixed size
// and turns AutoSize off, as a form that gives a label's size means that size.
#include <QLabel>
#include <string>

#include "platform/gui/font.h"
#include "platform/gui/types.h"

namespace vn::gui {

class TLabel : public QLabel {
    Q_OBJECT
  public:
    explicit TLabel(QWidget* parent = nullptr);
    ~TLabel() override;

    void setBounds(int left, int top, int width, int height);
    void setLeftTop(int left, int top) { move(left, top); }
    std::string Caption() const { return text().toStdString(); }
    void setCaption(const std::string& text);
    TAlignment Alignment() const { return alignment_; }
    void setAlignment(TAlignment a);
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool on);
    bool Transparent() const { return !autoFillBackground(); }
    void setTransparent(bool on) { setAutoFillBackground(!on); }
    TColor Color() const { return color_; }
    // Fills the label with the colour (no longer transparent).
    void setColor(TColor c);
    const TFont& Font() const { return font_; }
    void setFont(const TFont& f);

  private:
    void fit();

    TAlignment alignment_ = taLeftJustify;
    bool autoSize_ = true;
    TColor color_ = clBtnFace;
    TFont font_;
};

}  // namespace vn::gui
