#pragma once
// TOpenDialog and TSaveDialog: Qt's own file dialog (never the desktop's), with the class
// library's properties. Filter is "description|patterns[|description|patterns...]" with the
// patterns separated by ';' ("MIDI Drum Descriptions|*.DRM"); the dialog shows each as
// "MIDI Drum Descriptions (*.DRM *.drm)" and matches names without regard to case. A chosen
// name without a suffix gets "." + DefaultExt. The open dialog accepts a name that does not
// exist (the program reports it); the save dialog asks no question about overwriting.
// Tests answer the dialogs through SetFileDialogResponder instead of showing them.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vn::gui {

struct FileDialogRequest {
    bool save = false;
    std::string title;
    std::vector<std::string> nameFilters;  // as shown, one per description
    std::string initialDir;
    std::string fileName;
};
// A path, or nullopt for Cancel.
using FileDialogResponder = std::function<std::optional<std::string>(const FileDialogRequest&)>;
void SetFileDialogResponder(FileDialogResponder responder);

// The shown filters of a Filter text.
std::vector<std::string> NameFiltersOf(const std::string& filter);
// The name with "." + ext added when its last part has no suffix (and ext is not empty).
std::string WithDefaultExt(const std::string& path, const std::string& ext);

class TFileDialog {
  public:
    virtual ~TFileDialog() = default;

    std::string Title;
    std::string Filter;
    std::string DefaultExt;  // without the dot
    std::string FileName;    // the proposed name before, the chosen full path after
    std::string InitialDir;

    // Shows the dialog modally; true when a name was chosen (then in FileName).
    bool Execute();

  protected:
    explicit TFileDialog(bool save) : save_(save) {}

  private:
    bool save_;
};

class TOpenDialog : public TFileDialog {
  public:
    TOpenDialog() : TFileDialog(false) {}
};

class TSaveDialog : public TFileDialog {
  public:
    TSaveDialog() : TFileDialog(true) {}
};

}  // namespace vn::gui
