#pragma once
// Placing the run window near the lower right corner of the screen.

class QWidget;

namespace platform {

// Where a window is moved to keep it out of sight while it is shown (both coordinates).
inline constexpr int kOffScreen = -5000;

// Left edge (screen width - window width) x 0.95, top edge (screen height - window height) x
// 0.90, each rounded to the nearest pixel.
void PlaceNearLowerRight(QWidget* window);

} // namespace platform
