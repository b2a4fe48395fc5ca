#pragma once
// Modal message dialogs: the class library's MessageDlg and the application's MessageBox.
// Tests (and headless runs) may install a responder that answers instead of showing a box.
#include <functional>
#include <string>

namespace vn::gui {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : unsigned {
    mbYes = 1,
    mbNo = 2,
    mbOK = 4,
    mbCancel = 8,
    mbAbort = 16,
    mbRetry = 32,
    mbIgnore = 64,
    mbAll = 128,
    mbHelp = 256
};
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;
constexpr TMsgDlgButtons mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;

enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8
};

// MessageBox flags of the platform.
enum : unsigned {
    MB_OK = 0x00,
    MB_OKCANCEL = 0x01,
    MB_ABORTRETRYIGNORE = 0x02,
    MB_YESNOCANCEL = 0x03,
    MB_YESNO = 0x04,
    MB_RETRYCANCEL = 0x05,
    MB_ICONHAND = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = 0x30,
    MB_ICONASTERISK = 0x40,
    MB_ICONINFORMATION = 0x40
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

struct DialogRequest {
    std::string text;
    std::string caption;
    TMsgDlgType type = mtInformation;
    TMsgDlgButtons buttons = mbOK;
};
using DialogResponder = std::function<int(const DialogRequest&)>;
// Answers every dialog instead of showing it (a TModalResult); nullptr shows them again.
void SetDialogResponder(DialogResponder responder);

// Caption by type: "Warning", "Error", "Information", "Confirm", or the application's title.
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
               int helpContext = 0);
// The platform's box: flags of MB_ buttons and one MB_ICON; returns an ID value.
int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
// Shows a dialog without buttons choice: an information box with OK.
void ShowMessage(const std::string& text);

}  // namespace vn::gui
