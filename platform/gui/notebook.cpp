/*
 * Pairs each page added by AddPage() with a name at the same index in names_, so lookups by name
 * turn into page indexes. That holds while pages are added through AddPage() and not removed or
 * reordered.
 */
#include "platform/gui/notebook.h"

#include "platform/gui/widget_looks.h"

namespace vn::gui {

TNotebook::TNotebook(QWidget* parent) : QStackedWidget(parent) {
    setAutoFillBackground(true);
    setColor(color_);
}

TNotebook::~TNotebook() = default;

QWidget* TNotebook::AddPage(const std::string& name) {
    auto* page = new QWidget(this);  // owned by the notebook
    page->setObjectName(QString::fromStdString(name));
    // The name is stored before addWidget(), which makes the first page current and signals that
    // at once.
    names_.push_back(name);
    addWidget(page);
    return page;
}

void TNotebook::setPageIndex(int index) {
    if (index >= 0 && index < count()) setCurrentIndex(index);
}

std::string TNotebook::ActivePage() const {
    const int i = currentIndex();
    return i >= 0 && i < static_cast<int>(names_.size()) ? names_[static_cast<size_t>(i)] : "";
}

bool TNotebook::setActivePage(const std::string& name) {
    // With duplicate names the first page wins.
    for (size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == name) {
            setCurrentIndex(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

void TNotebook::setColor(TColor c) {
    color_ = c;
    SetWidgetColor(this, c, {QPalette::Window});
}

}  // namespace vn::gui
