#pragma once
// How the engine's client programs (song editor, step painter) start and end, written once:
//
//   StartEngineClient(programFolder(), showError, onMessage)
//     loads the engine from the folder and asks vnMidiInited. Without an initialised engine
//     it shows kEngineNotLoaded through showError (each program has its own box), prints it
//     on standard error, unloads, calls no other entry and queues the application's quit
//     with exit status 1: the program shows no form and its loop ends as soon as it runs.
//     Otherwise it registers the application's window with vnSetNotifyWnd, once in the
//     process however often it is called (the engine would otherwise send every message to
//     the window again for each registration), and hooks onMessage (which returns false, so
//     the message goes on) to the application.
//   EndEngineClient() unhooks the messages and unloads the engine.
#include <functional>
#include <string>

#include "platform/messages/messages.h"

namespace vn::client {

inline constexpr const char* kEngineNotLoaded =
    "The vexlorNUK engine is not loaded!  You must first start vexlor, the Track Editor!";

// Exit status of a program that found no engine.
inline constexpr int kNoEngineExitCode = 1;

// True when the engine is there and initialised; false after the refusal above.
bool StartEngineClient(const std::string& folder,
                       const std::function<void(const std::string&)>& showError,
                       std::function<bool(const platform::Message&)> onMessage);
void EndEngineClient();

}  // namespace vn::client
