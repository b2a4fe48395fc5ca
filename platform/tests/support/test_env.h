#pragma once
// Small helpers of the platform tests: environment settings for a scope, a scratch folder, a
// small file system, and short MIDI messages.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace vn::platform::test {

inline uint32_t shortMessage(uint8_t status, uint8_t data1, uint8_t data2 = 0) {
    return status | (uint32_t{data1} << 8) | (uint32_t{data2} << 16);
}

// Sets (or, with no value, removes) an environment variable until the end of the scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// A fresh folder under the test temporary folder, removed with everything in it.
class TempFolder {
  public:
    explicit TempFolder(const std::string& prefix = "vn-test") {
        std::string pattern = testing::TempDir() + prefix + "-XXXXXX";
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// A small memory file system private to this user (mode 0700), as a full /dev/shm or runtime
// folder would be. Mounting needs root: ok() is false, with the reason in whyNot(), elsewhere.
class SmallFileSystem {
  public:
    explicit SmallFileSystem(const std::string& size) : folder_("vn-small-fs") {
        if (::geteuid() != 0) {
            whyNot_ = "a small file system can only be mounted by root";
        } else if (::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0,
                           ("size=" + size + ",mode=0700").c_str()) != 0) {
            whyNot_ =
                std::string("a small file system cannot be mounted here: ") + std::strerror(errno);
        } else {
            mounted_ = true;
        }
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool ok() const { return mounted_; }
    const std::string& whyNot() const { return whyNot_; }
    const std::string& path() const { return folder_.path(); }

  private:
    TempFolder folder_;
    bool mounted_ = false;
    std::string whyNot_;
};

}  // namespace vn::platform::test
