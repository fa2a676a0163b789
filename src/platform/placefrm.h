#pragma once
// Placing windows: the run window near the lower right corner of the screen, the trash review
// window in its centre.

class QWidget;

namespace platform {

// Where a window is moved to keep it out of sight while it is shown (both coordinates).
inline constexpr int kOffScreen = -5000;

// Left edge (screen width - window width) x 0.95, top edge (screen height - window height) x
// 0.90, each rounded to the nearest pixel.
void PlaceNearLowerRight(QWidget* window);

// The window's frame centred on the primary screen.
void PlaceAtScreenCentre(QWidget* window);

} // namespace platform
