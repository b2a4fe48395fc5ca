#include "engine/host_requests.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/engine.h"
#include "engine/hooks.h"
#include "platform/core/futex.h"
#include "platform/core/immortal.h"
#include "platform/core/process_identity.h"
#include "platform/midi/midi_devices.h"
#include "platform/shared_state/shared_segment.h"

namespace vn::engine {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

enum Phase : uint32_t { kFree = 0, kWaiting = 1, kAnswered = 2, kAnswering = 3 };

constexpr milliseconds kRoomLimit{2000};     // a full ring: how long a poster waits for room
constexpr milliseconds kAnswerLimit{5000};   // how long a caller waits for its answer
constexpr milliseconds kDeviceLimit{30000};  // opening a device may load a sound font
constexpr milliseconds kStallLimit{1000};    // a poster that stopped half-way
constexpr std::size_t kMaxPartialLongs = 16;

uint32_t phaseOf(uint32_t state) { return state & 3u; }
uint32_t serialOf(uint32_t state) { return state >> 2; }
uint32_t stateOf(uint32_t serial, Phase phase) { return serial << 2 | phase; }

uint32_t thisPid() { return static_cast<uint32_t>(::getpid()); }

bool pidAlive(uint32_t pid) {
    if (pid == 0) return false;
    // EPERM means the number now belongs to another user's process: ours is gone.
    return pid == thisPid() || ::kill(static_cast<pid_t>(pid), 0) == 0;
}

// A reply slot for this caller: its index and the ticket it waits on; -1 when all are taken
// by living callers.
int claimReply(HostChannel& ch, uint32_t& ticket) {
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < kHostReplySlots; ++i) {
            HostReply& r = ch.replies[i];
            uint32_t state = r.state.load();
            const bool free = phaseOf(state) == kFree;
            // A caller that died while it waited leaves its slot to the next one (a waiter of 0
            // is a caller that is just taking the slot).
            const uint32_t waiter = r.waiter.load();
            if (!free &&
                (pass == 0 || phaseOf(state) == kAnswering || waiter == 0 || pidAlive(waiter)))
                continue;
            const uint32_t mine = stateOf(serialOf(state) + 1, kWaiting);
            if (!r.state.compare_exchange_strong(state, mine)) continue;
            r.waiter.store(thisPid());
            ticket = mine;
            return i;
        }
    }
    return -1;
}

void releaseReply(HostReply& r, uint32_t ticket) {
    r.waiter.store(0);
    r.state.store(stateOf(serialOf(ticket), kFree));
}

// Posts, waiting for room while the ring is full and the host lives; false when dropped.
bool post(State& s, HostChannel& ch, const HostRequest& request) {
    const auto giveUp = Clock::now() + kRoomLimit;
    for (;;) {
        if (ch.requests.push(request)) {
            ch.requests.wakeReader();
            return true;
        }
        if (Clock::now() > giveUp || !hostLives(s)) {
            ch.unanswered.fetch_add(1);
            return false;
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
}

// Waits for the answer in slot r; false when none came in time or the host died.
bool awaitAnswer(State& s, HostReply& r, uint32_t ticket, milliseconds limit, HostAnswer& out) {
    const auto giveUp = Clock::now() + limit;
    const uint32_t answered = stateOf(serialOf(ticket), kAnswered);
    for (;;) {
        const uint32_t state = r.state.load();
        if (state == answered) {
            out.answered = true;
            out.result = r.result;
            const uint32_t n = std::min<uint32_t>(r.errorCount, std::size(r.errors));
            out.errors.assign(r.errors, r.errors + n);
            return true;
        }
        if (state == ticket && (Clock::now() > giveUp || !hostLives(s))) {
            uint32_t expected = ticket;
            if (r.state.compare_exchange_strong(expected, stateOf(serialOf(ticket), kFree)))
                return false;
            continue;  // the host is answering just now
        }
        platform::futexWait(r.state, state, 100);
    }
}

// Sends the request and, with answerLimit, waits for its answer.
HostAnswer request(HostRequest& req, milliseconds answerLimit, bool answer) {
    HostAnswer out;
    State* s = attachedState();
    if (!s || !hostLives(*s)) return out;
    HostChannel& ch = s->playback.host;
    req.sender = thisPid();
    if (!answer) {
        post(*s, ch, req);
        return out;
    }
    uint32_t ticket = 0;
    const int slot = claimReply(ch, ticket);
    if (slot < 0) {
        ch.unanswered.fetch_add(1);
        post(*s, ch, req);
        return out;
    }
    req.reply = static_cast<uint32_t>(slot + 1);
    req.ticket = ticket;
    HostReply& r = ch.replies[slot];
    if (!post(*s, ch, req)) {
        releaseReply(r, ticket);
        return out;
    }
    if (awaitAnswer(*s, r, ticket, answerLimit, out))
        releaseReply(r, ticket);
    else
        ch.unanswered.fetch_add(1);
    return out;
}

std::unique_ptr<HostRequest> newRequest(HostRequest::Kind kind) {
    auto req = std::make_unique<HostRequest>();
    req->kind = kind;
    return req;
}

// ---- the host's side ----

void answer(HostChannel& ch, const HostRequest& req, const HostAnswer& a) {
    if (req.reply == 0 || req.reply > static_cast<uint32_t>(kHostReplySlots)) return;
    HostReply& r = ch.replies[req.reply - 1];
    uint32_t expected = req.ticket;
    // A caller that gave up, and the slot's next caller, get nothing of this answer.
    if (!r.state.compare_exchange_strong(expected, stateOf(serialOf(req.ticket), kAnswering)))
        return;
    r.result = a.result;
    r.errorCount = static_cast<uint32_t>(std::min(a.errors.size(), std::size(r.errors)));
    std::copy_n(a.errors.begin(), r.errorCount, r.errors);
    r.state.store(stateOf(serialOf(req.ticket), kAnswered));
    platform::futexWake(r.state);
}

// Long messages that other processes sent in parts, until the last part has come.
class LongMessages {
  public:
    void add(const HostRequest& part) {
        const uint64_t key = uint64_t{part.sender} << 32 | part.longId;
        auto it = partial_.find(key);
        if (it == partial_.end()) {
            if (partial_.size() >= kMaxPartialLongs) partial_.erase(partial_.begin());
            it = partial_.emplace(key, Partial{}).first;
            it->second.bytes.resize(part.longTotal);
        }
        Partial& p = it->second;
        const std::size_t end = std::size_t{part.longOffset} + part.length;
        if (end > p.bytes.size()) {
            partial_.erase(it);
            return;
        }
        std::memcpy(p.bytes.data() + part.longOffset, part.data, part.length);
        p.received += part.length;
        if (p.received < p.bytes.size()) return;
        hostSendLong(part.device, p.bytes.data(), p.bytes.size());
        partial_.erase(it);
    }

  private:
    struct Partial {
        std::vector<uint8_t> bytes;
        std::size_t received = 0;
    };
    std::map<uint64_t, Partial> partial_;
};

// The process that changed the clock has ended before it asked the host to follow it.
bool clockAskerGone(const State& s) {
    const uint32_t asker = s.playback.clockAsker.load();
    return asker != 0 && !pidAlive(asker);
}

void carryOut(HostChannel& ch, const HostRequest& req, LongMessages& longs) {
    HostAnswer a;
    a.answered = true;
    switch (req.kind) {
        case HostRequest::Shorts: {
            platform::midi::DeviceMessage messages[kHostShortsPerRequest];
            const std::size_t n = std::min<std::size_t>(req.length / 4, kHostShortsPerRequest);
            for (std::size_t i = 0; i < n; ++i) {
                uint32_t packed;
                std::memcpy(&packed, req.data + 4 * i, 4);
                messages[i] = {packed >> 24, packed & 0xFFFFFFu};
            }
            a.result = hostSendShorts(messages, n);
            break;
        }
        case HostRequest::LongPart:
            longs.add(req);
            break;
        case HostRequest::Clock:
            hostFollowClock();
            break;
        case HostRequest::OpenDevice:
        case HostRequest::CloseDevice:
        case HostRequest::StartInputs:
            a = hostDeviceRequest(req.kind, req.deviceKind, req.device);
            break;
        default:
            break;
    }
    answer(ch, req, a);
}

// The host's thread that carries out the requests of the session's other processes. It maps
// the session's segment itself, so that it may wait on the ring while the exports change their
// mapping (a test starting a new session).
class HostService {
  public:
    static HostService& instance() {
        static platform::ImmortalPerProcess<HostService> service;
        return *service;
    }

    // Serves the current session from now on.
    void serve() {
        State* state = nullptr;
        std::unique_ptr<platform::SharedSegment> mapping = mapStateSegment(&state);
        if (!mapping) return;
        std::lock_guard<std::mutex> guard(mutex_);
        if (state_) {
            retired_.push_back(std::move(mapping_));
            state_->playback.host.requests.nudgeReader();  // off the old ring
        }
        mapping_ = std::move(mapping);
        state_ = state;
        ++generation_;
        changed_.notify_all();
        if (!started_) {
            started_ = true;
            std::thread([this] { run(); }).detach();
        }
    }

  private:
    void run() {
        auto req = std::make_unique<HostRequest>();
        for (;;) {
            State* s = nullptr;
            uint64_t generation = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return state_ != nullptr; });
                retired_.clear();  // this thread no longer touches them
                s = state_;
                generation = generation_;
            }
            serveUntilChanged(*s, generation, *req);
        }
    }

    void serveUntilChanged(State& s, uint64_t generation, HostRequest& req) {
        HostChannel& ch = s.playback.host;
        platform::RingStallWatch stall(kStallLimit);
        LongMessages longs;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // Only the host reads the ring, so that it has one reader.
                while (generation == generation_ && !isHostProcess(s))
                    changed_.wait_for(lock, milliseconds(500));
                if (generation != generation_) return;
            }
            if (clockAskerGone(s)) hostFollowClock();
            if (ch.requests.pop(req)) {
                carryOut(ch, req, longs);
                continue;
            }
            if (stall.skipIfStalled(ch.requests)) continue;
            const bool asked = s.playback.clockAsker.load() != 0;
            ch.requests.waitForPost(stall.watching() || asked ? 20 : 500);
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::unique_ptr<platform::SharedSegment> mapping_;
    std::vector<std::unique_ptr<platform::SharedSegment>> retired_;
    State* state_ = nullptr;
    uint64_t generation_ = 0;
    bool started_ = false;
};

}  // namespace

bool isHostProcess(const State& s) { return s.playback.hostPid.load() == thisPid(); }

bool hostLives(const State& s) {
    const platform::ProcessIdentity host{s.playback.hostPid.load(), s.playback.hostStartTime};
    if (host.pid == thisPid()) return true;
    return platform::processLives(host);
}

void becomeHost(State& s) {
    const platform::ProcessIdentity self = platform::thisProcessIdentity();
    s.playback.hostStartTime = self.startTime;
    s.playback.hostPid.store(self.pid);
    HostService::instance().serve();
}

HostAnswer askHost(HostRequest::Kind kind, uint8_t deviceKind, uint8_t device) {
    std::unique_ptr<HostRequest> req = newRequest(kind);
    req->deviceKind = deviceKind;
    req->device = device;
    const bool deviceWork = kind != HostRequest::Clock;
    return request(*req, deviceWork ? kDeviceLimit : kAnswerLimit, true);
}

int32_t forwardShorts(const platform::midi::DeviceMessage* messages, std::size_t count,
                      bool wantResult) {
    std::unique_ptr<HostRequest> req = newRequest(HostRequest::Shorts);
    int32_t result = 0;
    for (std::size_t at = 0; at < count; at += kHostShortsPerRequest) {
        const std::size_t n = std::min(kHostShortsPerRequest, count - at);
        for (std::size_t i = 0; i < n; ++i) {
            const uint32_t packed =
                (messages[at + i].message & 0xFFFFFFu) | (messages[at + i].device & 0xFFu) << 24;
            std::memcpy(req->data + 4 * i, &packed, 4);
        }
        req->length = static_cast<uint16_t>(4 * n);
        req->reply = 0;
        const bool last = at + n == count;
        const HostAnswer a = request(*req, kAnswerLimit, wantResult && last);
        if (wantResult && last) result = a.answered ? a.result : platform::midi::kErrNotReady;
    }
    return result;
}

void forwardLong(uint8_t device, const uint8_t* data, std::size_t length) {
    static std::atomic<uint32_t> nextId{1};
    if (length == 0 || length > UINT16_MAX) return;
    std::unique_ptr<HostRequest> req = newRequest(HostRequest::LongPart);
    req->device = device;
    req->longId = nextId.fetch_add(1);
    req->longTotal = static_cast<uint16_t>(length);
    for (std::size_t at = 0; at < length; at += kHostRequestBytes) {
        const std::size_t n = std::min(kHostRequestBytes, length - at);
        req->longOffset = static_cast<uint16_t>(at);
        req->length = static_cast<uint16_t>(n);
        std::memcpy(req->data, data + at, n);
        request(*req, kAnswerLimit, false);
    }
}

}  // namespace vn::engine
