#pragma once
// TNotebook: named pages of which one shows, on a QStackedWidget. Controls go on a page
// (Page(i) or AddPage's result) at their designed places.
#include <QStackedWidget>
#include <string>
#include <vector>

#include "platform/gui/types.h"

namespace vn::gui {

class TNotebook : public QStackedWidget {
    Q_OBJECT
  public:
    explicit TNotebook(QWidget* parent = nullptr);
    ~TNotebook() override;

    void setBounds(int left, int top, int width, int height) {
        setGeometry(left, top, width, height);
    }
    // A page at the end; the first one added shows.
    QWidget* AddPage(const std::string& name);
    QWidget* Page(int index) const { return widget(index); }
    const std::vector<std::string>& Pages() const { return names_; }
    int PageIndex() const { return currentIndex(); }
    void setPageIndex(int index);
    // The name of the page shown, "" without pages.
    std::string ActivePage() const;
    // Shows the page of that name; false when there is none.
    bool setActivePage(const std::string& name);
    TColor Color() const { return color_; }
    void setColor(TColor c);

  private:
    std::vector<std::string> names_;
    TColor color_ = clBtnFace;
};

}  // namespace vn::gui
