#pragma once
// Rows of one fixed height for the lists of TComboBox and TListBox.
#include <QStyledItemDelegate>

namespace vn::gui {

class FixedHeightDelegate : public QStyledItemDelegate {
  public:
    FixedHeightDelegate(QObject* parent, int height)
        : QStyledItemDelegate(parent), height_(height) {}
    void setHeight(int h) { height_ = h; }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
    }

  private:
    int height_;
};

}  // namespace vn::gui
