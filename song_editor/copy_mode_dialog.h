#pragma once
// "Copy Mode": asked when a block is dropped with the right mouse button, whether it goes in
// as new positions ("Insert") or over what lies there ("Replace").
#include "platform/gui/form.h"

namespace vn::controls {
class TRadBevel;
class TRadPanel;
class TYPushButton;
}  // namespace vn::controls

namespace vn::song_editor {

class TCopyModeDlg : public gui::TForm {
    Q_OBJECT
  public:
    explicit TCopyModeDlg(QWidget* parent = nullptr);
    ~TCopyModeDlg() override;

    // 1 for "Replace"; 2 for "Insert" and for any other way of closing.
    int Execute();

    controls::TRadPanel* Panel1;
    controls::TRadBevel* Bevel1;
    controls::TYPushButton* YPushButton1;  // "Insert"
    controls::TYPushButton* YPushButton2;  // "Replace"
};

}  // namespace vn::song_editor
