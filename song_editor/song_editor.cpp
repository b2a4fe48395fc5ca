#include "song_editor/song_editor.h"

namespace vn::song_editor {

TSongEditor::TSongEditor(const std::string& folder)
    : Melwixit(std::make_unique<TMelwixit>(folder)),
      SetValueDlg(std::make_unique<TSetValueDlg>()),
      InsertPatternDlg(std::make_unique<TInsertPatternDlg>()),
      CopyModeDlg(std::make_unique<TCopyModeDlg>()) {
    Melwixit->setDialogs(SetValueDlg.get(), InsertPatternDlg.get(), CopyModeDlg.get());
}

// The main form goes first: its destroy saves the placement and unloads the engine while the
// dialogs it might still name are there.
TSongEditor::~TSongEditor() { Melwixit.reset(); }

bool TSongEditor::Start() {
    Melwixit->Create();
    if (!Melwixit->Started()) return false;
    Melwixit->show();
    return true;
}

}  // namespace vn::song_editor
