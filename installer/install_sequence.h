#pragma once
// The install sequence: the table of files by component, and the run that copies the chosen
// ones from the installer's folder into the target folder and then makes the menu group. It
// knows no widgets: it asks, shows its status and moves the animation through the small
// interfaces below, which the form implements and the tests fake.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "installer/progman.h"

namespace vn::installer {

// The component boxes of the form.
enum class Component : uint8_t {
    TrackEditor,
    StepGrid,
    MuteControls,
    PhraseEditor,
    SongEditor,
    PlaybackControls,
    QuibboScrimbo,
    HelpFiles,
    SampleFiles
};

// One file to copy: its box, its name as the table gives it (see LinuxFileName), the status
// text shown while it is copied and, when it gets a menu item, the item's caption.
struct InstallRow {
    Component box;
    const char* file;
    const char* status;
    const char* caption;  // empty: no menu item
};

// Every file, in the order of copying.
std::span<const InstallRow> InstallTable();

// The file a table name stands for here: NAME.DLL is the library "libname.so", NAME.EXE (in
// any case) the program "name", NAME.HLP the help document found for it in the source folder;
// other names stay as they are.
std::string LinuxFileName(const std::string& name, const std::string& sourceFolder);

// The texts of the run.
inline constexpr char kErrorCaption[] = "Error";
inline constexpr char kGroupName[] = "VexlorNUK 2.5";
inline constexpr char kFullPathText[] = "Target directory must be a full path!";
inline constexpr char kBadCharacterText[] =
    "Target directory must not contain commas or control characters!";
inline constexpr char kCreateText[] = "Target directory doesn't exist!  Create it?";
inline constexpr char kOwnFolderText[] = "Target directory is the installer's own directory!";
inline constexpr char kGroupStatus[] = "Creating Program Manager Groups ...";
inline constexpr char kFailureText[] =
    "An error occured during installation.  Check archive and install again!";
inline constexpr int kBlockSize = 2048;

// Asks the user: a message box with MB_ flags, answered with an ID value.
class InstallQuestions {
  public:
    virtual ~InstallQuestions() = default;
    virtual int Ask(const std::string& text, const std::string& caption, unsigned flags) = 0;
};

// The status line, painted at once, and the installer's window.
class InstallStatus {
  public:
    virtual ~InstallStatus() = default;
    virtual void ShowStatus(const std::string& text) = 0;
    virtual void BringToFront() = 0;
};

// The animation: one frame on per copied block, painted at once; stopped at the end.
class InstallAnimation {
  public:
    virtual ~InstallAnimation() = default;
    virtual void StepFrame() = 0;
    virtual void Stop() = 0;
};

class InstallSequence {
  public:
    using Checks = std::function<bool(Component)>;

    InstallSequence(InstallQuestions& questions, InstallStatus& status, InstallAnimation& animation,
                    TProgMan& progMan)
        : questions_(questions), status_(status), animation_(animation), progMan_(progMan) {}

    // One run from sourceFolder into the folder named by targetText, copying the rows whose box
    // is checked. True when every file was copied; false when the user declined, a refusal was
    // shown or a file was skipped. Input/output errors raise platform::IoError: the files
    // copied so far stay, the file under way keeps its old content and no group is made.
    bool DoInstall(const std::string& sourceFolder, const std::string& targetText,
                   const Checks& checked);

    // Copies source folder + name to target folder + name, or asks to skip a missing file.
    // False stops the run.
    bool CopyOne(const std::string& name, const std::string& status);
    // Copies in blocks through a temporary file beside the target, moving the animation once
    // per block, then gives the copy the source's permission bits and renames it onto target.
    void CopyFileAnimated(const std::string& source, const std::string& target);

    // The target text as a folder: trailing "/" removed, "/" itself kept.
    static std::string TargetFolder(const std::string& text);

  private:
    bool refuse(const char* text);

    InstallQuestions& questions_;
    InstallStatus& status_;
    InstallAnimation& animation_;
    TProgMan& progMan_;
    std::string source_;
    std::string target_;
    bool success_ = true;
};

}  // namespace vn::installer
