/*
 * Turns SIGTERM and SIGINT into a close of the form: the handler writes a byte to a pipe, whose
 * notifier wakes the event loop to empty it and close the form. Pipe and notifier exist before the
 * handlers are installed.
 */
#include "song_editor/termination_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

namespace vn::song_editor {
namespace {

int gPipe[2] = {-1, -1};

// Only a write is safe here; the loop does the rest.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(gPipe[1], &byte, 1);
}

}  // namespace

void CloseOnTerminationSignal(QWidget* form) {
    if (gPipe[0] < 0 && pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, form);
    QObject::connect(notifier, &QSocketNotifier::activated, form, [form = QPointer<QWidget>(form)] {
        char buffer[16];
        // The read end is non-blocking, so this stops once empty; signals that piled up give one
        // close.
        while (read(gPipe[0], buffer, sizeof buffer) > 0) {
        }
        if (form) form->close();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace vn::song_editor
