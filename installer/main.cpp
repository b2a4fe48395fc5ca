// vexlor-install: copies the product from its own folder into a folder the user chooses and
// adds the product's menu group. It reads no command line and writes no settings.
#include "installer/wizard_form.h"
#include "platform/gui/application.h"

int main(int argc, char** argv) {
    vn::gui::TApplication app(argc, argv);
    app.setTitle(vn::installer::kInstallerTitle);
    vn::installer::TSDIAppForm form;
    form.Create();
    form.show();
    return app.exec();
}
