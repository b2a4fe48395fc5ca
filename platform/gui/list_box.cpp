/*
 * Puts an index-based interface over a string list model, with a delegate that sets the row
 * height. Text goes in and out through the model, while the chosen line lives in the view's
 * selection and is read back from there. The mouse press and key handlers let QListView act first
 * and then call click(), so OnClick finds the new choice in ItemIndex(). Changes made by code go
 * to the models directly and do not pass through click().
 */
#include "platform/gui/list_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStringListModel>

#include "platform/gui/exception_handler.h"
#include "platform/gui/item_height.h"
#include "platform/gui/widget_looks.h"

namespace vn::gui {

TListBox::TListBox(QWidget* parent)
    : QListView(parent),
      model_(new QStringListModel(this)),
      delegate_(new FixedHeightDelegate(this, kDefaultItemHeight)) {
    setModel(model_);
    setItemDelegate(delegate_);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    font_.Color = clWindowText;
    // Pushes the member defaults into the widget; until then they are stored values that do not
    // show.
    setColor(color_);
    setFont(font_);
}

TListBox::~TListBox() = default;

int TListBox::Count() const { return model_->rowCount(); }

std::vector<std::string> TListBox::Items() const {
    const QStringList list = model_->stringList();
    std::vector<std::string> items;
    items.reserve(static_cast<size_t>(list.size()));
    for (const QString& s : list) items.push_back(s.toStdString());
    return items;
}

void TListBox::setItems(const std::vector<std::string>& items) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(items.size()));
    for (const std::string& s : items) list << QString::fromStdString(s);
    model_->setStringList(list);
    doItemsLayout();  // rows have their places at once (cheap with uniform sizes)
    setItemIndex(-1);
}

std::string TListBox::Item(int index) const {
    if (index < 0 || index >= Count()) return {};
    return model_->data(model_->index(index)).toString().toStdString();
}

bool TListBox::setItem(int index, const std::string& text) {
    if (index < 0 || index >= Count()) return false;
    return model_->setData(model_->index(index), QString::fromStdString(text));
}

int TListBox::ItemIndex() const {
    // The selection is read rather than the current index: on gaining focus the view can make a
    // row current without selecting it, and such a row is not chosen.
    const QModelIndexList chosen = selectionModel()->selectedIndexes();
    return chosen.isEmpty() ? -1 : chosen.first().row();
}

void TListBox::setItemIndex(int index) {
    if (index < 0 || index >= Count()) {
        // clear() drops the current index along with the selection, so the next arrow key does not
        // start from the old row.
        selectionModel()->clear();
        return;
    }
    const QModelIndex i = model_->index(index);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    scrollTo(i);
}

void TListBox::setColor(TColor c) {
    color_ = c;
    SetWidgetColor(this, c, {QPalette::Base});
}

void TListBox::setFont(const TFont& f) {
    font_ = f;
    SetWidgetFont(this, f, {QPalette::Text});
}

void TListBox::setItemHeight(int h) {
    itemHeight_ = std::max(1, h);
    delegate_->setHeight(itemHeight_);
    doItemsLayout();
}

void TListBox::setBorderStyle(TBorderStyle s) {
    borderStyle_ = s;
    setFrameShape(s == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
}

void TListBox::click() {
    if (OnClick) Guarded([&] { OnClick(this); });
}

void TListBox::mousePressEvent(QMouseEvent* e) {
    // The hit test comes before the base handler, which may scroll the list and so put another
    // line under the pointer.
    const bool onLine = indexAt(e->position().toPoint()).isValid();
    QListView::mousePressEvent(e);
    if (onLine && e->button() == Qt::LeftButton) click();
}

void TListBox::mouseDoubleClickEvent(QMouseEvent* e) {
    QListView::mouseDoubleClickEvent(e);
    if (OnDblClick && indexAt(e->position().toPoint()).isValid())
        Guarded([&] { OnDblClick(this); });
}

QItemSelectionModel::SelectionFlags TListBox::selectionCommand(const QModelIndex& index,
                                                               const QEvent* event) const {
    const QItemSelectionModel::SelectionFlags flags = QListView::selectionCommand(index, event);
    // Qt asks for Deselect when Ctrl meets a line already chosen; NoUpdate leaves the selection as
    // it was.
    if (!index.isValid() || (flags & QItemSelectionModel::Deselect))
        return QItemSelectionModel::NoUpdate;
    return flags;
}

void TListBox::keyPressEvent(QKeyEvent* e) {
    const QModelIndex before = currentIndex();
    const int chosenBefore = ItemIndex();
    QListView::keyPressEvent(e);
    // Either value can change alone: Space on a current but unselected row 0 takes ItemIndex()
    // from -1 to 0 while currentIndex() stays. Down on the last row changes neither, so there is
    // no click.
    if (currentIndex() != before || ItemIndex() != chosenBefore) click();
}

}  // namespace vn::gui
