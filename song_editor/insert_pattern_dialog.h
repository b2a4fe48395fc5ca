#pragma once
// "Insert Pattern ...": how many positions of which pattern the Edit menu inserts before the
// selection.
#include <cstdint>

#include "platform/gui/form.h"

namespace vn::controls {
class TRadBevel;
class TRadPanel;
class TYPushButton;
}  // namespace vn::controls
namespace vn::gui {
class TEdit;
class TLabel;
}  // namespace vn::gui

namespace vn::song_editor {

class TInsertPatternDlg : public gui::TForm {
    Q_OBJECT
  public:
    explicit TInsertPatternDlg(QWidget* parent = nullptr);
    ~TInsertPatternDlg() override;

    // Shows the dialog; then, whichever button closed it, converts both edits into PatNumValue
    // and NumTimesValue (a count below 1 becomes 1, shown as "1") and returns the modal result
    // (1 "OK", 2 "Cancel"). An edit that holds no 16-bit number raises the conversion error.
    int Execute();

    int16_t PatNumValue = 0;
    int16_t NumTimesValue = 1;

    controls::TRadPanel* Panel1;
    controls::TRadBevel* Bevel1;
    gui::TLabel* Label1;
    controls::TRadBevel* RadBevel1;
    gui::TEdit* PatNum;
    gui::TLabel* Label2;
    controls::TRadBevel* RadBevel2;
    gui::TEdit* NumTimes;
    gui::TLabel* Label3;
    controls::TYPushButton* YPushButton1;  // "OK"
    controls::TYPushButton* YPushButton2;  // "Cancel"
};

}  // namespace vn::song_editor
