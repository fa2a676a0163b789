#include "platform/EventWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

namespace platform {

bool WaitUntil(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done)
{
    using namespace std::chrono;
    // Without the wake-up, WaitForMoreEvents could block for good when nothing else is due.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    constexpr milliseconds::rep kLongestWake = 24 * 3600 * 1000;
    for (;;) {
        if (done && done())
            return true;
        const auto now = steady_clock::now();
        if (now >= deadline)
            return false;
        const auto left = duration_cast<milliseconds>(deadline - now).count() + 1;
        wake.start(static_cast<int>(std::min(left, kLongestWake)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

void WaitUntil(const std::function<bool()>& done) { WaitUntil(std::chrono::steady_clock::time_point::max(), done); }

} // namespace platform
