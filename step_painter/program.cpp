#include "step_painter/program.h"

#include <memory>

#include "step_painter/main_form.h"
#include "step_painter/value_dialogs.h"

namespace vn::step_painter {

int RunQuibbo(gui::TApplication& app, const std::string& folder) {
    app.setTitle(kPainterTitle);
    auto form = std::make_unique<TSDIAppForm>();
    form->setProgramFolder(folder);
    form->Create();
    auto setValue = std::make_unique<TSetValueDlg>();
    auto setRandom = std::make_unique<TSetRandomDlg>();
    form->UseDialogs(setValue.get(), setRandom.get());
    if (!app.Terminated()) form->show();
    const int status = app.exec();
    // Only now, with the loop over, do the forms go (the engine with the main form).
    form->UseDialogs(nullptr, nullptr);
    setRandom.reset();
    setValue.reset();
    form.reset();
    return status;
}

}  // namespace vn::step_painter
