#pragma once
// TDirectoryListBox: the folder tree of one folder as a list: "/", each folder on the way
// down to the current one, indented by depth, then the current folder's subfolders, sorted,
// without hidden ones. A double click or Enter on a line makes its folder the current one
// and fires OnChange; setting Directory from code fires nothing.
#include <string>
#include <vector>

#include "platform/gui/list_box.h"

namespace vn::gui {

class TDirectoryListBox : public TListBox {
    Q_OBJECT
  public:
    explicit TDirectoryListBox(QWidget* parent = nullptr);
    ~TDirectoryListBox() override;

    // The current folder, an absolute path without a trailing '/' ("/" for the root).
    const std::string& Directory() const { return directory_; }
    // Shows a folder (made absolute and clean); false when it is not a folder.
    bool setDirectory(const std::string& path);
    // The full path of a line, "" outside the list.
    std::string PathAt(int index) const;
    // Opens the folder of a line, or a folder, as the user does (OnChange fires).
    void OpenLine(int index) { OpenDirectory(PathAt(index)); }
    void OpenDirectory(const std::string& path);

    std::function<void(TDirectoryListBox*)> OnChange;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    std::string directory_;
    std::vector<std::string> paths_;
};

}  // namespace vn::gui
