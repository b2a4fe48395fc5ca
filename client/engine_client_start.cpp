#include "client/engine_client_start.h"

#include <sys/stat.h>

#include <cstdio>
#include <set>
#include <tuple>

#include "client/engine_binding.h"
#include "platform/gui/application.h"
#include "platform/modules/module.h"

namespace vn::client {
namespace {

constexpr const char* kEngineLibrary = "VNSEQ001.DLL";  // as LoadEngine opens it

// The engine keeps its list of windows in the session, across unloads of its library, and
// has no duplicate test: a window registered again would receive every message twice. So a
// window is registered once per engine library file in a process.
void registerOnce(const std::string& folder, platform::WindowHandle window) {
    static std::set<std::tuple<dev_t, ino_t, platform::WindowHandle>> registered;  // GUI thread
    struct stat st {};
    const std::string library = platform::modulePathFor(folder + kEngineLibrary);
    if (::stat(library.c_str(), &st) == 0 &&
        !registered.emplace(st.st_dev, st.st_ino, window).second)
        return;
    vnSetNotifyWnd(window);
}

}  // namespace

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
        registerOnce(folder, app->Handle());
        app->OnMessage = std::move(onMessage);
    }
    return true;
}

void EndEngineClient() {
    if (gui::TApplication* app = gui::Application()) app->OnMessage = nullptr;
    UnloadEngine();
}

}  // namespace vn::client
