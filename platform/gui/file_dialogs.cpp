/*
 * Runs the open and save dialogs through one Execute. It packs the properties into a request, then
 * takes the answer from the installed responder or, failing that, from a Qt dialog; with neither a
 * responder nor a QApplication the result is the same as Cancel. Whatever the source, a chosen
 * path goes through WithDefaultExt before it replaces FileName, and a cancelled dialog leaves
 * FileName as it was.
 */
#include "platform/gui/file_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <sstream>

namespace vn::gui {
namespace {

FileDialogResponder& responder() {
    static FileDialogResponder r;
    return r;
}

// Empty parts in the middle are kept, which holds the description and pattern pairs in step; a
// trailing separator adds no part, and empty text gives none.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep)) parts.push_back(part);
    return parts;
}

}  // namespace

void SetFileDialogResponder(FileDialogResponder r) { responder() = std::move(r); }

std::vector<std::string> NameFiltersOf(const std::string& filter) {
    const std::vector<std::string> parts = split(filter, '|');
    std::vector<std::string> shown;
    // A last description without patterns is dropped.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        // Both cases are listed, so the shown text says what is matched.
        QStringList patterns;
        for (const std::string& p : split(parts[i + 1], ';')) {
            const QString q = QString::fromStdString(p).trimmed();
            if (q.isEmpty()) continue;
            // "*.Drm" gives "*.Drm", "*.DRM" and "*.drm"; for "*.DRM" the upper-case form is a
            // duplicate and is skipped.
            for (const QString& v : {q, q.toUpper(), q.toLower()})
                if (!patterns.contains(v)) patterns << v;
        }
        shown.push_back(parts[i] + " (" + patterns.join(' ').toStdString() + ")");
    }
    return shown;
}

std::string WithDefaultExt(const std::string& path, const std::string& ext) {
    if (ext.empty() || path.empty()) return path;
    const QString name = QFileInfo(QString::fromStdString(path)).fileName();
    // Only the last part of the path is tested, so with "mid" the path "/a.b/song" becomes
    // "/a.b/song.mid", while "song." and a path ending in a slash stay unchanged.
    if (name.isEmpty() || name.contains('.')) return path;
    return path + "." + ext;
}

bool TFileDialog::Execute() {
    FileDialogRequest request;
    request.save = save_;
    request.title = Title;
    request.nameFilters = NameFiltersOf(Filter);
    request.initialDir = InitialDir;
    request.fileName = FileName;
    std::optional<std::string> chosen;
    if (responder()) {
        chosen = responder()(request);
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(Title));
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        dialog.setAcceptMode(save_ ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
        QStringList filters;
        for (const std::string& f : request.nameFilters) filters << QString::fromStdString(f);
        if (!filters.isEmpty()) dialog.setNameFilters(filters);
        if (!InitialDir.empty()) dialog.setDirectory(QString::fromStdString(InitialDir));
        if (!FileName.empty()) dialog.selectFile(QString::fromStdString(FileName));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first().toStdString();
    }
    if (!chosen || chosen->empty()) return false;
    FileName = WithDefaultExt(*chosen, DefaultExt);
    return true;
}

}  // namespace vn::gui
