// Whether an event of the window system is its window manager asking a window to close (the close button of
// the title bar, a taskbar's Close): the toolkit drops such a request while a box holds the window, so the main
// window must see it itself to keep it until the box is answered.
#pragma once
#include <QByteArray>

namespace ui {

// `eventType` and `message` as a widget's nativeEvent receives them. Under X11 the request is the window
// manager's WM_DELETE_WINDOW message; on a platform this cannot tell, always false.
bool IsCloseRequest(const QByteArray& eventType, void* message);

}  // namespace ui
