#include "platform/placefrm.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace platform {

namespace {

// Moves the window's frame to the given fractions of the room the available area of its screen
// (the screen less the desktop's panels) leaves it, each position rounded to the nearest pixel.
void placeOnScreen(QWidget* window, double across, double down)
{
    if (!window)
        return;
    const QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize frame = window->frameGeometry().size();
    window->move(area.x() + static_cast<int>(std::lround((area.width() - frame.width()) * across)),
                 area.y() + static_cast<int>(std::lround((area.height() - frame.height()) * down)));
}

} // namespace

void PlaceNearLowerRight(QWidget* window) { placeOnScreen(window, 0.95, 0.90); }

void PlaceAtScreenCentre(QWidget* window) { placeOnScreen(window, 0.5, 0.5); }

} // namespace platform
