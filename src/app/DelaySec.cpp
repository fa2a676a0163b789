#include "app/DelaySec.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace app {

bool WaitUntil(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done)
{
    using namespace std::chrono;
    // A wake-up at the deadline on every round: without it WaitForMoreEvents could block for
    // good when nothing else is due.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    for (;;) {
        if (done && done())
            return true;
        const auto now = steady_clock::now();
        if (now >= deadline)
            return false;
        const auto left = duration_cast<milliseconds>(deadline - now) + milliseconds(1);
        wake.start(static_cast<int>(std::min<milliseconds::rep>(left.count(), 24 * 3600 * 1000)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

void WaitSeconds(double seconds)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(seconds));
    WaitUntil(deadline, nullptr);
}

} // namespace app
