#pragma once
// TListBox: a list of text lines with one chosen line (ItemIndex, -1 for none), on a
// QListView with rows of one height, so that 65,536 lines fill and scroll at once. Once the
// user has chosen a line, one stays chosen: Ctrl with a click or Space does not take the
// choice back, nor does a click below the lines. OnClick fires, with the line chosen, on every
// click of the user on a line and on every keyboard move, never when the code changes the
// items or ItemIndex.
#include <QListView>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/font.h"
#include "platform/gui/types.h"

class QStringListModel;

namespace vn::gui {

class FixedHeightDelegate;

class TListBox : public QListView {
    Q_OBJECT
  public:
    explicit TListBox(QWidget* parent = nullptr);
    ~TListBox() override;

    void setBounds(int left, int top, int width, int height) {
        setGeometry(left, top, width, height);
    }
    int Count() const;
    std::vector<std::string> Items() const;
    // Replaces every line; nothing is chosen afterwards.
    void setItems(const std::vector<std::string>& items);
    std::string Item(int index) const;  // "" outside the list
    // Replaces one line in place; the choice stays. False outside the list.
    bool setItem(int index, const std::string& text);
    int ItemIndex() const;
    // -1 (or any index outside the list) chooses nothing.
    void setItemIndex(int index);
    TColor Color() const { return color_; }
    void setColor(TColor c);
    const TFont& Font() const { return font_; }
    void setFont(const TFont& f);
    int ItemHeight() const { return itemHeight_; }
    void setItemHeight(int h);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void setBorderStyle(TBorderStyle s);

    static constexpr int kDefaultItemHeight = 14;

    std::function<void(TListBox*)> OnClick;
    std::function<void(TListBox*)> OnDblClick;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override;

  private:
    void click();

    QStringListModel* model_;
    FixedHeightDelegate* delegate_;
    TColor color_ = clWindow;
    TFont font_;
    int itemHeight_ = kDefaultItemHeight;
    TBorderStyle borderStyle_ = bsSingle;
};

}  // namespace vn::gui
