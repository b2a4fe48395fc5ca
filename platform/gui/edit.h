#pragma once
// TEdit: a one-line edit on QLineEdit with the class library's key events.
//
// Typed characters reach OnKeyPress as their Windows-1252 byte (Backspace 8, Enter 13,
// Esc 27; a character that Windows-1252 lacks comes as '?'): setting the key to 0 drops it,
// another value types that character instead, an unchanged key types what was typed.
// CharFilter sees every character that the user brings in, typed, pasted or dropped: a
// character it refuses is left out (the rest of a paste goes in); when it refuses all that
// came in, the text and the selection stay as they were. Text set from code passes
// no filter. Backspace and Del edit the text even when a menu item has them as shortcuts.
// OnChange fires on every change of the text, by the user or from code.
#include <QLineEdit>
#include <functional>
#include <string>

#include "platform/gui/font.h"
#include "platform/gui/types.h"

namespace vn::gui {

class TEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit TEdit(QWidget* parent = nullptr);
    ~TEdit() override;

    void setBounds(int left, int top, int width, int height) {
        setGeometry(left, top, width, height);
    }
    std::string Text() const { return text().toStdString(); }
    void setText(const std::string& text);
    // 0: no limit.
    int MaxLength() const { return maxLength_; }
    void setMaxLength(int n);
    // bsSingle draws the edit's frame, bsNone none.
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void setBorderStyle(TBorderStyle s);
    TColor Color() const { return color_; }
    void setColor(TColor c);
    const TFont& Font() const { return font_; }
    void setFont(const TFont& f);
    bool ReadOnly() const { return isReadOnly(); }
    void setReadOnly(bool on) { QLineEdit::setReadOnly(on); }
    void setHint(const std::string& h) { setToolTip(QString::fromStdString(h)); }

    std::function<void(TEdit*, char& key)> OnKeyPress;
    std::function<void(TEdit*)> OnChange;
    std::function<bool(char32_t)> CharFilter;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    friend class EditFilter;
    TColor color_ = clWindow;
    TFont font_;
    int maxLength_ = 0;
    TBorderStyle borderStyle_ = bsSingle;
    bool settingText_ = false;
    QString lastText_;  // the text before the change being checked
};

}  // namespace vn::gui
