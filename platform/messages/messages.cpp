#include "platform/messages/messages.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/messages/message_store.h"
#include "platform/shared_state/session.h"
#include "platform/shared_state/shared_segment.h"

namespace vn::platform {
namespace {

using messages::kQueueSlots;
using messages::Queue;
using messages::Store;

enum : uint32_t { kFresh = 0, kInitialising = 1, kReady = 2 };

// How long a claimed cell may stay unposted before the reader takes its poster for dead.
constexpr std::chrono::milliseconds kPosterStallLimit{1000};

// This process's view of one session's store.
struct Attachment {
    std::string session;
    std::unique_ptr<SharedSegment> mapping;
    Store* store = nullptr;
    int slot = -1;       // this process's queue, -1 until it needs one
    uint64_t owner = 0;  // the owner value of that queue
    int readFd = -1;     // the bound wake-up socket of that queue
};

struct Local {
    std::mutex mutex;      // guards current and the attachments' slots
    std::mutex readMutex;  // one reader at a time takes from this process's queue
    std::mutex hookMutex;
    MessageHook hook;
    std::vector<std::unique_ptr<Attachment>> attachments;  // kept: posters may hold one
    Attachment* current = nullptr;
    // current, for posters: they take no lock, so that a thread that claims a queue or
    // attaches (which may wait for another process) never holds up the timer or input threads.
    std::atomic<Attachment*> published{nullptr};
    std::atomic<int> sendFd{-1};
    RingStallWatch stallWatch{kPosterStallLimit};  // under readMutex
};

// Never destroyed: timer and input threads may still post while the process exits.
Local& local() {
    static Local& instance = *std::make_unique<Local>().release();
    return instance;
}

bool processAlive(pid_t pid) {
    if (pid <= 0) return false;
    if (pid == getpid()) return true;
    // EPERM means the number now belongs to another user's process: ours is gone.
    return kill(pid, 0) == 0;
}

socklen_t wakeAddress(const std::string& session, int slot, uint32_t generation,
                      sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const std::string tail = ".wake." + std::to_string(slot) + "." + std::to_string(generation);
    std::string name = "vexlor." + std::to_string(getuid()) + "." + session + tail;
    // A session name too long for the address is stood in for by its hash.
    if (name.size() > sizeof(addr.sun_path) - 1)
        name = "vexlor." + std::to_string(getuid()) + ".#" +
               std::to_string(std::hash<std::string>{}(session)) + tail;
    // Abstract namespace: the name vanishes with the socket, nothing is left on disk.
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

Store* initialise(SharedSegment& mapping) {
    auto* store = static_cast<Store*>(mapping.data());
    uint32_t expected = kFresh;
    if (store->initPhase.compare_exchange_strong(expected, kInitialising)) {
        store->magic = messages::kStoreMagic;
        store->mutex.init();
        store->atomCount = 0;
        store->nextWindow = 1;
        store->initPhase.store(kReady, std::memory_order_release);
    }
    for (int i = 0; i < 100000 && store->initPhase.load(std::memory_order_acquire) != kReady; ++i)
        std::this_thread::yield();
    if (store->initPhase.load(std::memory_order_acquire) != kReady ||
        store->magic != messages::kStoreMagic)
        return nullptr;
    return store;
}

// Windows of a queue slot whose owner is gone or leaving; under the store mutex.
void releaseWindowsOf(Store& store, int slot, uint64_t owner) {
    for (auto& window : store.windows) {
        uint64_t entry = window.load(std::memory_order_relaxed);
        if ((entry & messages::kWindowInUse) && messages::windowSlot(entry) == slot &&
            (owner == 0 || messages::sameOwner(entry, owner)))
            window.store(0, std::memory_order_release);
    }
}

void releaseSlot(Attachment& a) {
    if (a.slot < 0) return;
    {
        SharedLockGuard guard(a.store->mutex);
        Queue& q = a.store->queues[a.slot];
        releaseWindowsOf(*a.store, a.slot, a.owner);
        if (q.owner.load() == a.owner) q.owner.store(0, std::memory_order_release);
    }
    if (a.readFd >= 0) close(a.readFd);
    a.readFd = -1;
    a.slot = -1;
    a.owner = 0;
}

// Claims a queue for this process; under the local mutex.
bool claimSlot(Attachment& a) {
    if (a.slot >= 0) return true;
    SharedLockGuard guard(a.store->mutex);
    for (int i = 0; i < kQueueSlots; ++i) {
        Queue& q = a.store->queues[i];
        uint64_t old = q.owner.load(std::memory_order_acquire);
        if (old != 0 && processAlive(messages::ownerPid(old))) continue;
        if (old != 0) releaseWindowsOf(*a.store, i, 0);
        int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        uint32_t generation = (q.generation + 1) & 0xFFFF;
        if (generation == 0) generation = 1;
        sockaddr_un addr;
        socklen_t len = wakeAddress(a.session, i, generation, addr);
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
            close(fd);
            return false;
        }
        q.generation = generation;
        q.reset();
        a.owner = messages::ownerValue(getpid(), generation);
        q.owner.store(a.owner, std::memory_order_release);
        a.slot = i;
        a.readFd = fd;
        return true;
    }
    return false;
}

// The attachment of the current session (VEXLOR_SESSION may change while a test runs);
// under the local mutex.
Attachment* attachLocked(Local& l) {
    std::string session = sessionName();
    if (l.current && l.current->session == session) return l.current;
    if (l.current) releaseSlot(*l.current);
    l.current = nullptr;
    l.published.store(nullptr, std::memory_order_release);
    auto mapping = SharedSegment::createOrOpen("messages", sizeof(Store));
    if (!mapping) return nullptr;
    Store* store = initialise(*mapping);
    if (!store) return nullptr;
    auto a = std::make_unique<Attachment>();
    a->session = session;
    a->store = store;
    a->mapping = std::move(mapping);
    l.current = a.get();
    l.attachments.push_back(std::move(a));
    l.published.store(l.current, std::memory_order_release);
    return l.current;
}

Attachment* attach() {
    Local& l = local();
    std::lock_guard<std::mutex> guard(l.mutex);
    return attachLocked(l);
}

Attachment* attachWithQueue() {
    Local& l = local();
    std::lock_guard<std::mutex> guard(l.mutex);
    Attachment* a = attachLocked(l);
    return a && claimSlot(*a) ? a : nullptr;
}

// True when VEXLOR_SESSION names this session, as sessionName() would give it (no allocation).
bool isCurrentSession(const std::string& session) {
    const char* name = std::getenv("VEXLOR_SESSION");
    if (!name || !*name) return session == "default";
    std::size_t i = 0;
    for (; name[i]; ++i)
        if (i >= session.size() || session[i] != (name[i] == '/' ? '_' : name[i])) return false;
    return i == session.size();
}

// The attachment a poster uses: the published one without a lock, else attach().
Attachment* attachForPost() {
    Attachment* a = local().published.load(std::memory_order_acquire);
    return a && isCurrentSession(a->session) ? a : attach();
}

void sendWake(Local& l, const Attachment& a, int slot, uint32_t generation) {
    int fd = l.sendFd.load(std::memory_order_acquire);
    if (fd < 0) {
        int mine = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (mine < 0) return;
        // Two first posters at once: one socket is kept, the other closed.
        if (l.sendFd.compare_exchange_strong(fd, mine, std::memory_order_acq_rel))
            fd = mine;
        else
            close(mine);
    }
    sockaddr_un addr;
    socklen_t len = wakeAddress(a.session, slot, generation, addr);
    char byte = 1;
    // A full socket buffer means wake-ups are already waiting: losing this one is harmless.
    sendto(fd, &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr), len);
}

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The forking thread holds the local locks across fork, so the child gets them unlocked and
// consistent; a forked child owns none of its parent's queues.
void beforeFork() {
    Local& l = local();
    l.readMutex.lock();
    l.mutex.lock();
}

void afterForkInParent() {
    Local& l = local();
    l.mutex.unlock();
    l.readMutex.unlock();
}

void afterForkInChild() {
    Local& l = local();
    l.mutex.unlock();
    l.readMutex.unlock();
    for (auto& a : l.attachments) {
        if (a->readFd >= 0) close(a->readFd);
        a->readFd = -1;
        a->slot = -1;
        a->owner = 0;
    }
}

// Releases this process's windows and queue when it exits normally.
struct ExitRelease {
    ExitRelease() { pthread_atfork(beforeFork, afterForkInParent, afterForkInChild); }
    ~ExitRelease() {
        Local& l = local();
        std::lock_guard<std::mutex> guard(l.mutex);
        for (auto& a : l.attachments) releaseSlot(*a);
    }
} gExitRelease;

}  // namespace

uint16_t registerMessage(std::string_view name) {
    if (name.empty() || name.size() > 255) return 0;
    Attachment* a = attach();
    if (!a) return 0;
    Store& s = *a->store;
    SharedLockGuard guard(s.mutex);
    for (uint32_t i = 0; i < s.atomCount; ++i)
        if (equalNoCase(std::string_view(s.atoms[i].name, s.atoms[i].len), name))
            return static_cast<uint16_t>(messages::kFirstAtom + i);
    if (s.atomCount >= messages::kAtomCapacity) return 0;
    messages::Atom& atom = s.atoms[s.atomCount];
    atom.len = static_cast<uint8_t>(name.size());
    std::memcpy(atom.name, name.data(), name.size());
    return static_cast<uint16_t>(messages::kFirstAtom + s.atomCount++);
}

WindowHandle createWindow() {
    Attachment* a = attachWithQueue();
    if (!a) return 0;
    Store& s = *a->store;
    SharedLockGuard guard(s.mutex);
    const uint64_t entry = messages::windowEntry(a->slot, a->owner);
    // Handles are handed out round the table so that a released one is not soon reused.
    for (int pass = 0; pass < 2; ++pass) {
        for (int n = 0; n < messages::kWindowCount - 1; ++n) {
            uint32_t h = (s.nextWindow + n - 1) % (messages::kWindowCount - 1) + 1;
            uint64_t old = s.windows[h].load(std::memory_order_relaxed);
            bool free = !(old & messages::kWindowInUse);
            if (!free && pass == 1) {
                uint64_t qOwner = s.queues[messages::windowSlot(old)].owner.load();
                free =
                    !messages::sameOwner(old, qOwner) || !processAlive(messages::ownerPid(qOwner));
            }
            if (!free) continue;
            s.windows[h].store(entry, std::memory_order_release);
            s.nextWindow = h % (messages::kWindowCount - 1) + 1;
            return static_cast<WindowHandle>(h);
        }
    }
    return 0;
}

void destroyWindow(WindowHandle window) {
    if (window == 0) return;
    Attachment* a = attach();
    if (!a || a->slot < 0) return;
    Store& s = *a->store;
    SharedLockGuard guard(s.mutex);
    uint64_t entry = s.windows[window].load();
    if ((entry & messages::kWindowInUse) && messages::windowSlot(entry) == a->slot &&
        messages::sameOwner(entry, a->owner))
        s.windows[window].store(0, std::memory_order_release);
}

namespace {

// The live queue a window's messages go to, or null.
Queue* queueOf(Store& s, WindowHandle window, uint64_t* owner) {
    if (window == 0) return nullptr;
    uint64_t entry = s.windows[window].load(std::memory_order_acquire);
    if (!(entry & messages::kWindowInUse)) return nullptr;
    Queue& q = s.queues[messages::windowSlot(entry)];
    uint64_t qOwner = q.owner.load(std::memory_order_acquire);
    if (!messages::sameOwner(entry, qOwner) || !processAlive(messages::ownerPid(qOwner)))
        return nullptr;
    *owner = qOwner;
    return &q;
}

}  // namespace

bool isWindow(WindowHandle window) {
    Attachment* a = attach();
    uint64_t owner;
    return a && queueOf(*a->store, window, &owner) != nullptr;
}

bool postMessage(WindowHandle window, uint16_t message, uint16_t wParam, int32_t lParam) {
    Attachment* a = attachForPost();
    if (!a) return false;
    uint64_t owner = 0;
    Queue* q = queueOf(*a->store, window, &owner);
    if (!q || !q->ring.push(Message{window, message, wParam, lParam})) return false;
    if (q->wakePending.exchange(1) == 0)
        sendWake(local(), *a, static_cast<int>(q - a->store->queues),
                 static_cast<uint32_t>(owner >> 32));
    return true;
}

int MessageQueue::wakeFd() {
    Attachment* a = attachWithQueue();
    return a ? a->readFd : -1;
}

bool MessageQueue::peek(Message& out) {
    Attachment* a = attachWithQueue();
    if (!a) return false;
    Local& l = local();
    std::lock_guard<std::mutex> guard(l.readMutex);
    Queue& q = a->store->queues[a->slot];
    if (q.ring.pop(out)) return true;
    // Empty: take the wake-ups, then look once more, so that a message posted meanwhile either
    // is taken now or finds wakePending clear and sends a fresh wake-up.
    char buffer[64];
    while (recv(a->readFd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
    q.wakePending.store(0);
    if (q.ring.pop(out)) return true;
    // A poster that died between claiming its cell and posting it would hold up everything
    // behind it: once it has kept the queue waiting long enough, its cell is skipped.
    return l.stallWatch.skipIfStalled(q.ring) && q.ring.pop(out);
}

namespace {

// While a claimed cell is waited for, a waiting reader looks again within the stall limit,
// also when no further post wakes it.
int boundedByStall(int remainingMs) {
    Local& l = local();
    std::lock_guard<std::mutex> guard(l.readMutex);
    if (!l.stallWatch.watching()) return remainingMs;
    const int limit = static_cast<int>(l.stallWatch.limit().count()) + 1;
    return remainingMs < 0 ? limit : std::min(remainingMs, limit);
}

}  // namespace

bool MessageQueue::wait(Message& out, int timeoutMs) {
    const uint64_t start = monotonicMicros();
    for (;;) {
        if (peek(out)) return true;
        int fd = wakeFd();
        if (fd < 0) return false;
        int remaining = -1;
        if (timeoutMs >= 0) {
            uint64_t elapsedMs = (monotonicMicros() - start) / 1000;
            if (elapsedMs >= static_cast<uint64_t>(timeoutMs)) return false;
            remaining = timeoutMs - static_cast<int>(elapsedMs);
        }
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, boundedByStall(remaining));
        if (r == 0) {
            if (peek(out)) return true;
            if (timeoutMs >= 0 &&
                (monotonicMicros() - start) / 1000 >= static_cast<uint64_t>(timeoutMs))
                return false;
            continue;
        }
        if (r < 0 && errno != EINTR) return false;
    }
}

uint64_t MessageQueue::overflowCount() {
    Attachment* a = attachWithQueue();
    return a ? a->store->queues[a->slot].ring.overflow.load() : 0;
}

void setMessageHook(MessageHook hook) {
    Local& l = local();
    std::lock_guard<std::mutex> guard(l.hookMutex);
    l.hook = std::move(hook);
}

bool runMessageHook(const Message& msg) {
    Local& l = local();
    MessageHook hook;
    {
        std::lock_guard<std::mutex> guard(l.hookMutex);
        hook = l.hook;
    }
    return hook ? hook(msg) : false;
}

}  // namespace vn::platform
