#pragma once
// Help by context number: the product's help document (an HTML file of ours) opened with the
// desktop's viewer at the context's anchor ("#context-79"), its contents or its index. A help
// file "NAME.HLP" stands for "NAME.html" beside it. A missing file gives a message box.
#include <QUrl>
#include <functional>
#include <string>

namespace vn::gui {

// The document for a help file name ("VEXLOR.HLP" -> "VEXLOR.html"), found without case.
std::string HelpDocumentFor(const std::string& helpFile);
// The address shown for a command (1 context, 3 contents, 0x105 keyword search).
QUrl HelpUrl(const std::string& document, int command, int data);
// Opens the help; false (after an error box) when the document is missing or will not open.
bool ShowHelp(const std::string& helpFile, int command, int data);
// Replaces the desktop opener (tests); nullptr restores QDesktopServices::openUrl.
void SetHelpOpener(std::function<bool(const QUrl&)> opener);

}  // namespace vn::gui
