#pragma once
// SIGTERM and SIGINT (a desktop session that ends, a script that stops the program, Ctrl-C
// in a terminal) close the application's main form from the event loop, as its close box
// does: the form's close handler runs and the program ends the ordinary way (its settings
// written, the engine unloaded) instead of dying where it stood.
//
//   vn::gui::TApplication app(argc, argv);
//   vn::gui::CloseMainFormOnSignal();
namespace vn::gui {

// From now on, while the application object lives; the signals take their default action
// again when it goes. A second call changes nothing. Without a main form the loop ends.
void CloseMainFormOnSignal();

}  // namespace vn::gui
