#pragma once
// The application object: title, help file, hints with a replaceable hint-window class, the
// message hook fed from this process's message queue, event hooks (the stand-in for the
// platform's task message hook) and the default exception handler: an exception escaping an
// event handler shows its message in a message box and the program goes on.
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/hint_window.h"
#include "platform/messages/messages.h"

class QSocketNotifier;

namespace vn::gui {

// Help commands of the help system.
enum HelpCommand { HELP_CONTEXT = 1, HELP_CONTENTS = 3, HELP_PARTIALKEY = 0x105 };

class TApplication : public QApplication {
    Q_OBJECT
  public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;
    // The running application object, or null.
    static TApplication* Instance();

    const std::string& Title() const;
    void setTitle(const std::string& title);
    // Name of the help file; a name without a folder is in the program's folder.
    std::string HelpFile;
    // Ends the message loop with the exit status once the current event is done; asked before
    // the loop runs, the loop ends as soon as it starts.
    void Terminate(int exitCode = 0);
    bool Terminated() const { return terminated_; }

    // The program's main form: the first form made without a parent, unless set.
    QWidget* MainForm() const { return mainForm_.data(); }
    void setMainForm(QWidget* form) { mainForm_ = form; }
    // Nesting count: while it is above 0, a modal form or message box goes above the
    // stay-on-top main form (whose own window is never changed).
    void NormalizeTopMosts() { ++normalizedTopMosts_; }
    void RestoreTopMosts() {
        if (normalizedTopMosts_ > 0) --normalizedTopMosts_;
    }
    bool TopMostsNormalized() const { return normalizedTopMosts_ > 0; }
    // The program's folder (where the executable lies).
    static std::string ExeFolder();

    // This application's window for posted messages (registered with the engine).
    platform::WindowHandle Handle() const { return handle_; }
    // Sees every message taken from the queue before it is dispatched; true marks it handled.
    std::function<bool(const platform::Message&)> OnMessage;
    // Takes and hooks every waiting message now (the notifier does this by itself).
    void ProcessPostedMessages();

    // Event hooks: see every event before its receiver does (mouse events come once for the
    // top-level QWindow, which gets every move, and again for the widget). Returns an id for
    // RemoveEventHook.
    using EventHook = std::function<void(QObject* receiver, QEvent* event)>;
    int AddEventHook(EventHook hook);
    void RemoveEventHook(int id);

    // Hints
    bool ShowHint() const { return showHint_; }
    // Off frees the hint window; on creates one of the current class at once.
    void setShowHint(bool on);
    TColor HintColor = RGB(255, 255, 128);
    int HintPause = 800;       // ms of rest before a hint shows
    int HintHidePause = 2500;  // ms a hint stays
    using HintWindowFactory = std::function<std::unique_ptr<THintWindow>()>;
    // nullptr restores the plain THintWindow. Takes effect when hints are next turned on.
    void setHintWindowClass(HintWindowFactory factory);
    THintWindow* HintWindow() const { return hintWindow_.get(); }
    // Shows the hint of the widget now, as after the pause (for the timer and for tests).
    void ActivateHintFor(QWidget* widget, QPoint globalPos);
    void CancelHint();

    // Exceptions: replaces the default handler (the message box) with OnException.
    std::function<void(std::exception_ptr)> OnException;
    void ShowException(std::exception_ptr error);

    // Help by context number, the contents or the keyword search; false when no help shows.
    bool HelpContext(int context);
    bool HelpCommand(int command, int data);

    bool notify(QObject* receiver, QEvent* event) override;

  private:
    void hintTimeout();
    void runEventHooks(QObject* receiver, QEvent* event);

    platform::WindowHandle handle_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    struct Hook {
        int id;
        EventHook fn;
    };
    std::vector<Hook> hooks_;
    int nextHookId_ = 1;
    bool showHint_ = true;
    HintWindowFactory hintFactory_;
    std::unique_ptr<THintWindow> hintWindow_;
    QTimer hintTimer_;
    QTimer hintHideTimer_;
    QPointer<QWidget> hintWidget_;
    QPointer<QWidget> shownFor_;
    QPointer<QWidget> mainForm_;
    int normalizedTopMosts_ = 0;
    bool terminated_ = false;
};

// A widget's own ShowHint: false keeps the hints of it and its children from showing.
inline void SetShowHint(QWidget* widget, bool show) { widget->setProperty("vnShowHint", show); }

// Shortcut for TApplication::Instance().
inline TApplication* Application() { return TApplication::Instance(); }

}  // namespace vn::gui
