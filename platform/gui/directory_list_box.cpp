/*
 * Fills the list rows and a parallel vector of full paths in one pass, so that a row index leads
 * to its folder without reading the indented text back. A double click and Enter both reach
 * OpenDirectory, which has setDirectory rebuild the rows and then reports through OnChange. A path
 * that is no folder changes nothing and reports nothing.
 */
#include "platform/gui/directory_list_box.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>

#include "platform/gui/exception_handler.h"

namespace vn::gui {

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : TListBox(parent) {
    setItemHeight(16);
    OnDblClick = [this](TListBox*) { OpenLine(ItemIndex()); };
    setDirectory(QDir::currentPath().toStdString());
}

TDirectoryListBox::~TDirectoryListBox() = default;

bool TDirectoryListBox::setDirectory(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    if (path.empty() || !info.isDir()) return false;
    const QString dir = QDir::cleanPath(info.absoluteFilePath());
    directory_ = dir.toStdString();

    std::vector<std::string> lines;
    paths_.clear();
    lines.push_back("/");
    paths_.push_back("/");
    QString sofar;
    int depth = 1;
    for (const QString& part : dir.split('/', Qt::SkipEmptyParts)) {
        sofar += "/" + part;
        // Two blanks per level: for "/usr/lib", "usr" gets two, "lib" four and its subfolders six.
        lines.push_back(std::string(2 * depth, ' ') + part.toStdString());
        paths_.push_back(sofar.toStdString());
        ++depth;
    }
    // Taken before the subfolders are added, so it points at the current folder's own row: 2 for
    // "/usr/lib".
    const int current = static_cast<int>(lines.size()) - 1;
    const QStringList subs =
        QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& sub : subs) {
        lines.push_back(std::string(2 * depth, ' ') + sub.toStdString());
        // The root already ends in a slash; joining it like the others would give "//usr".
        paths_.push_back((dir == "/" ? "/" + sub : dir + "/" + sub).toStdString());
    }
    setItems(lines);
    setItemIndex(current);
    return true;
}

std::string TDirectoryListBox::PathAt(int index) const {
    return index >= 0 && index < static_cast<int>(paths_.size())
               ? paths_[static_cast<size_t>(index)]
               : std::string();
}

void TDirectoryListBox::OpenDirectory(const std::string& path) {
    if (path.empty() || !setDirectory(path)) return;
    if (OnChange) Guarded([&] { OnChange(this); });
}

void TDirectoryListBox::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        OpenLine(ItemIndex());
        e->accept();
        return;
    }
    TListBox::keyPressEvent(e);
}

}  // namespace vn::gui
