#pragma once
// TTabSet: a row of tabs hanging from its top edge (it sits below what the tabs choose
// between). The chosen tab is drawn in SelectedColor and joins the top edge; the others in
// UnselectedColor below a dark line. A click on a tab chooses it and fires OnClick, also
// when it was already chosen; setting TabIndex from code fires nothing. Disabled, the tab
// set draws its captions embossed (a light copy one pixel down and right under a dark one, so
// that they read on light and dark tabs alike) and takes no clicks.
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/control.h"

namespace vn::gui {

class TTabSet : public TControl {
    Q_OBJECT
  public:
    explicit TTabSet(QWidget* parent = nullptr);
    ~TTabSet() override;

    const std::vector<std::string>& Tabs() const { return tabs_; }
    void setTabs(const std::vector<std::string>& tabs);
    // -1 when there is no tab.
    int TabIndex() const { return tabIndex_; }
    void setTabIndex(int index);
    TColor SelectedColor() const { return selectedColor_; }
    void setSelectedColor(TColor c);
    TColor UnselectedColor() const { return unselectedColor_; }
    void setUnselectedColor(TColor c);
    // The tab under a point of the control, -1 for none.
    int TabAt(int x, int y);
    // The area of tab i, empty outside the tabs.
    TRect TabRect(int i);

    static constexpr int kStartMargin = 5;  // pixels before the first tab
    static constexpr int kSlope = 4;        // the sides' slant, pixels

  protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void Click() override {}  // OnClick belongs to the tabs (MouseDown)

  private:
    int tabWidth(int i);
    void paintTab(int i, bool selected);

    std::vector<std::string> tabs_;
    int tabIndex_ = -1;
    TColor selectedColor_ = clBtnFace;
    TColor unselectedColor_ = clWindow;
};

}  // namespace vn::gui
