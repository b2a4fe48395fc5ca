#pragma once
// SIGTERM and SIGINT close the song editor as its window's close box does, so that it ends
// the ordinary way (placement written, engine unloaded) when a script or a session ends it.
class QWidget;

namespace vn::song_editor {

// From now on either signal closes `form` from the event loop.
void CloseOnTerminationSignal(QWidget* form);

}  // namespace vn::song_editor
