#pragma once
// TDriveComboBox: the mount points of the system (the stand-in for drives), sorted. Choosing
// one shows its root in the bound folder list (DirList) as if the user had opened it there.
#include <string>

#include "platform/gui/combo_box.h"

namespace vn::gui {

class TDirectoryListBox;

class TDriveComboBox : public TComboBox {
    Q_OBJECT
  public:
    explicit TDriveComboBox(QWidget* parent = nullptr);
    ~TDriveComboBox() override;

    // Reads the mount points again.
    void Refresh();
    // The chosen mount point, "" for none.
    std::string Drive() const { return Text(); }
    // Chooses the mount point that holds the path (the longest matching root).
    void setDrive(const std::string& path);
    TDirectoryListBox* DirList() const { return dirList_; }
    void setDirList(TDirectoryListBox* list);

  private:
    TDirectoryListBox* dirList_ = nullptr;
};

}  // namespace vn::gui
