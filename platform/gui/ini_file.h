#pragma once
// The private-profile INI file: section and key names compared without case, values kept raw
// (only the blanks around them trimmed), comments and order kept. Every write is one key:
// it takes a lock beside the file, re-reads the file, changes that key and replaces the file
// atomically, so programs writing the same file lose none of each other's keys. The lock file is
// private to the user; a writer that cannot get it within a few seconds fails as a write does.
#include <string>
#include <vector>

namespace vn::gui {

// Where INI files without a folder live: $XDG_CONFIG_HOME, else ~/.config.
std::string IniDirectory();
// A name without a folder is taken in IniDirectory(); a name with one is used as given.
std::string IniPath(const std::string& name);

class TIniFile {
  public:
    explicit TIniFile(const std::string& fileName);
    const std::string& FileName() const { return path_; }

    // The value of the first such key of the section, or `fallback` when the file, section or
    // key is missing. A missing file is no error.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& fallback) const;
    // The key names of the section in file order (at most 8192 bytes of names, each counted
    // with a terminator, as the platform lists them).
    std::vector<std::string> ReadSection(const std::string& section) const;
    // name=value lines of the section; values are cut to 255 characters and keys with an
    // empty value give no line.
    std::vector<std::string> ReadSectionValues(const std::string& section) const;
    // Replaces the key's value or adds the key (the section and file created when missing).
    // Raises Exception "Unable to write to <file>" when the file cannot be written (its lock
    // not taken in time, or a link of another user in a folder others may write on the way),
    // and without touching the file when a name or the value holds a line break.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    // Removes a key; nothing when it is absent.
    void DeleteKey(const std::string& section, const std::string& key);

  private:
    std::string path_;
};

}  // namespace vn::gui
