#pragma once
// TMemo: lines of text on a QTextEdit, as plain text. Alignment places every line;
// ScrollBars ssVertical shows a vertical scroll bar always, ssNone never; WordWrap breaks
// long lines at the memo's width. A disabled memo takes no focus or selection but keeps
// its text colour.
#include <QTextEdit>
#include <string>
#include <vector>

#include "platform/gui/font.h"
#include "platform/gui/types.h"

namespace vn::gui {

enum TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public QTextEdit {
    Q_OBJECT
  public:
    explicit TMemo(QWidget* parent = nullptr);
    ~TMemo() override;

    void setBounds(int left, int top, int width, int height) {
        setGeometry(left, top, width, height);
    }
    std::vector<std::string> Lines() const;
    void setLines(const std::vector<std::string>& lines);
    std::string Text() const { return toPlainText().toStdString(); }
    void setText(const std::string& text);
    TAlignment Alignment() const { return alignment_; }
    void setAlignment(TAlignment a);
    bool ReadOnly() const { return isReadOnly(); }
    void setReadOnly(bool on) { QTextEdit::setReadOnly(on); }
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void setScrollBars(TScrollStyle s);
    bool WordWrap() const { return wordWrap_; }
    void setWordWrap(bool on);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void setBorderStyle(TBorderStyle s);
    TColor Color() const { return color_; }
    void setColor(TColor c);
    const TFont& Font() const { return font_; }
    void setFont(const TFont& f);

  private:
    TAlignment alignment_ = taLeftJustify;
    TScrollStyle scrollBars_ = ssNone;
    bool wordWrap_ = true;
    TBorderStyle borderStyle_ = bsSingle;
    TColor color_ = clWindow;
    TFont font_;
};

}  // namespace vn::gui
