// The ALSA sequencer: every writable port of another client is an output device, every
// readable one an input device, in the order of client and port numbers.
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/midi/alsa/sysex_assembler.h"
#include "platform/midi/backend.h"

namespace vn::platform::midi {
namespace {

// The library would print its complaints (no sequencer device here) on the terminal.
void silentErrors(const char*, int, const char*, int, const char*, ...) {}

// Closing the handle also removes the client's ports and their subscriptions, so the port classes
// below never disconnect or delete a port themselves.
struct SeqCloser {
    void operator()(snd_seq_t* seq) const { snd_seq_close(seq); }
};
using Seq = std::unique_ptr<snd_seq_t, SeqCloser>;

struct CoderFree {
    void operator()(snd_midi_event_t* coder) const { snd_midi_event_free(coder); }
};
using Coder = std::unique_ptr<snd_midi_event_t, CoderFree>;

// Also the largest piece of a system-exclusive message that one event carries: 100000 bytes leave
// as one event of 65536 bytes and one of 34464.
constexpr std::size_t kCoderBuffer = 65536;

// Each call makes a separate sequencer client, so the listing and each opened port have their own
// handle. The error handler is process-wide and must be in place before the first open, since a
// failing open is what would print. Returns an empty Seq on failure.
Seq openSeq(int mode, int flags = 0) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(silentErrors); });
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", mode, flags) < 0) return nullptr;
    snd_seq_set_client_name(seq, "vexlorNUK");
    return Seq(seq);
}

struct PortAddress {
    int client;
    int port;
    std::string name;
};

// Walks all clients and, inside each, all its ports. A port counts only if it has every bit of
// needed: one that is writable but not open to subscriptions is left out, because connecting to it
// later would fail.
std::vector<PortAddress> listPorts(snd_seq_t* seq, unsigned needed) {
    std::vector<PortAddress> result;
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    const int self = snd_seq_client_id(seq);
    // -1 makes the query start before the first client; the port query below is restarted the same
    // way for each client.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
        int id = snd_seq_client_info_get_client(client);
        // Our own client and the system client (timer and announcements) are no MIDI devices.
        if (id == self || id == SND_SEQ_CLIENT_SYSTEM) continue;
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0) {
            unsigned caps = snd_seq_port_info_get_capability(port);
            if ((caps & needed) != needed || (caps & SND_SEQ_PORT_CAP_NO_EXPORT)) continue;
            result.push_back(
                {id, snd_seq_port_info_get_port(port), snd_seq_port_info_get_name(port)});
        }
    }
    return result;
}

// One subscription from a port of our own to the destination. Bytes go through coder_, which turns
// them into sequencer events, and then to whoever is subscribed to port_.
class AlsaOutput : public OutputPort {
  public:
    // On each early return the unique_ptr releases whatever was opened so far. Our port is
    // readable because the subscribed destination reads from it.
    static std::unique_ptr<AlsaOutput> open(const PortAddress& dest, unsigned* error) {
        auto out = std::make_unique<AlsaOutput>();
        out->seq_ = openSeq(SND_SEQ_OPEN_OUTPUT);
        snd_midi_event_t* coder = nullptr;
        if (!out->seq_ || snd_midi_event_new(kCoderBuffer, &coder) < 0) {
            *error = kErrNoDriver;
            return nullptr;
        }
        out->coder_.reset(coder);
        out->port_ = snd_seq_create_simple_port(
            out->seq_.get(), "vexlorNUK out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (out->port_ < 0 ||
            snd_seq_connect_to(out->seq_.get(), out->port_, dest.client, dest.port) < 0) {
            *error = kErrAllocated;
            return nullptr;
        }
        *error = kNoError;
        return out;
    }

    unsigned sendShort(uint32_t message) override { return encodeShort(message, false); }

    // A step's messages go out with one drain of the output buffer.
    unsigned sendShorts(const uint32_t* messages, std::size_t count) override {
        unsigned result = kNoError;
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned error = encodeShort(messages[i], true);
            // An error does not end the run: later messages, perhaps note-offs, are still tried,
            // and the first error is the one reported.
            if (result == kNoError) result = error;
        }
        if (snd_seq_drain_output(seq_.get()) < 0 && result == kNoError) result = kErrNotReady;
        return result;
    }

    unsigned sendLong(const uint8_t* data, std::size_t length) override {
        // Drops any unfinished message or running status left in the coder, so that this one is
        // read from its first byte.
        snd_midi_event_reset_encode(coder_.get());
        unsigned result = encodeAndSend(data, length, false);
        snd_seq_drain_output(seq_.get());
        return result;
    }

    unsigned reset() override {
        // All Notes Off and All Sound Off on every channel.
        for (uint32_t channel = 0; channel < 16; ++channel) {
            sendShort(0xB0 | channel | 123u << 8);
            sendShort(0xB0 | channel | 120u << 8);
        }
        return kNoError;
    }

  private:
    // The status byte is the lowest: 0x00403C90 becomes 90 3C 40, a note-on for key 0x3C with
    // velocity 0x40.
    unsigned encodeShort(uint32_t message, bool buffered) {
        uint8_t bytes[3] = {static_cast<uint8_t>(message), static_cast<uint8_t>(message >> 8),
                            static_cast<uint8_t>(message >> 16)};
        snd_midi_event_reset_encode(coder_.get());
        return encodeAndSend(bytes, sizeof bytes, true, buffered);
    }

    // A short message stops at the first complete event; a long one is sent in pieces.
    // Buffered events wait in the output buffer for a drain.
    unsigned encodeAndSend(const uint8_t* data, std::size_t length, bool single,
                           bool buffered = false) {
        std::size_t offset = 0;
        while (offset < length) {
            snd_seq_event_t ev;
            snd_seq_ev_clear(&ev);
            long used = snd_midi_event_encode(coder_.get(), data + offset,
                                              static_cast<long>(length - offset), &ev);
            if (used <= 0) return kErrInvalidParam;
            offset += static_cast<std::size_t>(used);
            // The coder took the bytes but has no complete event yet, so there is nothing to send.
            if (ev.type == SND_SEQ_EVENT_NONE) continue;
            snd_seq_ev_set_source(&ev, port_);
            // Addressed to the subscribers of port_, which open() made the destination, and sent
            // without a queue, so it is not scheduled for later.
            snd_seq_ev_set_subs(&ev);
            snd_seq_ev_set_direct(&ev);
            // An encoded system-exclusive event points into the coder's buffer, so it has to be
            // handed over before the next encode call overwrites that buffer.
            const int sent = buffered ? snd_seq_event_output(seq_.get(), &ev)
                                      : snd_seq_event_output_direct(seq_.get(), &ev);
            if (sent < 0) return kErrNotReady;
            // All three bytes are passed even for two-byte messages. For C0 05 00 the event is
            // complete after 05; going on would read the 00 as running status and send a second
            // program change.
            if (single) break;
        }
        return kNoError;
    }

    Seq seq_;
    Coder coder_;
    int port_ = -1;
};

// A private thread reads the sequencer and calls the sink; start() and stop() only switch delivery
// on and off through atomics. The pipe stop_ exists to wake that thread from poll when the port is
// destroyed.
class AlsaInput : public InputPort {
  public:
    static std::unique_ptr<AlsaInput> open(const PortAddress& source, InputSink sink, void* context,
                                           unsigned* error) {
        auto in = std::make_unique<AlsaInput>();
        // Non-blocking, so that the reader takes what is there and goes back to poll, where
        // closing the port can reach it.
        in->seq_ = openSeq(SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
        snd_midi_event_t* coder = nullptr;
        if (!in->seq_ || snd_midi_event_new(kCoderBuffer, &coder) < 0 ||
            pipe2(in->stop_, O_CLOEXEC) != 0) {
            *error = kErrNoDriver;
            return nullptr;
        }
        in->coder_.reset(coder);
        // Makes the decoder write the status byte each time; with running status, a repeated note
        // would come out without it and the packed short message would be shifted.
        snd_midi_event_no_status(coder, 1);
        in->port_ = snd_seq_create_simple_port(
            in->seq_.get(), "vexlorNUK in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (in->port_ < 0 ||
            snd_seq_connect_from(in->seq_.get(), in->port_, source.client, source.port) < 0) {
            *error = kErrAllocated;
            return nullptr;
        }
        // Sink and context must be set before the thread starts, as it reads them without a lock.
        // The raw pointer stays valid because the destructor joins the thread.
        in->sink_ = sink;
        in->context_ = context;
        in->thread_ = std::thread([raw = in.get()] { raw->readLoop(); });
        *error = kNoError;
        return in;
    }

    // The thread uses the handle, the coder and the pipe, so it is joined before any of them goes
    // away. Destroying the port from inside the sink would make the thread join itself. After a
    // failed open() there is no thread, and descriptors still at -1 are skipped.
    ~AlsaInput() override {
        if (thread_.joinable()) {
            char byte = 1;
            ssize_t n = write(stop_[1], &byte, 1);
            (void)n;
            thread_.join();
        }
        for (int fd : stop_)
            if (fd >= 0) close(fd);
    }

    unsigned start() override {
        // Stored before started_, so a reader that sees the flag set also sees the new time base.
        startMicros_.store(monotonicMicros());
        started_.store(true);
        return kNoError;
    }
    // The subscription stays and the thread keeps reading; events that arrive while stopped are
    // discarded, not kept for the next start().
    unsigned stop() override {
        started_.store(false);
        return kNoError;
    }
    unsigned reset() override { return kNoError; }

  private:
    void readLoop() {
        int count = snd_seq_poll_descriptors_count(seq_.get(), POLLIN);
        // Slot 0 is the stop pipe and the sequencer's descriptors follow it.
        std::vector<pollfd> fds(static_cast<std::size_t>(count) + 1);
        fds[0] = {stop_[0], POLLIN, 0};
        snd_seq_poll_descriptors(seq_.get(), fds.data() + 1, static_cast<unsigned>(count), POLLIN);
        SysexAssembler sysex;
        for (;;) {
            if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
            if (fds[0].revents) return;
            // Takes events until the non-blocking handle has none left, then returns to poll.
            snd_seq_event_t* ev = nullptr;
            while (snd_seq_event_input(seq_.get(), &ev) >= 0 && ev) deliver(*ev, sysex);
        }
    }

    void deliver(const snd_seq_event_t& ev, SysexAssembler& sysex) {
        if (!started_.load()) return;
        InputEvent event{};
        // Milliseconds since start(), taken when the event is handled; 32 bits wrap after about
        // 49.7 days.
        event.timestampMs = static_cast<uint32_t>((monotonicMicros() - startMicros_.load()) / 1000);
        if (ev.type == SND_SEQ_EVENT_SYSEX) {
            // A long message may come in several events; it is delivered once complete.
            const std::span<const uint8_t> whole =
                sysex.add({static_cast<const uint8_t*>(ev.data.ext.ptr), ev.data.ext.len});
            // The span points into the assembler's buffer, which the next piece changes, so the
            // sink must copy what it wants to keep after returning.
            if (whole.empty()) return;
            event.kind = InputEvent::Long;
            event.data = whole.data();
            event.length = whole.size();
            sink_(context_, event);
            return;
        }
        uint8_t bytes[16];
        long n = snd_midi_event_decode(coder_.get(), bytes, sizeof bytes, &ev);
        // Events without a MIDI byte form, such as subscription notices, end here.
        if (n <= 0) return;
        event.kind = InputEvent::Short;
        // Packs the bytes as encodeShort() unpacks them, status lowest: 90 3C 40 becomes
        // 0x00403C90.
        for (long i = 0; i < n && i < 3; ++i)
            event.shortMessage |= static_cast<uint32_t>(bytes[i]) << (8 * i);
        sink_(context_, event);
    }

    Seq seq_;
    Coder coder_;
    int port_ = -1;
    int stop_[2] = {-1, -1};
    InputSink sink_ = nullptr;
    void* context_ = nullptr;
    std::atomic<bool> started_{false};
    std::atomic<uint64_t> startMicros_{0};
    std::thread thread_;
};

// The device lists are taken once, in the constructor, and an index refers to them from then on.
// Devices plugged in later do not appear; opening one that has gone fails at the connect step with
// kErrAllocated.
class AlsaBackend : public Backend {
  public:
    AlsaBackend() {
        // Without a sequencer both lists stay empty, so the backend exists but offers no devices.
        // This handle serves the listing only and closes at the end of the block.
        if (Seq seq = openSeq(SND_SEQ_OPEN_DUPLEX)) {
            outputs_ = listPorts(seq.get(), SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
            inputs_ = listPorts(seq.get(), SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ);
        }
    }

    std::vector<std::string> outputNames() override { return names(outputs_); }
    std::vector<std::string> inputNames() override { return names(inputs_); }

    std::unique_ptr<OutputPort> openOutput(unsigned index, unsigned* error) override {
        if (index >= outputs_.size()) {
            *error = kErrBadDevice;
            return nullptr;
        }
        return AlsaOutput::open(outputs_[index], error);
    }

    std::unique_ptr<InputPort> openInput(unsigned index, InputSink sink, void* context,
                                         unsigned* error) override {
        if (index >= inputs_.size()) {
            *error = kErrBadDevice;
            return nullptr;
        }
        return AlsaInput::open(inputs_[index], sink, context, error);
    }

  private:
    static std::vector<std::string> names(const std::vector<PortAddress>& ports) {
        std::vector<std::string> result;
        for (const PortAddress& p : ports) result.push_back(p.name);
        return result;
    }

    std::vector<PortAddress> outputs_;
    std::vector<PortAddress> inputs_;
};

}  // namespace

std::unique_ptr<Backend> makeAlsaBackend() { return std::make_unique<AlsaBackend>(); }

}  // namespace vn::platform::midi
