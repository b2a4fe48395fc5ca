#pragma once
// TComboBox in the list style (csDropDownList): a closed box showing the chosen item and a
// drop-down list of Items. ItemIndex -1 means nothing chosen. OnChange fires when the user
// chooses an item (with the list, the arrow keys or by typing the start of an item), never
// when the code sets ItemIndex or Items.
#include <QComboBox>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/font.h"
#include "platform/gui/types.h"

namespace vn::gui {

class TComboBox : public QComboBox {
    Q_OBJECT
  public:
    explicit TComboBox(QWidget* parent = nullptr);
    ~TComboBox() override;

    void setBounds(int left, int top, int width, int height) {
        setGeometry(left, top, width, height);
    }
    std::vector<std::string> Items() const;
    // Replaces the items; nothing is chosen afterwards.
    void setItems(const std::vector<std::string>& items);
    int ItemIndex() const { return currentIndex(); }
    // -1 (or any index outside the items) chooses nothing.
    void setItemIndex(int index);
    std::string Text() const { return currentText().toStdString(); }
    TColor Color() const { return color_; }
    void setColor(TColor c);
    const TFont& Font() const { return font_; }
    void setFont(const TFont& f);
    // Height of a row of the drop-down list in pixels.
    int ItemHeight() const { return itemHeight_; }
    void setItemHeight(int h);

    std::function<void(TComboBox*)> OnChange;

  private:
    TColor color_ = clWindow;
    TFont font_;
    int itemHeight_ = 16;
};

}  // namespace vn::gui
