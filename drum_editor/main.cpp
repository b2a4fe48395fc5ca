// korbel, the drum map editor: names the 128 notes of a drum machine in drum description files.
#include "drum_editor/close_on_signal.h"
#include "drum_editor/sdi_app_form.h"
#include "platform/gui/application.h"

int main(int argc, char** argv) {
    vn::gui::TApplication app(argc, argv);
    app.setTitle("Drum Machine Editor");
    vn::drum_editor::TSDIAppForm form;  // the first form made is the main form
    form.show();
    const vn::drum_editor::TCloseOnSignal closeOnSignal(&form);
    return app.exec();
}
