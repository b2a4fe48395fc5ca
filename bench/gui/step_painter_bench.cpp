// The step painter against the real engine, off screen, each target beside the anchor it is
// measured against in the same run:
//   drag          per mouse event of the painter's bars (1 write, 0 step reads) against the
//                 bare bar editor, with and without the repaint, and in alternating rounds
//                 (wall and thread CPU time);
//   refresh       a refresh against one full paint of the bar editor;
//   rotate        a rotation against 32 posting setters plus one full paint;
//   ignored       10,000 messages the painter does not react to: repaints and engine calls;
//   same pattern  a pattern change to the shown pattern: engine calls;
//   follow        a vnSetCurrentPattern in another process until the painter has shown it,
//                 against a bare post between the two processes (p50 and p99).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "client/engine_binding.h"
#include "engine/api/lifecycle.h"
#include "engine/api/notifications.h"
#include "engine/api/steps.h"
#include "engine/api/tracks.h"
#include "engine/api/transport.h"
#include "platform/gui/application.h"
#include "platform/gui/palette.h"
#include "platform/messages/messages.h"
#include "platform/midi/midi_devices.h"
#include "platform/shared_state/session.h"
#include "platform/timer/periodic_timer.h"
#include "step_painter/bar_editor.h"
#include "step_painter/main_form.h"
#include "step_painter/notifications.h"
#include "step_painter/step_editor.h"
#include "step_painter/tests/support/engine_calls.h"

using namespace vn;
using step_painter::StepEditor;
using step_painter::TDrawBox;
using step_painter::test::EngineCalls;

namespace {

using Clock = std::chrono::steady_clock;

int64_t nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
        .count();
}

// CPU time of this thread: steadier than the wall clock on a shared machine.
double threadCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// The painter's bars as the form places them: 256 x 128 inside a shown window.
struct Bars {
    QWidget window;
    TDrawBox* box;
    Bars() {
        window.resize(277, 198);
        box = new TDrawBox(&window);  // owned by the window
        box->SetElementWidth(8);
        box->setBounds(10, 10, 256, 128);
        box->SetMax(127);
        box->SetMin(0);
        window.show();
        QApplication::processEvents();
    }
};

// The painter's window itself, made once for the whole run as the program makes it (every
// form registers the application's window with the engine, which never forgets one).
struct Painter {
    step_painter::TSDIAppForm form;
    TDrawBox* box = nullptr;
    StepEditor& editor;
    int reactions = 0;  // notifications the window reacted to
    Painter() : editor(form.Editor()) {
        form.Create();
        box = form.DrawBox1;
        form.show();
        auto react = gui::Application()->OnMessage;
        gui::Application()->OnMessage = [this, react](const platform::Message& m) {
            if (step_painter::ReactionTo(m.message) != step_painter::Reaction::None) ++reactions;
            return react(m);
        };
        QApplication::processEvents();
    }
};
std::unique_ptr<Painter> gPainter;

Painter& painterWindow() {
    if (!gPainter) gPainter = std::make_unique<Painter>();
    return *gPainter;
}

void sendMouse(QWidget* w, QEvent::Type type, int x, int y) {
    const QPointF p(x, y);
    QMouseEvent e(
        type, p, w->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

struct Percentiles {
    double p50 = 0, p99 = 0;
};
Percentiles percentiles(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)]};
}

// One drag over the bars; every event lands on another bar at another height.
void drag(benchmark::State& state, TDrawBox* box, bool repaint) {
    sendMouse(box, QEvent::MouseButtonPress, 4, 64);
    int i = 0;
    for (auto _ : state) {
        sendMouse(box, QEvent::MouseMove, (i % 32) * 8 + 4, (i * 37) % 128);
        if (repaint) QApplication::processEvents();
        ++i;
    }
    sendMouse(box, QEvent::MouseButtonRelease, 4, 64);
    QApplication::processEvents();
}

void BM_BareBarEditorDrag(benchmark::State& state) {
    Bars bars;
    drag(state, bars.box, state.range(0) != 0);
}

void BM_PainterDrag(benchmark::State& state) {
    Painter& painter = painterWindow();
    EngineCalls calls;
    drag(state, painter.box, state.range(0) != 0);
    const double events = static_cast<double>(state.iterations());
    state.counters["writes_per_event"] = calls.StepWrites() / events;
    state.counters["step_reads_per_event"] = calls.StepReads() / events;
}

// The same drag on the bare bar editor and on the painter's bars, in alternating rounds so
// that both meet the same load of the shared machine; the ratio is the median of the rounds'.
void BM_DragPainterAgainstBare(benchmark::State& state) {
    Bars bare;
    Painter& painter = painterWindow();
    EngineCalls calls;
    constexpr int kEvents = 400;
    struct Cost {
        double wallUs, cpuUs;
    };
    auto round = [](TDrawBox* box, int offset) {
        sendMouse(box, QEvent::MouseButtonPress, 4, 64);
        const auto t0 = Clock::now();
        const double c0 = threadCpuMicros();
        for (int i = 0; i < kEvents; ++i) {
            sendMouse(box, QEvent::MouseMove, ((i + offset) % 32) * 8 + 4,
                      ((i + offset) * 37) % 128);
            QApplication::processEvents();
        }
        const double c1 = threadCpuMicros();
        const auto t1 = Clock::now();
        sendMouse(box, QEvent::MouseButtonRelease, 4, 64);
        QApplication::processEvents();
        return Cost{std::chrono::duration<double, std::micro>(t1 - t0).count() / kEvents,
                    (c1 - c0) / kEvents};
    };
    std::vector<double> bareUs, painterUs, ratios, bareCpu, painterCpu, cpuRatios;
    int offset = 0;
    for (auto _ : state) {
        for (int r = 0; r < 15; ++r) {
            const Cost b = round(bare.box, offset);
            calls.Reset();
            const Cost p = round(painter.box, offset);
            state.counters["writes_per_event"] = static_cast<double>(calls.StepWrites()) / kEvents;
            state.counters["step_reads_per_event"] =
                static_cast<double>(calls.StepReads()) / kEvents;
            bareUs.push_back(b.wallUs);
            painterUs.push_back(p.wallUs);
            ratios.push_back(p.wallUs / b.wallUs);
            bareCpu.push_back(b.cpuUs);
            painterCpu.push_back(p.cpuUs);
            cpuRatios.push_back(p.cpuUs / b.cpuUs);
            offset += 7;
        }
    }
    state.counters["bare_us"] = percentiles(bareUs).p50;
    state.counters["painter_us"] = percentiles(painterUs).p50;
    state.counters["ratio"] = percentiles(ratios).p50;
    state.counters["bare_cpu_us"] = percentiles(bareCpu).p50;
    state.counters["painter_cpu_us"] = percentiles(painterCpu).p50;
    state.counters["cpu_ratio"] = percentiles(cpuRatios).p50;
}

void BM_BarEditorFullPaint(benchmark::State& state) {
    Bars bars;
    for (auto _ : state) {
        bars.box->Refresh();
        QApplication::processEvents();
    }
}

// Two patterns with different steps, so every refresh draws new bars.
void fillTwoPatterns() {
    for (uint8_t p = 0; p < 2; ++p) {
        ::vnSetCurrentPattern(p);
        for (uint8_t k = 1; k <= 32; ++k)
            ::vnSetNote(0, k, static_cast<uint16_t>((k * 13 + p * 50) % 128));
    }
    ::vnSetCurrentPattern(0);
}

void BM_PainterRefresh(benchmark::State& state) {
    fillTwoPatterns();
    Painter& painter = painterWindow();
    uint8_t pattern = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pattern ^= 1;
        ::vnSetCurrentPattern(pattern);
        QApplication::processEvents();  // takes the notice: the timed refresh starts clean
        state.ResumeTiming();
        painter.editor.Refresh();
        QApplication::processEvents();
    }
}

void BM_ThirtyTwoPostingSetters(benchmark::State& state) {
    painterWindow();  // its window takes the notices, as the painter's would
    uint16_t v = 0;
    for (auto _ : state) {
        for (uint8_t k = 1; k <= 32; ++k) ::vnSetNote(0, k, v);
        v = static_cast<uint16_t>((v + 1) % 128);
        QApplication::processEvents();
    }
}

void BM_PainterRotate(benchmark::State& state) {
    fillTwoPatterns();
    Painter& painter = painterWindow();
    for (auto _ : state) {
        painter.editor.RotateLeft();
        QApplication::processEvents();
    }
}

// Counts the paints that reach the bars.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

void BM_PainterIgnoredMessages(benchmark::State& state) {
    Painter& painter = painterWindow();
    PaintCounter counter;
    painter.box->installEventFilter(&counter);
    const platform::WindowHandle self = gui::Application()->Handle();
    const uint16_t ignored[] = {client::vnm_SETNOTE, client::vnm_PLAYEDSTEP, client::vnm_HELPON,
                                client::vnm_HELPOFF, client::vnm_SETDATAWORD1};
    EngineCalls calls;
    const int reactionsBefore = painter.reactions;
    int posted = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) platform::postMessage(self, ignored[i % 5], 0, i);
        gui::Application()->ProcessPostedMessages();
        QApplication::processEvents();
        posted += 10000;
    }
    painter.box->removeEventFilter(&counter);
    state.counters["repaints"] = counter.paints;
    state.counters["engine_calls"] = calls.Total();
    state.counters["reactions"] = painter.reactions - reactionsBefore;
    state.counters["ns_per_message"] =
        benchmark::Counter(posted, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PainterSamePatternChange(benchmark::State& state) {
    painterWindow();
    const platform::WindowHandle self = gui::Application()->Handle();
    EngineCalls calls;
    int messages = 0;
    for (auto _ : state) {
        platform::postMessage(self, client::vnm_PATTERNCHANGE, 0, 0);
        gui::Application()->ProcessPostedMessages();
        ++messages;
    }
    state.counters["engine_calls_per_message"] = static_cast<double>(calls.Total()) / messages;
    state.counters["getters_per_message"] = static_cast<double>(calls.Getters()) / messages;
}

// The other process: on "p" it stamps the time and sets the next current pattern, on "c" it
// stamps the time and posts a bare message to the painter's window; each time it sends back
// the stamp.
int gToChild[2] = {-1, -1};
int gFromChild[2] = {-1, -1};
pid_t gChild = -1;

void runOtherProcess() {
    platform::WindowHandle painter = 0;
    if (read(gToChild[0], &painter, sizeof painter) != sizeof painter) _exit(1);
    uint8_t pattern = 0;
    const uint16_t probe = platform::registerMessage("vnm_QUARTERNOTE");
    for (char c; read(gToChild[0], &c, 1) == 1 && c != 'q';) {
        const int64_t t0 = nowMicros();
        if (c == 'p') {
            pattern = static_cast<uint8_t>(pattern ^ 1);
            ::vnSetCurrentPattern(pattern);
        } else {
            platform::postMessage(painter, probe, 0, 0);
        }
        if (write(gFromChild[1], &t0, sizeof t0) != sizeof t0) _exit(1);
    }
    _exit(0);
}

// Waits in the event loop until `done` holds, then lets the painter paint.
template <typename Done>
void waitInEventLoop(Done done) {
    const auto limit = Clock::now() + std::chrono::seconds(5);
    while (!done() && Clock::now() < limit)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QApplication::processEvents();
}

void BM_PainterFollowsAPatternSetElsewhere(benchmark::State& state) {
    fillTwoPatterns();
    Painter& painter = painterWindow();
    const uint16_t probe = platform::registerMessage("vnm_QUARTERNOTE");
    int probes = 0;
    int64_t arrived = 0;
    auto previous = gui::Application()->OnMessage;
    gui::Application()->OnMessage = [&](const platform::Message& m) {
        if (m.message == probe) ++probes;
        if (m.message == client::vnm_PATTERNCHANGE) arrived = nowMicros();
        return previous(m);
    };
    const platform::WindowHandle self = gui::Application()->Handle();
    if (write(gToChild[1], &self, sizeof self) != sizeof self) state.SkipWithError("no child");
    std::vector<double> follow, post, arrive, show;
    for (auto _ : state) {
        for (int i = 0; i < 400; ++i) {
            const bool isPost = i % 2 == 1;
            const int before = isPost ? probes : painter.reactions;
            const char c = isPost ? 'c' : 'p';
            if (write(gToChild[1], &c, 1) != 1) break;
            waitInEventLoop([&] { return (isPost ? probes : painter.reactions) > before; });
            const int64_t t1 = nowMicros();
            int64_t t0 = 0;
            if (read(gFromChild[0], &t0, sizeof t0) != sizeof t0) break;
            (isPost ? post : follow).push_back(static_cast<double>(t1 - t0));
            if (!isPost) {
                arrive.push_back(static_cast<double>(arrived - t0));
                show.push_back(static_cast<double>(t1 - arrived));
            }
        }
    }
    gui::Application()->OnMessage = previous;
    const Percentiles f = percentiles(follow), p = percentiles(post), a = percentiles(arrive),
                      r = percentiles(show);
    state.counters["notice_p50_us"] = a.p50;
    state.counters["refresh_shown_p50_us"] = r.p50;
    state.counters["follow_p50_us"] = f.p50;
    state.counters["follow_p99_us"] = f.p99;
    state.counters["post_p50_us"] = p.p50;
    state.counters["post_p99_us"] = p.p99;
}

// The machine is shared: the drags run as medians of five (the comparison itself is the
// alternating BM_DragPainterAgainstBare).
BENCHMARK(BM_BareBarEditorDrag)
    ->ArgName("repaint")
    ->Arg(1)
    ->Arg(0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PainterDrag)
    ->ArgName("repaint")
    ->Arg(1)
    ->Arg(0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragPainterAgainstBare)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarEditorFullPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PainterRefresh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThirtyTwoPostingSetters)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PainterRotate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PainterIgnoredMessages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PainterSamePatternChange)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_PainterFollowsAPatternSetElsewhere)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const std::string session = "bench-painter-" + std::to_string(getpid());
    setenv("VEXLOR_SESSION", session.c_str(), 1);
    setenv("VEXLOR_MIDI", "loopback:1,1", 1);
    setenv("VEXLOR_TIMER", "manual", 1);
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    platform::midi::rescanDevices();
    platform::setManualTimers(true);

    // The other process starts before the engine and attaches to it on its first call.
    if (pipe(gToChild) != 0 || pipe(gFromChild) != 0) return 1;
    std::fflush(nullptr);
    gChild = fork();
    if (gChild == 0) runOtherProcess();

    int result = 0;
    {
        gui::TApplication app(argc, argv);
        QApplication::setPalette(gui::ClassicPalette());
        if (::vnInitMidi() != engine::kEngineReady || !::vnNewTrk() ||
            !client::LoadEngine(client::programFolder())) {
            std::fprintf(stderr, "the engine did not start\n");
            result = 1;
        } else {
            benchmark::Initialize(&argc, argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
        }
        const char quit = 'q';
        if (write(gToChild[1], &quit, 1) != 1) result = 1;
        waitpid(gChild, nullptr, 0);
        gPainter.reset();
        client::UnloadEngine();
        ::vnCloseMidi();
    }
    platform::removeSessionObjects(session);
    return result;
}
