#include "platform/messages/messages.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
#include "platform/core/immortal.h"
#include "platform/core/problem_report.h"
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
    int folderFd = -1;   // the session's private folder, which holds the wake-up sockets
    std::string folder;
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

Local& local() {
    static Immortal<Local> instance;
    return *instance;
}

bool processAlive(pid_t pid) {
    if (pid <= 0) return false;
    if (pid == getpid()) return true;
    // EPERM means the number now belongs to another user's process: ours is gone.
    return kill(pid, 0) == 0;
}

std::string wakeName(int slot, uint32_t generation) {
    return "wake." + std::to_string(slot) + "." + std::to_string(generation);
}

// A queue's wake-up socket is a file in the session's private folder, so only this user's
// processes can send to it. A folder path too long for an address is reached through this
// process's descriptor of the folder.
socklen_t wakeAddress(const Attachment& a, int slot, uint32_t generation, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const std::string name = wakeName(slot, generation);
    std::string path = a.folder + "/" + name;
    if (path.size() >= sizeof(addr.sun_path))
        path = "/proc/self/fd/" + std::to_string(a.folderFd) + "/" + name;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
}

std::size_t queueOffset(int slot) {
    return offsetof(Store, queues) + static_cast<std::size_t>(slot) * sizeof(Queue);
}

// What the creator of the store backs: everything but the queues' rings, which a process
// backs when it claims its queue (all of them at once would cost every session 512 MB).
std::vector<SharedSegment::Range> storeBacking() {
    std::vector<SharedSegment::Range> ranges{{0, offsetof(Store, queues)}};
    for (int i = 0; i < kQueueSlots; ++i)
        ranges.push_back(
            {queueOffset(i), offsetof(Queue, ring) + offsetof(messages::MessageRing, cells)});
    return ranges;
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
    if (store->initPhase.load(std::memory_order_acquire) != kReady) return nullptr;
    if (store->magic != messages::kStoreMagic) {
        reportSessionOfAnotherBuild();
        return nullptr;
    }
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
        if ((q.owner.load() & ~messages::kOwnerGone) == a.owner)
            q.owner.store(0, std::memory_order_release);
    }
    if (a.readFd >= 0) close(a.readFd);
    unlinkat(a.folderFd, wakeName(a.slot, static_cast<uint32_t>(a.owner >> 32)).c_str(), 0);
    a.readFd = -1;
    a.slot = -1;
    a.owner = 0;
}

uint32_t nextGeneration(uint32_t generation) {
    generation = (generation + 1) & 0xFFFF;
    return generation == 0 ? 1 : generation;
}

// Binds a fresh wake-up socket for the queue; -1 (reported) when none can be bound. The folder
// is private, so a name in the way is a socket left by a killed process of this user.
int bindWakeSocket(const Attachment& a, int slot, uint32_t* generation) {
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        reportProblem(std::string("cannot make a wake-up socket: ") + std::strerror(errno));
        return -1;
    }
    int error = 0;
    for (int attempt = 0; attempt < 4; ++attempt, *generation = nextGeneration(*generation)) {
        unlinkat(a.folderFd, wakeName(slot, *generation).c_str(), 0);
        sockaddr_un addr;
        const socklen_t len = wakeAddress(a, slot, *generation, addr);
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0) {
            fchmodat(a.folderFd, wakeName(slot, *generation).c_str(), 0600, 0);
            return fd;
        }
        error = errno;
    }
    close(fd);
    reportProblem(a.folder + "/" + wakeName(slot, *generation) + ": " + std::strerror(error));
    return -1;
}

// Claims a queue for this process; under the local mutex. False (reported) when every queue
// is held by a live process or the claimed one cannot be set up.
bool claimSlot(Attachment& a) {
    if (a.slot >= 0) return true;
    SharedLockGuard guard(a.store->mutex);
    for (int i = 0; i < kQueueSlots; ++i) {
        Queue& q = a.store->queues[i];
        uint64_t old = q.owner.load(std::memory_order_acquire);
        if (old != 0 && !(old & messages::kOwnerGone) && processAlive(messages::ownerPid(old)))
            continue;
        if (old != 0) {
            releaseWindowsOf(*a.store, i, 0);
            unlinkat(a.folderFd, wakeName(i, q.generation).c_str(), 0);
        }
        // Backed before its first use: a full folder is an error here, never a SIGBUS later.
        if (!a.mapping->back(queueOffset(i), sizeof(Queue))) return false;
        uint32_t generation = nextGeneration(q.generation);
        const int fd = bindWakeSocket(a, i, &generation);
        if (fd < 0) return false;
        q.generation = generation;
        q.reset();
        for (auto& r : q.refresh) r.store(0, std::memory_order_relaxed);
        a.owner = messages::ownerValue(getpid(), generation);
        q.owner.store(a.owner, std::memory_order_release);
        a.slot = i;
        a.readFd = fd;
        return true;
    }
    reportProblem("session " + a.session + " has no free message queue: " +
                  std::to_string(kQueueSlots) + " processes hold one");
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
    std::string folder, problem;
    const int folderFd = openSessionFolder(&folder, &problem);
    if (folderFd < 0) return nullptr;
    const std::vector<SharedSegment::Range> backing = storeBacking();
    auto mapping = SharedSegment::createOrOpen("messages", sizeof(Store), backing);
    Store* store = mapping ? initialise(*mapping) : nullptr;
    if (!store) {
        close(folderFd);
        return nullptr;
    }
    auto a = std::make_unique<Attachment>();
    a->session = session;
    a->store = store;
    a->mapping = std::move(mapping);
    a->folderFd = folderFd;  // kept with the attachment: posters may still use it
    a->folder = std::move(folder);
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

// False when no socket is bound at the reader's address: its process is gone.
bool sendWake(Local& l, const Attachment& a, int slot, uint32_t generation) {
    int fd = l.sendFd.load(std::memory_order_acquire);
    if (fd < 0) {
        int mine = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (mine < 0) return true;
        // Two first posters at once: one socket is kept, the other closed.
        if (l.sendFd.compare_exchange_strong(fd, mine, std::memory_order_acq_rel))
            fd = mine;
        else
            close(mine);
    }
    sockaddr_un addr;
    socklen_t len = wakeAddress(a, slot, generation, addr);
    char byte = 1;
    // A full socket buffer means wake-ups are already waiting: losing this one is harmless.
    if (sendto(fd, &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr),
               len) >= 0)
        return true;
    return errno != ECONNREFUSED && errno != ENOENT;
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
                free = !messages::sameOwner(old, qOwner) || (qOwner & messages::kOwnerGone) ||
                       !processAlive(messages::ownerPid(qOwner));
            }
            if (!free) continue;
            s.windows[h].store(entry, std::memory_order_release);
            s.nextWindow = h % (messages::kWindowCount - 1) + 1;
            return static_cast<WindowHandle>(h);
        }
    }
    reportProblem("session " + a->session + " has no free window: all " +
                  std::to_string(messages::kWindowCount - 1) + " are in use");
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

// The queue a window's messages go to, or null when the window is not in use or its queue
// has another owner or one found gone. Whether the owner still lives is not asked here.
Queue* queueOf(Store& s, WindowHandle window, uint64_t* owner) {
    if (window == 0) return nullptr;
    uint64_t entry = s.windows[window].load(std::memory_order_acquire);
    if (!(entry & messages::kWindowInUse)) return nullptr;
    Queue& q = s.queues[messages::windowSlot(entry)];
    uint64_t qOwner = q.owner.load(std::memory_order_acquire);
    if ((qOwner & messages::kOwnerGone) || !messages::sameOwner(entry, qOwner)) return nullptr;
    *owner = qOwner;
    return &q;
}

// Marks the queue's owner gone (unless the queue has changed hands meanwhile).
void markGone(Queue& q, uint64_t owner) {
    q.owner.compare_exchange_strong(owner, owner | messages::kOwnerGone);
}

// Records that `window` lost messages; false when every refresh slot holds another window.
bool recordRefresh(Queue& q, WindowHandle window, uint16_t refresh) {
    const uint32_t key = static_cast<uint32_t>(window) << 16 | refresh;
    for (auto& slot : q.refresh) {
        uint32_t seen = 0;
        if (slot.compare_exchange_strong(seen, key) || seen == key) return true;
    }
    return false;
}

// A refresh owed to one of this queue's windows, taken once; only when the ring is empty.
bool takeRefresh(Queue& q, Message& out) {
    for (auto& slot : q.refresh) {
        // Not relaxed: the reader clears wakePending and then looks here, the poster records
        // here and then sets wakePending; one of the two must see the other.
        if (slot.load() == 0) continue;
        const uint32_t key = slot.exchange(0);
        if (key == 0) continue;
        out = Message{static_cast<WindowHandle>(key >> 16), static_cast<uint16_t>(key & 0xFFFF), 0,
                      0};
        return true;
    }
    return false;
}

// Wakes the reader when it may be waiting: only the first message after it found its queue
// empty costs a wake-up. A wake-up that finds no socket means the reader's process is gone.
bool wakeReader(Attachment& a, Queue& q, uint64_t owner) {
    if (q.wakePending.exchange(1) != 0) return true;
    const int slot = static_cast<int>(&q - a.store->queues);
    if (sendWake(local(), a, slot, static_cast<uint32_t>(owner >> 32))) return true;
    markGone(q, owner);
    return false;
}

}  // namespace

bool isWindow(WindowHandle window) {
    Attachment* a = attach();
    uint64_t owner;
    return a && queueOf(*a->store, window, &owner) != nullptr &&
           processAlive(messages::ownerPid(owner));
}

namespace {

// Puts one message in its window's queue without waking the reader. *woken names the queue
// whose reader has something new to see (a message or a refresh), null when none has.
PostResult pushMessage(Attachment& a, const Message& m, uint16_t refresh, Queue** woken,
                       uint64_t* owner) {
    *woken = nullptr;
    Queue* q = queueOf(*a.store, m.window, owner);
    if (!q) return PostResult::Gone;
    if (q->ring.push(m)) {
        *woken = q;
        return PostResult::Posted;
    }
    // Full: the slow path, where asking whether the reader still lives costs nothing much.
    if (!processAlive(messages::ownerPid(*owner))) {
        markGone(*q, *owner);
        return PostResult::Gone;
    }
    if (refresh != 0 && recordRefresh(*q, m.window, refresh)) *woken = q;
    return PostResult::Full;
}

}  // namespace

PostResult postMessage(WindowHandle window, uint16_t message, uint16_t wParam, int32_t lParam,
                       uint16_t refresh) {
    Attachment* a = attachForPost();
    if (!a) return PostResult::Gone;
    Queue* q = nullptr;
    uint64_t owner = 0;
    const PostResult result =
        pushMessage(*a, Message{window, message, wParam, lParam}, refresh, &q, &owner);
    if (q && !wakeReader(*a, *q, owner)) return PostResult::Gone;
    return result;
}

PostResult PostRun::post(WindowHandle window, uint16_t message, uint16_t wParam, int32_t lParam,
                         uint16_t refresh) {
    Attachment* a = attachForPost();
    if (!a) return PostResult::Gone;
    Queue* q = nullptr;
    uint64_t owner = 0;
    const PostResult result =
        pushMessage(*a, Message{window, message, wParam, lParam}, refresh, &q, &owner);
    if (!q) return result;
    auto reader = std::find_if(readers_.begin(), readers_.end(),
                               [&](const Reader& r) { return r.queue == q && r.owner == owner; });
    if (reader == readers_.end()) reader = readers_.insert(readers_.end(), Reader{a, q, owner, 0});
    if (++reader->unwoken < kWakeEvery) return result;
    reader->unwoken = 0;
    return wakeReader(*a, *q, owner) ? result : PostResult::Gone;
}

void PostRun::flush() {
    for (const Reader& r : readers_)
        if (r.unwoken > 0) wakeReader(*static_cast<Attachment*>(r.attachment), *r.queue, r.owner);
    readers_.clear();
}

bool postMessage(WindowHandle window, uint16_t message, uint16_t wParam, int32_t lParam) {
    return postMessage(window, message, wParam, lParam, 0) == PostResult::Posted;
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
    if (q.ring.pop(out) || takeRefresh(q, out)) return true;
    // Empty: take the wake-ups, then look once more, so that a message (or a refresh) posted
    // meanwhile either is taken now or finds wakePending clear and sends a fresh wake-up.
    char buffer[64];
    while (recv(a->readFd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
    q.wakePending.store(0);
    if (q.ring.pop(out) || takeRefresh(q, out)) return true;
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
