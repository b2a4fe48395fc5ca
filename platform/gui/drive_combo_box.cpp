/*
 * Keeps a sorted list of mount points and ties it to a folder list. A choice by the user opens
 * that root in the bound list, while setDirList works the other way and selects the mount point of
 * the folder shown there. Refresh replaces the items but carries the selection over by path.
 */
#include "platform/gui/drive_combo_box.h"

#include <QStorageInfo>
#include <algorithm>

#include "platform/gui/directory_list_box.h"

namespace vn::gui {

TDriveComboBox::TDriveComboBox(QWidget* parent) : TComboBox(parent) {
    Refresh();
    connect(this, &QComboBox::activated, this, [this](int) {
        if (dirList_ && !Drive().empty()) dirList_->OpenDirectory(Drive());
    });
}

TDriveComboBox::~TDriveComboBox() = default;

void TDriveComboBox::Refresh() {
    std::vector<std::string> roots;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid()) roots.push_back(v.rootPath().toStdString());
    std::sort(roots.begin(), roots.end());
    // unique drops only neighbouring duplicates, so the sort has to come first.
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    const std::string chosen = Drive();
    setItems(roots);
    if (!chosen.empty()) setDrive(chosen);
}

void TDriveComboBox::setDrive(const std::string& path) {
    int best = -1;
    size_t bestLength = 0;
    const std::vector<std::string> roots = Items();
    for (size_t i = 0; i < roots.size(); ++i) {
        const std::string& r = roots[i];
        // The added slash keeps "/mnt" from claiming "/mnt2/a"; "/" needs its own case because its
        // prefix would become "//".
        const bool holds = r == "/" || path == r || path.rfind(r + "/", 0) == 0;
        if (holds && r.size() >= bestLength) {
            best = static_cast<int>(i);
            bestLength = r.size();
        }
    }
    setItemIndex(best);
}

void TDriveComboBox::setDirList(TDirectoryListBox* list) {
    dirList_ = list;
    if (list) setDrive(list->Directory());
}

}  // namespace vn::gui
