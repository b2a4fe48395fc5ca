/*
 * Turns a help file name and a command into a local file URL and hands it to an opener. ShowHelp
 * resolves the name, checks that the document exists, builds the URL and reports either failure in
 * an error box.
 */
#include "platform/gui/help.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

#include "platform/gui/dialogs.h"

namespace vn::gui {
namespace {

// Holds the replacement opener; while it is empty, ShowHelp uses the desktop's.
std::function<bool(const QUrl&)>& opener() {
    static std::function<bool(const QUrl&)> o;
    return o;
}

}  // namespace

std::string HelpDocumentFor(const std::string& helpFile) {
    QFileInfo info(QString::fromStdString(helpFile));
    const QString base = info.completeBaseName();
    const QDir dir = info.dir();
    const QString wanted =
        info.suffix().compare("hlp", Qt::CaseInsensitive) == 0 ? base + ".html" : info.fileName();
    if (dir.exists(wanted)) return dir.filePath(wanted).toStdString();
    // File systems may tell case apart, so a miss is retried by scanning the folder: "VEXLOR.HLP"
    // also finds "vexlor.HTML".
    for (const QString& name : dir.entryList(QDir::Files))
        if (name.compare(wanted, Qt::CaseInsensitive) == 0) return dir.filePath(name).toStdString();
    // Nothing matched: the wanted path is still returned, so that ShowHelp can name it in its
    // message.
    return dir.filePath(wanted).toStdString();
}

QUrl HelpUrl(const std::string& document, int command, int data) {
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(document));
    if (command == 1)
        url.setFragment(QString("context-%1").arg(data));
    else if (command == 0x105)
        url.setFragment("index");
    return url;
}

bool ShowHelp(const std::string& helpFile, int command, int data) {
    const std::string doc = HelpDocumentFor(helpFile);
    // An empty name is refused whatever path it resolved to.
    if (helpFile.empty() || !QFileInfo::exists(QString::fromStdString(doc))) {
        MessageDlg(
            "Cannot find the help file " + (helpFile.empty() ? std::string("(none)") : doc) + ".",
            mtError, mbOK);
        return false;
    }
    const QUrl url = HelpUrl(doc, command, data);
    const bool ok = opener() ? opener()(url) : QDesktopServices::openUrl(url);
    if (!ok) MessageDlg("Cannot open the help file " + doc + ".", mtError, mbOK);
    return ok;
}

void SetHelpOpener(std::function<bool(const QUrl&)> o) { opener() = std::move(o); }

}  // namespace vn::gui
