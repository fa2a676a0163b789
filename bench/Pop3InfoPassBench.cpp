// The info pass (LIST and "TOP n 1" for every message) over 5,000 real messages on a loopback
// Dovecot, plaintext and POP3S, against Python's poplib sending the same commands in the same
// run. Needs root (Dovecot) and the message corpus:
//   build/bench/bench_pop3_info_pass   (corpus: see CorpusMessages)
// Reports seconds per pass (manual time) and the CPU seconds our process used per pass.

#include "DovecotServer.h"
#include "net/mspop3.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/resource.h>

namespace fs = std::filesystem;
using testsupport::DovecotServer;

namespace {

constexpr int kMessages = 5000;

double CpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The corpus: SORRELIND_CORPUS names a directory of .eml files (as for the decoder benchmark)
// or the archive; without it the unpacked /tmp/corpus/eml, else the archive beside the project.
std::vector<std::string> CorpusMessages()
{
    const char* env = std::getenv("SORRELIND_CORPUS");
    std::string dir = env && *env ? env : "/tmp/corpus/eml";
    if (!fs::is_directory(dir)) {
        const std::string archive =
            env && *env ? env : SORRELIND_SOURCE_DIR "/../shared/corpus/dev-corpus.tar.gz";
        dir = "/tmp/sorrelind-bench-corpus";
        fs::create_directories(dir);
        if (std::system(("tar xzf '" + archive + "' -C " + dir).c_str()) != 0)
            return {};
    }
    std::vector<std::string> paths;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".eml")
            paths.push_back(e.path().string());
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> messages;
    for (const auto& p : paths) {
        std::ifstream in(p, std::ios::binary);
        messages.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return messages;
}

DovecotServer* Server()
{
    static std::unique_ptr<DovecotServer> server = [] {
        const auto corpus = CorpusMessages();
        if (corpus.empty() || !DovecotServer::SkipReason().empty())
            return std::unique_ptr<DovecotServer>();
        DovecotServer::User user{"bench", "secret", {}};
        // Reuse the corpus until the mailbox holds 5,000 messages.
        for (int i = 0; i < kMessages; ++i)
            user.messages.push_back(corpus[static_cast<std::size_t>(i) % corpus.size()]);
        auto s = std::make_unique<DovecotServer>(std::vector<DovecotServer::User>{user});
        return s;
    }();
    return server.get();
}

bool SkipWithoutServer(benchmark::State& state)
{
    if (Server())
        return false;
    state.SkipWithError("needs root, Dovecot and the corpus (SORRELIND_CORPUS)");
    return true;
}

void OurInfoPass(benchmark::State& state, bool tls)
{
    if (SkipWithoutServer(state))
        return;
    double cpu = 0;
    for (auto _ : state) {
        net::TmsRemotePOP client;
        client.SetWinsockLoaded(true);
        client.UserName = "bench";
        client.Password = "secret";
        client.Security = tls ? net::TlsMode::Tls : net::TlsMode::None;
        client.CAFile = Server()->CAFile();
        client.Server = "127.0.0.1:" + std::to_string(tls ? Server()->Pop3sPort() : Server()->Pop3Port());
        const double cpu0 = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        client.UpdateInfo();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu += CpuSeconds() - cpu0;
        if (client.Info().Count() != kMessages)
            state.SkipWithError("not every message was listed");
    }
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

void PoplibInfoPass(benchmark::State& state, bool tls)
{
    if (SkipWithoutServer(state))
        return;
    const std::string command = std::string("python3 ") + SORRELIND_SOURCE_DIR "/bench/poplib_info_pass.py 127.0.0.1 " +
                                std::to_string(tls ? Server()->Pop3sPort() : Server()->Pop3Port()) + " bench secret " +
                                (tls ? "tls " : "plain ") + Server()->CAFile();
    for (auto _ : state) {
        FILE* p = ::popen(command.c_str(), "r");
        double seconds = 0;
        int count = 0;
        if (!p || std::fscanf(p, "%lf %d", &seconds, &count) != 2 || count != kMessages)
            state.SkipWithError("poplib pass failed");
        if (p)
            ::pclose(p);
        state.SetIterationTime(seconds);
    }
}

void BM_InfoPass_Ours_Plain(benchmark::State& s) { OurInfoPass(s, false); }
void BM_InfoPass_Poplib_Plain(benchmark::State& s) { PoplibInfoPass(s, false); }
void BM_InfoPass_Ours_Tls(benchmark::State& s) { OurInfoPass(s, true); }
void BM_InfoPass_Poplib_Tls(benchmark::State& s) { PoplibInfoPass(s, true); }

// The first pass lets Dovecot index the new mailbox; it is not measured.
void BM_Warmup(benchmark::State& s) { PoplibInfoPass(s, false); }

} // namespace

BENCHMARK(BM_Warmup)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InfoPass_Ours_Plain)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InfoPass_Poplib_Plain)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InfoPass_Ours_Tls)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InfoPass_Poplib_Tls)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
