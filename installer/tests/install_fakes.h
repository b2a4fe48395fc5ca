#pragma once
// Fakes of the install sequence's interfaces: a scripted answerer, a status recorder and an
// animation step counter; a home folder of the test's own; and a source folder of fixture
// files named as the table names them.
#include <sys/stat.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "installer/install_sequence.h"
#include "platform/gui/dialogs.h"
#include "platform/tests/support/test_env.h"
#include "tests/support/file_bytes.h"

namespace vn::installer::test {

struct Question {
    std::string text;
    std::string caption;
    unsigned flags;
};

// Answers from a script, in order; once the script is done, every question gets IDYES.
class ScriptedQuestions : public InstallQuestions {
  public:
    int Ask(const std::string& text, const std::string& caption, unsigned flags) override {
        asked.push_back({text, caption, flags});
        if (answers.empty()) return gui::IDYES;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<int> answers;
    std::vector<Question> asked;
};

class FrameCounter : public InstallAnimation {
  public:
    void StepFrame() override { ++steps; }
    void Stop() override { ++stops; }
    int steps = 0;
    int stops = 0;
};

// Each status with the animation's step count at the moment it was shown.
class StatusRecorder : public InstallStatus {
  public:
    explicit StatusRecorder(const FrameCounter& frames) : frames_(frames) {}
    void ShowStatus(const std::string& text) override { shown.push_back({text, frames_.steps}); }
    void BringToFront() override { ++fronts; }
    struct Shown {
        std::string text;
        int stepsBefore;
    };
    std::vector<Shown> shown;
    int fronts = 0;

  private:
    const FrameCounter& frames_;
};

// A home of the test's own for as long as it lives: HOME is a fresh folder, and the XDG data
// and config folders are left as they are, put inside it ("data", "config") or unset (so that
// the desktop's defaults under HOME apply).
class TemporaryHome {
  public:
    enum class Xdg { Kept, Inside, Unset };
    explicit TemporaryHome(const std::string& prefix, Xdg xdg = Xdg::Kept)
        : folder(prefix), home_("HOME", folder.path()) {
        if (xdg == Xdg::Kept) return;
        const bool inside = xdg == Xdg::Inside;
        data_.emplace("XDG_DATA_HOME", inside ? std::optional(folder.file("data")) : std::nullopt);
        config_.emplace("XDG_CONFIG_HOME",
                        inside ? std::optional(folder.file("config")) : std::nullopt);
    }
    std::string file(const std::string& name) const { return folder.file(name); }
    const std::string& path() const { return folder.path(); }

    platform::test::TempFolder folder;

  private:
    platform::test::ScopedEnv home_;
    std::optional<platform::test::ScopedEnv> data_, config_;
};

inline std::string readFile(const std::string& path) { return vn::test::readFileBytes(path); }

inline void writeFile(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
    vn::test::writeFileBytes(path, bytes, mode);
}

inline mode_t modeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Bytes that differ from file to file and from block to block.
inline std::string fixtureBytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

// The files of the table with their sizes (0, 2047, 2048 and 2049 bytes in turn) and modes
// (0755 and 0640 in turn), by installed name.
struct Fixture {
    std::string name;
    std::size_t size;
    mode_t mode;
};

// The installed names of the table's files, in its order.
inline const std::vector<std::string>& installedNames() {
    static const std::vector<std::string> names = {
        "libvnseq001.so", "libvn_platform.so", "libvn_gui.so", "libvn_controls.so",
        "ZORVA.DRM",      "WUBA.MAP",          "VEXLOR.MAP",   "DK200.DRM",
        "vexlor",         "pavlet.txt",        "korbel",       "melwix",
        "quibbo",         "VEXLOR.html"};
    return names;
}

inline std::vector<Fixture> tableFixtures() {
    static const std::size_t sizes[] = {0, 2047, 2048, 2049};
    static const mode_t modes[] = {0755, 0640};
    std::vector<Fixture> files;
    for (std::size_t i = 0; i < installedNames().size(); ++i)
        files.push_back({installedNames()[i], sizes[i % 4], modes[i % 2]});
    return files;
}

inline void makeSource(const std::string& folder) {
    unsigned seed = 1;
    for (const Fixture& f : tableFixtures())
        writeFile(folder + "/" + f.name, fixtureBytes(f.size, seed++), f.mode);
}

inline std::map<std::string, std::string> contentsOf(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = readFile(entry.path().string());
    return files;
}

}  // namespace vn::installer::test
