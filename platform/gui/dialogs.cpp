/*
 * Shows message boxes and returns the modal result of the button chosen. MessageDlg, MessageBox
 * and ShowMessage each turn their arguments into a DialogRequest, and show answers it: through the
 * installed responder if there is one, otherwise with a Qt message box that blocks until it is
 * closed. One table translates the buttons both ways.
 */
#include "platform/gui/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

#include "platform/gui/application.h"
#include "platform/gui/application_title.h"

namespace vn::gui {
namespace {

// Made on first use, so a responder can be installed even during static initialization.
DialogResponder& responder() {
    static DialogResponder r;
    return r;
}

struct ButtonInfo {
    TMsgDlgBtn button;
    QMessageBox::StandardButton standard;
    TModalResult result;
};
// Read twice by show: from request flags to Qt buttons, then from Qt's answer to the result. A new
// button needs only a row here.
constexpr ButtonInfo kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},
    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
    {mbAll, QMessageBox::YesToAll, mrAll},
    {mbHelp, QMessageBox::Help, mrNone},
};

int show(const DialogRequest& request) {
    // The responder comes before the application check, so it also answers where no widgets can
    // exist. Without either, the answer is mrCancel.
    if (responder()) return responder()(request);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return mrCancel;
    TApplication* app = Application();
    QWidget* main = app ? app->MainForm() : nullptr;
    // A box would open behind a main form that stays on top. If that form still has the flag while
    // topmost windows are normalized, the box is made its child and gets the flag too.
    const bool raise = app && app->TopMostsNormalized() && main &&
                       (main->windowFlags() & Qt::WindowStaysOnTopHint);
    QMessageBox box(raise ? main : QApplication::activeWindow());
    if (raise) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.setWindowTitle(QString::fromStdString(request.caption));
    box.setText(QString::fromStdString(request.text));
    box.setWindowModality(Qt::ApplicationModal);
    switch (request.type) {
        case mtWarning:
            box.setIcon(QMessageBox::Warning);
            break;
        case mtError:
            box.setIcon(QMessageBox::Critical);
            break;
        case mtInformation:
            box.setIcon(QMessageBox::Information);
            break;
        case mtConfirmation:
            box.setIcon(QMessageBox::Question);
            break;
        case mtCustom:
            box.setIcon(QMessageBox::NoIcon);
            break;
    }
    QMessageBox::StandardButtons buttons;
    for (const ButtonInfo& b : kButtons)
        if (request.buttons & b.button) buttons |= b.standard;
    // A request without a known button still gets OK, so that the box can be answered.
    if (!buttons) buttons = QMessageBox::Ok;
    box.setStandardButtons(buttons);
    const int answer = box.exec();
    for (const ButtonInfo& b : kButtons)
        if (answer == b.standard) return b.result;
    // Reached when the answer matches no row of the table.
    return (request.buttons & mbCancel) ? mrCancel : mrNone;
}

}  // namespace

// An empty responder brings the real boxes back.
void SetDialogResponder(DialogResponder r) { responder() = std::move(r); }

int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int) {
    // Indexed by type, so the order must follow TMsgDlgType; mtCustom has no entry and takes the
    // application title instead.
    static const char* const kCaptions[] = {"Warning", "Error", "Information", "Confirm"};
    DialogRequest r;
    r.text = text;
    r.type = type;
    r.buttons = buttons;
    r.caption = type == mtCustom ? ApplicationTitle() : kCaptions[type];
    return show(r);
}

int MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    DialogRequest r;
    r.text = text;
    r.caption = caption;
    // The second hex digit of the flags picks the icon and the lowest one the button set.
    switch (flags & 0xF0) {
        case MB_ICONSTOP:
            r.type = mtError;
            break;
        case MB_ICONQUESTION:
            r.type = mtConfirmation;
            break;
        case MB_ICONEXCLAMATION:
            r.type = mtWarning;
            break;
        case MB_ICONINFORMATION:
            r.type = mtInformation;
            break;
        default:
            r.type = mtCustom;
            break;
    }
    // The position is the set number: 3 gives Yes, No and Cancel, 4 gives Yes and No. Numbers
    // above 5 fall back to OK alone.
    static const TMsgDlgButtons kSets[] = {mbOK,          mbOKCancel,   mbAbortRetryIgnore,
                                           mbYesNoCancel, mbYes | mbNo, mbRetry | mbCancel};
    const unsigned set = flags & 0x0F;
    r.buttons = set < std::size(kSets) ? kSets[set] : mbOK;
    return show(r);  // the modal results equal the ID values
}

// The result is dropped, as OK is the one button.
void ShowMessage(const std::string& text) {
    DialogRequest r;
    r.text = text;
    r.caption = ApplicationTitle();
    r.type = mtCustom;
    r.buttons = mbOK;
    show(r);
}

}  // namespace vn::gui
