// melwix, the song editor: the engine's song grid, beside a running vexlor.
#include "client/engine_binding.h"
#include "platform/gui/application.h"
#include "platform/gui/close_on_signal.h"
#include "platform/gui/palette.h"
#include "song_editor/song_editor.h"

int main(int argc, char** argv) {
    vn::gui::TApplication app(argc, argv);
    vn::gui::CloseMainFormOnSignal();
    app.setTitle("Song Editor");
    vn::gui::TApplication::setPalette(vn::gui::ClassicPalette());
    vn::song_editor::TSongEditor editor(vn::client::programFolder());
    editor.Start();
    return app.exec();
}
