// The e-mail program page's whole-disk search on this machine: every local disk of
// /proc/self/mountinfo searched for a name that matches nothing (the worst case: every directory
// is read), with the window's "keep going" hook called as it is during a real search. Network
// drives are not searched. Reports the directory entries read per second and the entries seen.

#include "mailer/filefind.h"

#include <benchmark/benchmark.h>

namespace {

void BM_WholeDiskSearch(benchmark::State& state)
{
    const std::vector<mailer::Drive> drives = mailer::MountedDrives();
    std::size_t breaths = 0;
    mailer::SearchHooks hooks;
    hooks.keepGoing = [&breaths] {
        ++breaths;
        return true;
    };
    std::size_t entries = 0;
    for (auto _ : state) {
        const mailer::SearchResult r = mailer::SearchDrives("no-such-mail-program-xyzzy", drives, hooks);
        entries = r.entriesSeen;
        benchmark::DoNotOptimize(r.paths.data());
    }
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["breaths"] = static_cast<double>(breaths) / static_cast<double>(state.iterations());
    state.counters["entries/s"] = benchmark::Counter(static_cast<double>(entries) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeDiskSearch)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
