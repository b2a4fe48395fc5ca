#include "drum_editor/drum_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>
#include <array>
#include <cerrno>
#include <cstring>

namespace vn::drum_editor {
namespace {

// The characters of the bytes 0x80 to 0x9F; the rest of the code page is Latin-1. The five
// free bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for themselves.
constexpr char32_t kHighBlock[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kCtrlZ = '\x1A';

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The UTF-8 of every byte, built once.
struct DecodeTable {
    std::array<std::string, 256> utf8;
    DecodeTable() {
        for (int b = 0; b < 256; ++b)
            appendUtf8(utf8[b], Windows1252Char(static_cast<unsigned char>(b)));
    }
};

const DecodeTable& decodeTable() {
    static const DecodeTable table;
    return table;
}

// The next code point of valid UTF-8 at pos (advanced past it), or nothing.
std::optional<char32_t> nextCodePoint(std::string_view s, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(s[pos]);
    int extra;
    char32_t c;
    char32_t least;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, c = lead & 0x07, least = 0x10000;
    } else {
        return std::nullopt;
    }
    if (s.size() - pos <= static_cast<std::size_t>(extra)) return std::nullopt;
    for (int i = 1; i <= extra; ++i) {
        const auto next = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (next & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    pos += static_cast<std::size_t>(extra) + 1;
    return c;
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { ::close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

std::string readAll(int fd) {
    struct stat st;
    std::string bytes;
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n > 0) {
            bytes.append(block, static_cast<std::size_t>(n));
        } else if (n == 0) {
            return bytes;
        } else if (errno != EINTR) {
            throw EDrumFileError("Stream read error");
        }
    }
}

// A file system that cannot sync has nothing to report; any other failure may mean lost data.
bool synced(int fd) { return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS; }

}  // namespace

char32_t Windows1252Char(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHighBlock[byte - 0x80] : byte;
}

std::optional<unsigned char> Windows1252Byte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
    for (unsigned i = 0; i < 32; ++i)
        if (kHighBlock[i] == c) return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

std::string DecodeWindows1252(std::string_view bytes) {
    const DecodeTable& table = decodeTable();
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out += ch;
        else
            out += table.utf8[b];
    }
    return out;
}

std::optional<std::string> EncodeWindows1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::optional<char32_t> c = nextCodePoint(utf8, pos);
        if (!c) return std::nullopt;
        const std::optional<unsigned char> b = Windows1252Byte(*c);
        if (!b) return std::nullopt;
        out += static_cast<char>(*b);
    }
    return out;
}

DrumRows ParseDrumText(std::string_view bytes) {
    // Ctrl-Z ends the text wherever it stands.
    if (const std::size_t z = bytes.find(kCtrlZ); z != std::string_view::npos)
        bytes = bytes.substr(0, z);
    DrumRows rows;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = bytes.size();
        if (end - pos > kMaxLineBytes) throw EDrumFileError("Line too long");
        rows.push_back(DecodeWindows1252(bytes.substr(pos, std::min(end - pos, kMaxRowBytes))));
        if (end == bytes.size()) break;
        const bool crlf = bytes[end] == kCR && end + 1 < bytes.size() && bytes[end + 1] == kLF;
        pos = end + (crlf ? 2 : 1);
    }
    return rows;
}

std::string FormatDrumText(const DrumRows& rows) {
    std::string out;
    std::size_t size = 0;
    for (const std::string& row : rows) size += row.size() + 2;
    out.reserve(size);
    for (const std::string& row : rows) {
        const std::optional<std::string> bytes = EncodeWindows1252(row);
        if (!bytes) throw EDrumFileError("Stream write error");
        out += *bytes;
        out += kCR;
        out += kLF;
    }
    return out;
}

DrumRows ReadDrumFile(const std::string& path) {
    // Opened without blocking, so that a FIFO or device is refused instead of waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw EDrumFileError("Cannot open file " + path);
    const Descriptor file(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw EDrumFileError("Cannot open file " + path);
    return ParseDrumText(readAll(fd));
}

void WriteDrumFile(const std::string& path, const DrumRows& rows) {
    const std::string cannotCreate = "Cannot create file " + path;
    // The save puts a new file in place of the old one; it may do so only where overwriting
    // the old one would have been allowed.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 &&
        (!S_ISREG(st.st_mode) || ::access(path.c_str(), W_OK) != 0))
        throw EDrumFileError(cannotCreate);
    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!file.open(QIODevice::WriteOnly)) throw EDrumFileError(cannotCreate);
    // On every failure below the unfinished file is dropped with `file`.
    const std::string bytes = FormatDrumText(rows);
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size) throw EDrumFileError("Stream write error");
    // commit() would flush what is still buffered but not look at the result, so a short
    // last write would still be renamed into place: flush and sync first and check both.
    if (!file.flush() || !synced(file.handle()) || !file.commit())
        throw EDrumFileError("Stream write error");
}

}  // namespace vn::drum_editor
