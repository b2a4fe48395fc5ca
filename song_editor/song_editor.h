#pragma once
// The song editor program's four forms, made in the program's order and kept for its whole
// run: the main form, then the "Set Value", "Insert Pattern ..." and "Copy Mode" dialogs.
#include <memory>
#include <string>

#include "song_editor/copy_mode_dialog.h"
#include "song_editor/insert_pattern_dialog.h"
#include "song_editor/melwix_form.h"
#include "song_editor/set_value_dialog.h"

namespace vn::song_editor {

struct TSongEditor {
    // Makes the forms; FormCreate is left to Start.
    explicit TSongEditor(const std::string& folder);
    ~TSongEditor();

    // FormCreate; shows the main form when the engine is there. False when it is not (the
    // application's loop then ends at once with the error status).
    bool Start();

    std::unique_ptr<TMelwixit> Melwixit;
    std::unique_ptr<TSetValueDlg> SetValueDlg;
    std::unique_ptr<TInsertPatternDlg> InsertPatternDlg;
    std::unique_ptr<TCopyModeDlg> CopyModeDlg;
};

}  // namespace vn::song_editor
