#include "client/engine_client_start.h"

#include <cstdio>

#include "client/engine_binding.h"
#include "platform/gui/application.h"

namespace vn::client {

bool StartEngineClient(const std::string& folder,
                       const std::function<void(const std::string&)>& showError,
                       std::function<bool(const platform::Message&)> onMessage) {
    gui::TApplication* app = gui::Application();
    const bool loaded = LoadEngine(folder);
    if (!loaded || !vnMidiInited()) {
        if (loaded) UnloadEngine();
        std::fprintf(stderr, "%s\n", kEngineNotLoaded);
        if (showError) showError(kEngineNotLoaded);
        if (app) app->Terminate(kNoEngineExitCode);
        return false;
    }
    if (app) {
        vnSetNotifyWnd(app->Handle());
        app->OnMessage = std::move(onMessage);
    }
    return true;
}

void EndEngineClient() {
    if (gui::TApplication* app = gui::Application()) app->OnMessage = nullptr;
    UnloadEngine();
}

}  // namespace vn::client
