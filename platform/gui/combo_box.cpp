/*
 * Sets up a non-editable Qt combo box and keeps its colors, font and row height in step with the
 * stored values. The closed box and its drop-down view are separate widgets, so each look is
 * applied to both. User choices arrive through Qt's activated signal and are passed to OnChange.
 */
#include "platform/gui/combo_box.h"

#include <QAbstractItemView>

#include "platform/gui/exception_handler.h"
#include "platform/gui/item_height.h"
#include "platform/gui/widget_looks.h"

namespace vn::gui {

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    // setItemHeight casts the delegate back to this type, so no other kind may be installed.
    setItemDelegate(new FixedHeightDelegate(this, itemHeight_));
    font_.Color = clWindowText;
    setColor(color_);
    setFont(font_);
    // activated comes only from the user's choices, including the keys on the closed box.
    connect(this, &QComboBox::activated, this, [this](int) {
        // OnChange is looked up when the signal comes, so it can be assigned at any time after
        // construction.
        if (OnChange) Guarded([&] { OnChange(this); });
    });
}

TComboBox::~TComboBox() = default;

std::vector<std::string> TComboBox::Items() const {
    std::vector<std::string> items;
    items.reserve(static_cast<size_t>(count()));
    for (int i = 0; i < count(); ++i) items.push_back(itemText(i).toStdString());
    return items;
}

void TComboBox::setItems(const std::vector<std::string>& items) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(items.size()));
    for (const std::string& s : items) list << QString::fromStdString(s);
    clear();
    addItems(list);
    // Qt selects the first item when items are added to an empty box; this undoes that.
    setCurrentIndex(-1);
}

void TComboBox::setItemIndex(int index) {
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

void TComboBox::setColor(TColor c) {
    color_ = c;
    SetWidgetColor(this, c, {QPalette::Base, QPalette::Button, QPalette::Window});
    SetWidgetColor(view(), c, {QPalette::Base, QPalette::Window});
}

void TComboBox::setFont(const TFont& f) {
    font_ = f;
    SetWidgetFont(this, f, {QPalette::Text, QPalette::ButtonText, QPalette::WindowText});
    SetWidgetFont(view(), f, {QPalette::Text});
}

void TComboBox::setItemHeight(int h) {
    // A row is at least one pixel high, so zero and negative heights become 1.
    itemHeight_ = std::max(1, h);
    static_cast<FixedHeightDelegate*>(itemDelegate())->setHeight(itemHeight_);
}

}  // namespace vn::gui
