#include "platform/DelaySec.h"

#include "platform/EventWait.h"

#include <chrono>

namespace platform {

void WaitSeconds(double seconds)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(seconds));
    platform::WaitUntil(deadline, nullptr);
}

} // namespace platform
