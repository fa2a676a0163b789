#include "app/DelaySec.h"

#include <chrono>

namespace app {

void WaitSeconds(double seconds)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(seconds));
    platform::WaitUntil(deadline, nullptr);
}

} // namespace app
