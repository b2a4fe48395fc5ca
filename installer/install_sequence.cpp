/*
 * Copies the files of the chosen components into a target folder and then has the program group
 * made. DoInstall checks the folder first, then walks the install table; CopyOne deals with one
 * row, and CopyFileAnimated moves the bytes while the animation steps. The run sets source_ and
 * target_ with a slash at the end before any copying, since file names are simply appended to
 * them. A refusal, a declined question or a skipped file makes the result false, while a failed
 * system call leaves as an IoError.
 */
#include "installer/install_sequence.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <cctype>
#include <cerrno>
#include <filesystem>

#include "platform/core/atomic_save.h"
#include "platform/core/file_descriptor.h"
#include "platform/core/io_error.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/help.h"
#include "platform/modules/module.h"

namespace vn::installer {
namespace {

using platform::IoError;

constexpr char kEngineStatus[] = "Copying Sequencing Engine ... ";
constexpr char kSystemStatus[] = "Copying System File ... ";
constexpr char kTrackEditorStatus[] = "Copying Track Editor ... ";

// The project's own shared libraries join the engine: the installed programs need them.
constexpr InstallRow kTable[] = {
    {Component::TrackEditor, "VNSEQ001.DLL", kEngineStatus, ""},
    {Component::TrackEditor, "libvn_platform.so", kEngineStatus, ""},
    {Component::TrackEditor, "libvn_gui.so", kEngineStatus, ""},
    {Component::TrackEditor, "libvn_controls.so", kEngineStatus, ""},
    {Component::TrackEditor, "ZORVA.DRM", kSystemStatus, ""},
    {Component::TrackEditor, "WUBA.MAP", kSystemStatus, ""},
    {Component::TrackEditor, "VEXLOR.MAP", kSystemStatus, ""},
    {Component::TrackEditor, "DK200.DRM", kSystemStatus, ""},
    {Component::TrackEditor, "vexlor.exe", kTrackEditorStatus, "vexlorNUK"},
    {Component::TrackEditor, "pavlet.txt", kTrackEditorStatus, "Read ME!!"},
    {Component::StepGrid, "korbel.exe", "Copying Drum Config Editor ... ", "Drum Config Editor"},
    {Component::SongEditor, "melwix.exe", "Copying Song Editor ... ", ""},
    {Component::QuibboScrimbo, "quibbo.exe", "Copying Scrimbo Extension ... ", ""},
    {Component::HelpFiles, "vexlor.hlp", "Copying VexlorNUK Help File ... ", "vexlorNUK 2.5 Help"},
};

// Only the name is lowered, so the suffix has to be passed in lower case.
bool endsWithNoCase(const std::string& s, const char* suffix) {
    const std::size_t n = std::char_traits<char>::length(suffix);
    if (s.size() <= n) return false;  // a suffix alone names nothing
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i])
            return false;
    return true;
}

std::string lowerCase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Bytes from 0x80 up are let through, so UTF-8 folder names work. Without the cast they could be
// negative and would count as control characters.
bool hasCommaOrControl(const std::string& s) {
    for (const char c : s)
        if (c == ',' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    return false;
}

// Links are followed, so a link to a regular file counts and a folder does not.
bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Resolves links and dot parts, so that two spellings of one folder compare equal. A path that
// cannot be resolved is returned as given.
std::string canonical(const std::string& path) {
    std::error_code error;
    const std::filesystem::path p = std::filesystem::canonical(path, error);
    return error ? path : p.string();
}

[[noreturn]] void raise(int error, const std::string& path) {
    throw IoError::fromErrno(error, path);
}

// Up to `size` bytes; fewer only at the end of the file.
std::size_t readBlock(int fd, uint8_t* buffer, std::size_t size, const std::string& path) {
    // A single read may return less than asked for, so blocks are gathered until full; a read
    // interrupted by a signal is simply tried again.
    std::size_t used = 0;
    while (used < size) {
        const ssize_t n = ::read(fd, buffer + used, size - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            raise(errno, path);
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    return used;
}

}  // namespace

// The order of the rows is the order of copying and of the item lines. A row with an empty caption
// is copied but gets no item.
std::span<const InstallRow> InstallTable() { return kTable; }

// Turns a table name into the name used on disk, for source and target alike: "korbel.exe" becomes
// "korbel", while "WUBA.MAP" stays as it is. For help files the lookup gets the full source path,
// and only the file name of its answer is kept.
std::string LinuxFileName(const std::string& name, const std::string& sourceFolder) {
    if (endsWithNoCase(name, ".dll")) return platform::modulePathFor(name);
    if (endsWithNoCase(name, ".exe")) return lowerCase(name.substr(0, name.size() - 4));
    if (endsWithNoCase(name, ".hlp"))
        return QFileInfo(QString::fromStdString(gui::HelpDocumentFor(sourceFolder + name)))
            .fileName()
            .toStdString();
    return name;
}

// "/opt/x//" becomes "/opt/x". A lone slash is kept, as it names the root, and empty text stays
// empty for DoInstall to refuse.
std::string InstallSequence::TargetFolder(const std::string& text) {
    std::string folder = text;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// Always returns false, so a failed check can show its message and end the run in one statement.
bool InstallSequence::refuse(const char* text) {
    questions_.Ask(text, kErrorCaption, gui::MB_OK | gui::MB_ICONERROR);
    return false;
}

bool InstallSequence::DoInstall(const std::string& sourceFolder, const std::string& targetText,
                                const Checks& checked) {
    // A run starts its item lines afresh, so a repeated run sends no item twice.
    progMan_.programItems().clear();
    success_ = true;
    source_ =
        sourceFolder.empty() || sourceFolder.back() != '/' ? sourceFolder + "/" : sourceFolder;
    const std::string target = TargetFolder(targetText);
    if (target.empty() || target[0] != '/') return refuse(kFullPathText);
    // A comma would split the item lines, which are "path,caption".
    if (hasCommaOrControl(target)) return refuse(kBadCharacterText);
    if (!QFileInfo(QString::fromStdString(target)).isDir()) {
        if (questions_.Ask(kCreateText, kErrorCaption, gui::MB_YESNO | gui::MB_ICONERROR) !=
            gui::IDYES)
            return false;
        // Only the last level is made: if the parent folder is missing too, the call fails and the
        // run ends with an exception. The process's umask narrows the mode.
        if (::mkdir(target.c_str(), 0777) != 0) raise(errno, target);
    }
    // Copying a folder onto itself would empty every file.
    if (canonical(target) == canonical(source_)) return refuse(kOwnFolderText);
    // The root already ends in a slash and must not get a second one.
    target_ = target == "/" ? target : target + "/";

    for (const InstallRow& row : InstallTable()) {
        if (!checked(row.box)) continue;
        const std::string name = LinuxFileName(row.file, source_);
        // False here means the user chose to stop. Files copied so far stay in place, and no
        // program group is made.
        if (!CopyOne(name, row.status)) return false;
        if (*row.caption) progMan_.programItems().push_back(target_ + name + "," + row.caption);
    }

    status_.ShowStatus(kGroupStatus);
    progMan_.programGroup = kGroupName;
    // This has to match the name LinuxFileName makes from "vexlor.exe" in the table.
    progMan_.TerminalCommands = {target_ + "vexlor"};
    progMan_.MakeGroup();
    status_.BringToFront();
    animation_.Stop();
    // Skipped files do not stop the group from being made, but they still turn the result to
    // false.
    return success_;
}

bool InstallSequence::CopyOne(const std::string& name, const std::string& status) {
    if (isRegularFile(source_ + name)) {
        status_.ShowStatus(status);
        CopyFileAnimated(source_ + name, target_ + name);
        return true;
    }
    const std::string question = "File " + source_ + name + " doesn't seem to exist.  Skip it?";
    // Only an explicit No ends the run; any other answer skips the file.
    if (questions_.Ask(question, kErrorCaption, gui::MB_YESNO | gui::MB_ICONERROR) == gui::IDNO)
        return false;
    success_ = false;
    return true;
}

void InstallSequence::CopyFileAnimated(const std::string& source, const std::string& target) {
    // Non-blocking, so a name that has become a FIFO meanwhile does not hang the run.
    const platform::FileDescriptor in(
        ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (in.get() < 0) raise(errno, source);
    struct stat st;
    if (::fstat(in.get(), &st) != 0) raise(errno, source);
    // The check is made on the open file, not on its name, so it holds for the very file that is
    // read below. The same st later supplies the permission bits, and the 0777 mask leaves out
    // setuid, setgid and sticky.
    if (!S_ISREG(st.st_mode)) raise(EINVAL, source);
    // All or nothing: the target, which a running program may hold open, is replaced only
    // by a whole copy.
    platform::AtomicSave out(target);
    uint8_t block[kBlockSize];
    for (;;) {
        // The animation moves once per read, including the last one that finds the end: a file of
        // two and a half blocks gives four steps, an empty file one.
        animation_.StepFrame();
        const std::size_t n = readBlock(in.get(), block, sizeof block, source);
        if (n == 0) break;
        out.write(std::span<const uint8_t>(block, n));
    }
    // The permission bits make the programs runnable; the time stays the time of writing.
    out.setMode(st.st_mode & 0777);
    out.commit();
}

}  // namespace vn::installer
