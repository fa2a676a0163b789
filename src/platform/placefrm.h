#pragma once
// Placing windows: the run window near the lower right corner of the screen, the trash review
// window in its centre.

class QWidget;

namespace platform {

// Where a window is moved to keep it out of sight while it is shown (both coordinates).
inline constexpr int kOffScreen = -5000;

// Within the available area of the window's screen (the screen less the desktop's panels):
// left edge (area width - window width) x 0.95, top edge (area height - window height) x 0.90,
// each rounded to the nearest pixel, so the window stands lower right above the panels.
void PlaceNearLowerRight(QWidget* window);

// The window's frame centred in the available area of its screen.
void PlaceAtScreenCentre(QWidget* window);

} // namespace platform
