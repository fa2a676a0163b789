#include "platform/placefrm.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace platform {

void PlaceNearLowerRight(QWidget* window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !window)
        return;
    const QSize area = screen->size();
    const QSize frame = window->frameGeometry().size();
    const int left = static_cast<int>(std::lround((area.width() - frame.width()) * 0.95));
    const int top = static_cast<int>(std::lround((area.height() - frame.height()) * 0.90));
    window->move(left, top);
}

void PlaceAtScreenCentre(QWidget* window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !window)
        return;
    const QRect area = screen->geometry();
    const QSize frame = window->frameGeometry().size();
    window->move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
}

} // namespace platform
