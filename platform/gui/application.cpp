/*
 * Ties Qt's event loop to the platform layer: the constructor opens a message window, watches the
 * queue's descriptor and installs the message-box and exception handlers, which the destructor
 * takes back. Events go through notify, which follows the widget under the cursor for hints, runs
 * the event hooks and then delivers to Qt, catching what handlers throw. A hint travels from
 * notify through hintTimer_, hintTimeout and ActivateHintFor to the hint window, and CancelHint
 * ends it.
 */
#include "platform/gui/application.h"

#include <unistd.h>

#include <QCursor>
#include <QFileInfo>
#include <QMouseEvent>
#include <QScreen>
#include <QSocketNotifier>
#include <QWidget>
#include <filesystem>

#include "platform/core/message_box.h"
#include "platform/gui/application_title.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/exception_handler.h"
#include "platform/gui/help.h"

namespace vn::gui {
namespace {

TApplication* gInstance = nullptr;

int boxResult(int modal) {
    switch (modal) {
        case mrOk:
            return platform::kBoxOk;
        case mrYes:
            return platform::kBoxYes;
        case mrNo:
            return platform::kBoxNo;
        default:
            // Every other modal result counts as Cancel, even for a box that offers only Yes and
            // No.
            return platform::kBoxCancel;
    }
}

// The platform's message boxes (the engine's device errors) become modal dialogs.
int platformBox(const std::string& text, const std::string& caption, platform::BoxIcon icon,
                platform::BoxButtons buttons) {
    unsigned flags = 0;
    switch (icon) {
        case platform::BoxIcon::Information:
            flags |= MB_ICONINFORMATION;
            break;
        case platform::BoxIcon::Warning:
            flags |= MB_ICONWARNING;
            break;
        case platform::BoxIcon::Error:
            flags |= MB_ICONERROR;
            break;
        case platform::BoxIcon::Question:
            flags |= MB_ICONQUESTION;
            break;
        case platform::BoxIcon::None:
            break;
    }
    switch (buttons) {
        case platform::BoxButtons::Ok:
            flags |= MB_OK;
            break;
        case platform::BoxButtons::OkCancel:
            flags |= MB_OKCANCEL;
            break;
        case platform::BoxButtons::YesNo:
            flags |= MB_YESNO;
            break;
        case platform::BoxButtons::YesNoCancel:
            flags |= MB_YESNOCANCEL;
            break;
    }
    // A Warning with YesNo arrives here as MB_ICONWARNING | MB_YESNO; an empty caption is replaced
    // by the program's title.
    return boxResult(MessageBox(text, caption.empty() ? ApplicationTitle() : caption, flags));
}

// The widget (or one of its parents) whose hint applies, or null.
QWidget* hintOwner(QWidget* w) {
    // Climbs from the widget to its window and stops at the first level that decides. An unset
    // property does not block, and an explicit false is tested before the tooltip of the same
    // widget, so it wins over it.
    for (; w; w = w->parentWidget()) {
        if (w->property("vnShowHint").isValid() && !w->property("vnShowHint").toBool())
            return nullptr;
        if (!w->toolTip().isEmpty()) return w;
        if (w->isWindow()) return nullptr;
    }
    return nullptr;
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    gInstance = this;
    // baseName stops at the first dot: an executable called mixer.2.bin gets the title "mixer".
    SetApplicationTitle(
        QFileInfo(QCoreApplication::applicationFilePath()).baseName().toStdString());
    handle_ = platform::createWindow();
    const int fd = platform::MessageQueue::wakeFd();
    // With no valid descriptor there is no notifier, and messages are taken only when
    // ProcessPostedMessages is called directly.
    if (fd >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this,
                [this] { ProcessPostedMessages(); });
    }
    SetExceptionHandler([this](std::exception_ptr e) { ShowException(e); });
    platform::setMessageBoxHandler(platformBox);
    hintTimer_.setSingleShot(true);
    hintHideTimer_.setSingleShot(true);
    connect(&hintTimer_, &QTimer::timeout, this, [this] { hintTimeout(); });
    connect(&hintHideTimer_, &QTimer::timeout, this, [this] { CancelHint(); });
    setShowHint(true);
}

TApplication::~TApplication() {
    hintWindow_.reset();
    notifier_.reset();
    platform::setMessageBoxHandler(nullptr);
    // The installed handler captures this, so it must be gone before the object is.
    SetExceptionHandler(nullptr);
    if (handle_) platform::destroyWindow(handle_);
    gInstance = nullptr;
}

TApplication* TApplication::Instance() { return gInstance; }

const std::string& TApplication::Title() const { return ApplicationTitle(); }

void TApplication::setTitle(const std::string& title) {
    SetApplicationTitle(title);
    setApplicationDisplayName(QString::fromStdString(title));
}

void TApplication::Terminate(int exitCode) {
    terminated_ = true;
    // exit() before exec() runs is lost: posted, it runs in the loop.
    QMetaObject::invokeMethod(
        this, [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
}

std::string TApplication::ExeFolder() {
    return QCoreApplication::applicationDirPath().toStdString();
}

void TApplication::ProcessPostedMessages() {
    platform::Message m;
    // Drains the queue until peek finds nothing. The message hook comes first, and OnMessage gets
    // only what it left unhandled.
    while (platform::MessageQueue::peek(m)) {
        Guarded([&] {
            bool handled = platform::runMessageHook(m);
            if (!handled && OnMessage) handled = OnMessage(m);
        });
    }
}

int TApplication::AddEventHook(EventHook hook) {
    hooks_.push_back({nextHookId_, std::move(hook)});
    // Returns the id just stored, then advances: the first hook gets 1, the next 2, and a removed
    // id is not given out again.
    return nextHookId_++;
}

void TApplication::RemoveEventHook(int id) {
    std::erase_if(hooks_, [id](const Hook& h) { return h.id == id; });
}

void TApplication::runEventHooks(QObject* receiver, QEvent* event) {
    if (hooks_.empty()) return;
    const std::vector<Hook> copy = hooks_;  // a hook may remove itself
    for (const Hook& h : copy) {
        const bool stillThere =
            std::any_of(hooks_.begin(), hooks_.end(), [&](const Hook& x) { return x.id == h.id; });
        // Ids are looked up in the live list, so a hook removed by an earlier one in this pass is
        // not called; one added during the pass waits for the next event.
        if (stillThere) Guarded([&] { h.fn(receiver, event); });
    }
}

void TApplication::setShowHint(bool on) {
    showHint_ = on;
    // Stops the timers and releases a visible hint while its window still exists; the next line
    // destroys that window.
    CancelHint();
    hintWindow_.reset();
    if (on) hintWindow_ = hintFactory_ ? hintFactory_() : std::make_unique<THintWindow>();
}

void TApplication::setHintWindowClass(HintWindowFactory factory) {
    hintFactory_ = std::move(factory);
}

void TApplication::ActivateHintFor(QWidget* widget, QPoint globalPos) {
    QWidget* owner = hintOwner(widget);
    if (!showHint_ || !hintWindow_ || !owner) return;
    const std::string text = owner->toolTip().toStdString();
    const QScreen* s = QGuiApplication::screenAt(globalPos);
    // A point that lies on no screen falls back to a width of 640.
    const int screenWidth = s ? s->geometry().width() : 640;
    hintWindow_->setColor(HintColor);
    TRect r = hintWindow_->CalcHintRect(screenWidth, text);
    // Placed 20 below the given point: for (300, 200) the offset is (300, 220).
    r = r.Offset(globalPos.x(), globalPos.y() + 20);
    shownFor_ = owner;
    hintWindow_->ActivateHint(r, text);
    // A HintHidePause of 0 or less leaves the hint up until something else cancels it.
    if (HintHidePause > 0) hintHideTimer_.start(HintHidePause);
}

void TApplication::CancelHint() {
    hintTimer_.stop();
    hintHideTimer_.stop();
    shownFor_ = nullptr;
    if (hintWindow_ && hintWindow_->isVisible()) hintWindow_->ReleaseHint();
}

void TApplication::hintTimeout() {
    // The QPointer is null if the widget was destroyed during the pause.
    if (!hintWidget_) return;
    const QPoint pos = QCursor::pos();
    QWidget* under = QApplication::widgetAt(pos);
    // The cursor may have moved since the timer started, so the hint shows only if the same owner
    // is still under it. Two null owners also match, but ActivateHintFor then returns without
    // showing anything.
    if (under && hintOwner(under) == hintOwner(hintWidget_)) ActivateHintFor(under, pos);
}

void TApplication::ShowException(std::exception_ptr error) {
    if (OnException) {
        OnException(error);
        return;
    }
    MessageBox(ExceptionMessage(error), Title(), MB_OK | MB_ICONSTOP);
}

bool TApplication::HelpContext(int context) { return HelpCommand(HELP_CONTEXT, context); }

bool TApplication::HelpCommand(int command, int data) {
    std::string file = HelpFile;
    // Only a bare name gets the program's folder; one with a slash anywhere, such as help/guide,
    // is passed on unchanged, and so is an empty one.
    if (!file.empty() && file.find('/') == std::string::npos) file = ExeFolder() + "/" + file;
    return ShowHelp(file, command, data);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    switch (event->type()) {
        case QEvent::ToolTip:
            return true;  // hints are the application's own
        case QEvent::MouseMove:
            // Windows receive every move (widgets only while tracking): follow the widget under
            // the cursor for hints.
            if (receiver->isWindowType() && showHint_) {
                QWidget* w = QApplication::widgetAt(
                    static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
                QWidget* owner = hintOwner(w);
                // Owners are compared, not widgets, so moving between children that share a
                // parent's hint does not restart the pause.
                if (owner != hintOwner(hintWidget_)) {
                    // Must come before the timer is started below, because CancelHint stops that
                    // timer too.
                    if (shownFor_ && owner != shownFor_) CancelHint();
                    hintWidget_ = w;
                    if (owner) hintTimer_.start(HintPause);
                }
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
            if (!hooks_.empty() || shownFor_) hintTimer_.stop();
            break;
        default:
            break;
    }
    runEventHooks(receiver, event);
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Qt does not support exceptions passing through its event loop, so they end here and the
        // event is reported as handled.
        HandleException(std::current_exception());
        return true;
    }
}

}  // namespace vn::gui
