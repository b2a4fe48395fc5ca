/*
 * Writes 16-bit PCM samples to a WAV file and brings its header up to date after every block, so
 * that a process that dies between blocks leaves a playable file. Opening writes a 44-byte header
 * for zero samples; each append then adds data at the descriptor's position and rewrites the two
 * size fields in place. The running byte count ties these together: it sets the sizes, the
 * format's limit and the point to cut back to after a failed write. Nothing here locks, so calls
 * on one writer must not overlap.
 */
#include "platform/midi/synth/wav_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

namespace vn::platform::midi::synth {
namespace {

constexpr std::size_t kHeaderSize = 44;
constexpr std::size_t kRiffSizeOffset = 4;
constexpr std::size_t kDataSizeOffset = 40;
// The RIFF size field counts everything after itself: 36 header bytes plus the data.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - (kHeaderSize - 8);

// Stores the lowest byte first whatever the host's byte order: 44100 (0xAC44) in 4 bytes becomes
// 44 AC 00 00.
void putLe(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

std::array<uint8_t, kHeaderSize> makeHeader(unsigned sampleRate, unsigned channels) {
    std::array<uint8_t, kHeaderSize> h{};
    const unsigned blockAlign = channels * 2;
    std::memcpy(&h[0], "RIFF", 4);
    // With no samples yet the RIFF size is just the 36 header bytes that follow this field.
    putLe(&h[kRiffSizeOffset], kHeaderSize - 8, 4);
    std::memcpy(&h[8], "WAVE", 4);
    std::memcpy(&h[12], "fmt ", 4);
    putLe(&h[16], 16, 4);
    putLe(&h[20], 1, 2);  // PCM
    putLe(&h[22], channels, 2);
    putLe(&h[24], sampleRate, 4);
    // Bytes per second: 44100 Hz in stereo gives 44100 x 4 = 176400.
    putLe(&h[28], sampleRate * blockAlign, 4);
    putLe(&h[32], blockAlign, 2);
    putLe(&h[34], 16, 2);
    std::memcpy(&h[36], "data", 4);
    putLe(&h[kDataSizeOffset], 0, 4);
    return h;
}

bool writeAll(int fd, const void* data, std::size_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (length > 0) {
        // May take fewer bytes than asked, so the loop goes on from where it stopped; a signal
        // before the first byte only causes a retry.
        ssize_t n = ::write(fd, p, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

// Writes at a given offset without moving the descriptor's position, so the next append still
// continues at the end of the data.
bool pwriteAll(int fd, const uint8_t* data, std::size_t length, off_t offset) {
    while (length > 0) {
        ssize_t n = ::pwrite(fd, data, length, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

int openPlain(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// Refuses what another user could have planted under a predictable name.
int openOwn(const std::string& path, std::string* error) {
    // O_NOFOLLOW makes a symbolic link at the end of the path fail. O_TRUNC is left out on purpose
    // here: the file is emptied only after the checks below, so a refused file keeps its contents.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    struct stat st {};
    // Asks about the open descriptor, not the path, so the answer holds for the very file that
    // will be written.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        *error = "not a regular file of this user";
        errno = 0;
        return -1;
    }
    if (::ftruncate(fd, 0) != 0) {
        // close may change errno, which WavWriter::open still needs for its message.
        int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

}  // namespace

WavWriter::~WavWriter() { close(); }

bool WavWriter::open(const std::string& path, unsigned sampleRate, unsigned channels,
                     bool ownFileOnly, std::string* error) {
    // Finalises a file left open by an earlier call before starting the next.
    close();
    error_.clear();
    std::string reason;
    int fd = ownFileOnly ? openOwn(path, &reason) : openPlain(path);
    if (fd < 0) {
        *error = reason.empty() ? std::strerror(errno) : reason;
        return false;
    }
    const auto header = makeHeader(sampleRate, channels);
    if (!writeAll(fd, header.data(), header.size())) {
        *error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    // Set only once the header is written, so after a failed open the writer counts as closed and
    // append returns false.
    fd_ = fd;
    channels_ = channels;
    dataBytes_ = 0;
    return true;
}

bool WavWriter::append(const int16_t* samples, std::size_t frames) {
    if (fd_ < 0) return false;
    const std::size_t count = frames * channels_;
    const uint64_t bytes = static_cast<uint64_t>(count) * 2;
    // Tested before writing, so a block that does not fit is refused whole. The sum is made in 64
    // bits and cannot wrap. At 44100 Hz stereo the limit comes after about 6 hours 45 minutes.
    if (dataBytes_ + bytes > kMaxDataBytes) {
        error_ = "the file has reached the 4 GiB limit of the format";
        return false;
    }
    bool written;
    // WAV samples are little-endian, so such a host writes them as they are and others convert a
    // copy first.
    if constexpr (std::endian::native == std::endian::little) {
        written = writeAll(fd_, samples, static_cast<std::size_t>(bytes));
    } else {
        std::vector<uint8_t> le(static_cast<std::size_t>(bytes));
        for (std::size_t i = 0; i < count; ++i)
            putLe(&le[2 * i], static_cast<uint16_t>(samples[i]), 2);
        written = writeAll(fd_, le.data(), le.size());
    }
    if (!written) {
        error_ = std::strerror(errno);
        // Drop a partly written block so that the header still matches the file.
        if (::ftruncate(fd_, static_cast<off_t>(kHeaderSize + dataBytes_)) == 0)
            ::lseek(fd_, 0, SEEK_END);
        return false;
    }
    dataBytes_ += static_cast<uint32_t>(bytes);
    if (!patchSizes()) {
        error_ = std::strerror(errno);
        return false;
    }
    return true;
}

// After one block of 256 stereo frames, 1024 bytes, the RIFF size becomes 36 + 1024 = 1060 and the
// data size 1024.
bool WavWriter::patchSizes() {
    uint8_t riff[4];
    uint8_t data[4];
    putLe(riff, static_cast<uint32_t>(kHeaderSize - 8 + dataBytes_), 4);
    putLe(data, dataBytes_, 4);
    return pwriteAll(fd_, riff, 4, kRiffSizeOffset) && pwriteAll(fd_, data, 4, kDataSizeOffset);
}

void WavWriter::close() {
    if (fd_ < 0) return;
    patchSizes();
    ::close(fd_);
    // Makes a second call do nothing, as when the destructor follows an explicit close.
    fd_ = -1;
}

}  // namespace vn::platform::midi::synth
