#include "platform/gui/ini_file.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/gui/exceptions.h"

namespace vn::gui {
namespace {

std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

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
    const size_t close = t.find(']');
    if (close == std::string::npos) return false;
    name = trim(t.substr(1, close - 1));
    return true;
}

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

class FileLock {
  public:
    explicit FileLock(const std::string& path) {
        fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool ok() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// Writes the lines to a temporary file beside the target and renames it over the target.
bool replaceFile(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    const std::string tmp = path + ".tmp." + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

}  // namespace

std::string IniDirectory() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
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
    for (const Entry& e : entries(readLines(path_), section))
        if (sameName(e.key, key)) return e.value;
    return fallback;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> names;
    size_t bytes = 0;
    for (const Entry& e : entries(readLines(path_), section)) {
        bytes += e.key.size() + 1;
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
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
    FileLock lock(path_);
    if (!lock.ok()) throw Exception(failure);
    std::vector<std::string> lines = readLines(path_);
    const std::string newLine = key + "=" + value;
    auto [first, end] = sectionRange(lines, section);
    if (first == std::string::npos) {
        if (!lines.empty() && !trim(lines.back()).empty()) lines.push_back("");
        lines.push_back("[" + section + "]");
        lines.push_back(newLine);
    } else {
        bool replaced = false;
        size_t lastKey = first - 1;
        for (size_t i = first; i < end; ++i) {
            std::string k, v;
            if (!keyLine(lines[i], k, v)) continue;
            lastKey = i;
            if (sameName(k, key)) {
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
    FileLock lock(path_);
    if (!lock.ok()) throw Exception("Unable to write to " + path_);
    std::vector<std::string> lines = readLines(path_);
    const auto [first, end] = sectionRange(lines, section);
    if (first == std::string::npos) return;
    for (size_t i = first; i < end; ++i) {
        std::string k, v;
        if (keyLine(lines[i], k, v) && sameName(k, key)) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            if (!replaceFile(path_, lines)) throw Exception("Unable to write to " + path_);
            return;
        }
    }
}

}  // namespace vn::gui
