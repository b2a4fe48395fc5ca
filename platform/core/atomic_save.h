#pragma once
// The all-or-nothing save of every file the programs write (songs, templates, command maps and
// the INI file). The bytes go to a temporary file beside the target, which is flushed to disk
// and renamed over the target only when every write succeeded.
//
// The path is walked one name at a time and the file is written through the folder found, so
// nothing can be swapped in between. A symbolic link on the way is followed, except a link of
// another user in a folder that others may write (unless that folder's owner made it): such a
// link may have been planted to make this save overwrite a file of the saving user elsewhere.
// Temporary files have unpredictable names and are created exclusively, never through a link;
// those left by savers that were killed are removed by the next save in the same folder.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vn::platform {

// Replaces the file at path by bytes. Every failure raises IoError with the system's error and
// path; the old file then stays as it was and no temporary file is left. An existing target
// keeps its permission bits; a new one gets newFileMode less the umask.
void saveAtomically(const std::string& path, std::span<const uint8_t> bytes,
                    mode_t newFileMode = 0666);

// The same save for bytes that come in pieces (a copy that shows its progress): each write
// goes to the temporary file, commit puts it in the target's place. Every failure raises
// IoError as above; an object that goes without commit removes its temporary file, and the
// target stays as it was.
class AtomicSave {
  public:
    // Finds the target's folder and makes the temporary file beside it.
    explicit AtomicSave(const std::string& path, mode_t newFileMode = 0666);
    ~AtomicSave();
    AtomicSave(const AtomicSave&) = delete;
    AtomicSave& operator=(const AtomicSave&) = delete;

    void write(std::span<const uint8_t> bytes);
    // The permission bits of the saved file, in place of those of the file it replaces (or
    // newFileMode less the umask).
    void setMode(mode_t mode);
    void commit();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The process id in the name of a save's temporary file, or 0 when name is no such file.
pid_t saveTemporaryOwner(std::string_view name);

}  // namespace vn::platform
