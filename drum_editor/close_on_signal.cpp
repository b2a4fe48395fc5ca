/*
 * Turns a signal into an ordinary event. The handler writes one byte to a pipe, the notifier sees
 * it in the event loop, and closeForm() runs there. The pipe is global because a signal handler is
 * given no object.
 */
#include "drum_editor/close_on_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QWidget>
#include <csignal>

namespace vn::drum_editor {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};
int gPipe[2] = {-1, -1};

// Only a write is safe here; the event loop does the rest.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
}

void setAction(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kSignals) ::sigaction(s, &action, nullptr);
}

}  // namespace

TCloseOnSignal::TCloseOnSignal(QWidget* form) : form_(form) {
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;  // then the signals end the process
    notifier_ = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { closeForm(); });
    // Installed last, so the handler never runs before the pipe and notifier exist.
    setAction(onSignal);
}

TCloseOnSignal::~TCloseOnSignal() {
    if (!notifier_) return;
    // Handlers go before the pipe closes, or a late signal could write to a reused descriptor.
    setAction(SIG_DFL);
    notifier_.reset();
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

void TCloseOnSignal::closeForm() {
    char drain[64];
    while (::read(gPipe[0], drain, sizeof drain) > 0) {
    }
    if (form_) form_->close();
}

}  // namespace vn::drum_editor
