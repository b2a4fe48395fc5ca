/*
 * Turns SIGTERM and SIGINT into a normal close of the main form. The handler writes a byte to a
 * pipe, and a notifier on its read end runs closeMainForm in the event loop. The notifier belongs
 * to the application object; its destruction restores the default actions and closes the pipe.
 */
#include "platform/gui/close_on_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

#include "platform/gui/application.h"

namespace vn::gui {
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

void closeMainForm() {
    char drain[64];
    // The read end does not block, so the loop stops once the pipe is empty, and signals that
    // piled up cause one close.
    while (::read(gPipe[0], drain, sizeof drain) > 0) {
    }
    TApplication* app = Application();
    if (!app) return;
    if (QWidget* form = app->MainForm())
        form->close();
    else
        app->Terminate();
}

void stopWatching() {
    setAction(SIG_DFL);
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

}  // namespace

void CloseMainFormOnSignal() {
    TApplication* app = Application();
    if (!app || gPipe[0] >= 0) return;
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;  // then the signals end the process
    auto* notifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, closeMainForm);
    QObject::connect(notifier, &QObject::destroyed, stopWatching);
    // Comes last, once the pipe the handler writes to exists.
    setAction(onSignal);
}

}  // namespace vn::gui
