// vexlor-install: copies the product from its own folder into a folder the user chooses and
// adds the product's menu group. It takes no options (only --help) and writes no settings.
#include "installer/wizard_form.h"
#include "platform/gui/application.h"
#include "platform/gui/command_line.h"

namespace {

constexpr vn::gui::ProgramUsage kUsage{
    "vexlor-install",
    "The vexlorNUK installer: copies the programs from its own folder into a folder you\n"
    "choose and adds their entries to the desktop's menu.",
    false};

}  // namespace

int main(int argc, char** argv) {
    if (const auto status = vn::gui::AnswerHelpFirst(kUsage, argc, argv)) return *status;
    vn::gui::TApplication app(argc, argv);
    if (const auto status = vn::gui::AnswerCommandLine(kUsage)) return *status;
    app.setTitle(vn::installer::kInstallerTitle);
    vn::installer::TSDIAppForm form;
    form.Create();
    form.show();
    return app.exec();
}
