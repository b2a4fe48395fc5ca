/*
 * Reads and edits INI files as lists of text lines. Each read loads the file anew, finds the
 * section's range of lines and parses the key lines in it, so no contents are kept between calls.
 * A writer takes WriterLock first, then reads, edits the lines and passes them to replaceFile;
 * reading before locking could lose another writer's key. Readers take no lock and rely on the
 * file being replaced as a whole.
 */
#include "platform/gui/ini_file.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <thread>

#include "platform/core/atomic_save.h"
#include "platform/core/io_error.h"
#include "platform/gui/exceptions.h"

namespace vn::gui {
namespace {

constexpr auto kLockWait = std::chrono::seconds(3);

std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// Sizes are compared first because strncasecmp stops after a.size() bytes and would take "Keys"
// for "Key".
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// A file that cannot be opened gives no lines. Carriage returns are dropped here and not put back
// by replaceFile, so a rewritten file ends its lines with a plain line feed.
std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The section name of a header line, or false.
bool header(const std::string& line, std::string& name) {
    const std::string t = trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    // Text after the bracket is ignored: "[ Fonts ] x" names the section "Fonts".
    const size_t close = t.find(']');
    if (close == std::string::npos) return false;
    name = trim(t.substr(1, close - 1));
    return true;
}

// Splits at the first equals sign, so "a = b=c" gives key "a" and value "b=c". Comments, headers
// and lines with an empty key are refused.
bool keyLine(const std::string& line, std::string& key, std::string& value) {
    const std::string t = trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '[') return false;
    const size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = trim(t.substr(0, eq));
    value = trim(t.substr(eq + 1));
    return !key.empty();
}

// First and one-past-last line of the section's body; first is npos when it is missing.
std::pair<size_t, size_t> sectionRange(const std::vector<std::string>& lines,
                                       const std::string& section) {
    std::string name;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The first section of that name wins. With its header at index 4 the body starts at 5; if
        // another header follows at once, first equals end and the body is empty.
        if (!header(lines[i], name) || !sameName(name, section)) continue;
        size_t end = i + 1;
        while (end < lines.size() && !header(lines[end], name)) ++end;
        return {i + 1, end};
    }
    return {std::string::npos, 0};
}

struct Entry {
    std::string key;
    std::string value;
};

std::vector<Entry> entries(const std::vector<std::string>& lines, const std::string& section) {
    std::vector<Entry> out;
    const auto [first, end] = sectionRange(lines, section);
    if (first == std::string::npos) return out;
    for (size_t i = first; i < end; ++i) {
        Entry e;
        if (keyLine(lines[i], e.key, e.value)) out.push_back(e);
    }
    return out;
}

// The lock beside the file that makes one writer at a time re-read and replace it. The lock
// file is private (0600) and must be this user's, so no other user can hold it; a writer that
// cannot get it within kLockWait gives up instead of hanging.
class WriterLock {
  public:
    // Leaves fd_ at -1 on failure, so callers must test ok(). The deadline is set once and shared
    // by all attempts; the cap on attempts ends the loop if the lock file keeps being replaced.
    explicit WriterLock(const std::string& path) {
        const std::string lockPath = path + ".lock";
        const auto deadline = std::chrono::steady_clock::now() + kLockWait;
        for (int attempt = 0; attempt < 100; ++attempt) {
            // O_NOFOLLOW refuses a symbolic link as the lock file. O_CLOEXEC keeps the descriptor
            // out of programs started later, which would otherwise keep the lock held.
            const int fd = ::open(lockPath.c_str(),
                                  O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
            if (fd < 0) return;
            struct stat st;
            if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
                ::close(fd);
                return;
            }
            if ((st.st_mode & 077) != 0) {
                // Made by an older build, open to others who may hold it: a fresh one replaces it.
                struct stat named;
                // Unlinked only while the name still leads to the file opened here; another writer
                // may already have put a fresh one in its place.
                if (::lstat(lockPath.c_str(), &named) == 0 && sameFile(st, named))
                    ::unlink(lockPath.c_str());
                ::close(fd);
                continue;
            }
            if (!lockBefore(fd, deadline)) {
                ::close(fd);
                return;
            }
            // Locked; but a writer that replaced the lock file meanwhile made this one stale.
            struct stat named;
            // flock belongs to the opened file, not to its name: two writers holding locks on
            // different files would both believe they were alone.
            if (::lstat(lockPath.c_str(), &named) == 0 && sameFile(st, named)) {
                fd_ = fd;
                return;
            }
            ::close(fd);
        }
    }
    ~WriterLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    // A copy would close the same descriptor twice.
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    bool ok() const { return fd_ >= 0; }

  private:
    static bool sameFile(const struct stat& a, const struct stat& b) {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }
    static bool lockBefore(int fd, std::chrono::steady_clock::time_point deadline) {
        // Polls without blocking, since a blocking flock could not honour the deadline. The lock
        // is tried at least once, even when the deadline has already passed.
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) return false;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    int fd_ = -1;
};

// Replaces the file by the lines, all or nothing.
bool replaceFile(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    try {
        platform::saveAtomically(
            path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 0644);
        return true;
    } catch (const platform::IoError&) {
        return false;
    }
}

}  // namespace

std::string IniDirectory() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A variable that is set but empty counts as unset.
    if (xdg && *xdg) return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config";
}

std::string IniPath(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    return IniDirectory() + "/" + name;
}

TIniFile::TIniFile(const std::string& fileName) : path_(IniPath(fileName)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& fallback) const {
    // A key that is present with an empty value returns the empty string, not the fallback.
    for (const Entry& e : entries(readLines(path_), section))
        if (sameName(e.key, key)) return e.value;
    return fallback;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> names;
    size_t bytes = 0;
    for (const Entry& e : entries(readLines(path_), section)) {
        bytes += e.key.size() + 1;
        // The name that would cross the limit is left out and ends the list: names of 7 bytes
        // count 8 each, so 1024 of them fit.
        if (bytes > 8192) break;
        names.push_back(e.key);
    }
    return names;
}

std::vector<std::string> TIniFile::ReadSectionValues(const std::string& section) const {
    std::vector<std::string> out;
    for (const std::string& key : ReadSection(section)) {
        const std::string value = ReadString(section, key, "").substr(0, 255);
        if (!value.empty()) out.push_back(key + "=" + value);
    }
    return out;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
    const std::string failure = "Unable to write to " + path_;
    // A line break would write lines of its own: other keys, even other sections.
    const auto breaksLine = [](const std::string& s) {
        return s.find_first_of("\r\n") != std::string::npos;
    };
    if (breaksLine(section) || breaksLine(key) || breaksLine(value)) throw Exception(failure);
    std::error_code ec;
    // Errors are not raised here: if the folder is still missing, opening the lock file in it
    // fails and the exception comes from there. The folder must exist before the lock is taken.
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
    WriterLock lock(path_);
    if (!lock.ok()) throw Exception(failure);
    std::vector<std::string> lines = readLines(path_);
    const std::string newLine = key + "=" + value;
    auto [first, end] = sectionRange(lines, section);
    if (first == std::string::npos) {
        // Sets a new section apart with a blank line, unless the file is empty or already ends
        // with one.
        if (!lines.empty() && !trim(lines.back()).empty()) lines.push_back("");
        lines.push_back("[" + section + "]");
        lines.push_back(newLine);
    } else {
        bool replaced = false;
        // Starts at the header, so a section without keys gets the new line directly below it.
        // Otherwise the line goes after the last key, ahead of trailing blanks and comments: with
        // keys at 5 and 6 and a blank at 7, it is inserted at 7.
        size_t lastKey = first - 1;
        for (size_t i = first; i < end; ++i) {
            std::string k, v;
            if (!keyLine(lines[i], k, v)) continue;
            lastKey = i;
            if (sameName(k, key)) {
                // The whole line is replaced, so the key takes the caller's spelling.
                lines[i] = newLine;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastKey + 1), newLine);
    }
    if (!replaceFile(path_, lines)) throw Exception(failure);
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
    WriterLock lock(path_);
    if (!lock.ok()) throw Exception("Unable to write to " + path_);
    std::vector<std::string> lines = readLines(path_);
    const auto [first, end] = sectionRange(lines, section);
    if (first == std::string::npos) return;
    for (size_t i = first; i < end; ++i) {
        std::string k, v;
        if (keyLine(lines[i], k, v) && sameName(k, key)) {
            // Removes the match that ReadString would find. The erase makes end stale, so the loop
            // must not go on after it.
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            if (!replaceFile(path_, lines)) throw Exception("Unable to write to " + path_);
            return;
        }
    }
}

}  // namespace vn::gui
