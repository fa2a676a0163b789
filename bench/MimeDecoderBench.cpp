// Decoding throughput of the message decoder over a directory tree of messages (default: the
// development corpus unpacked at /tmp/corpus/eml; another with SORRELIND_CORPUS=dir). Runs inside
// a QCoreApplication so that letting pending events run costs what it costs in the program.

#include "mime/msmsg.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> LoadMessages()
{
    const char* dir = std::getenv("SORRELIND_CORPUS");
    const std::filesystem::path root = dir && *dir ? dir : "/tmp/corpus/eml";
    std::vector<std::string> messages;
    if (!std::filesystem::is_directory(root))
        return messages;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        messages.push_back(std::move(content).str());
    }
    return messages;
}

const std::vector<std::string>& Messages()
{
    static const std::vector<std::string> messages = LoadMessages();
    return messages;
}

void BM_DecodeCorpus(benchmark::State& state)
{
    const auto& messages = Messages();
    if (messages.empty()) {
        state.SkipWithError("no corpus: unpack dev-corpus.tar.gz under /tmp/corpus or set SORRELIND_CORPUS");
        return;
    }
    std::int64_t bytes = 0;
    for (const auto& m : messages)
        bytes += static_cast<std::int64_t>(m.size());
    for (auto _ : state) {
        for (const auto& data : messages) {
            mime::TmsMessage message;
            mime::TmsMessageDecoder().Decode(message, data);
            benchmark::DoNotOptimize(message.Attachments.Count());
        }
    }
    state.SetBytesProcessed(bytes * state.iterations());
    state.counters["messages"] = static_cast<double>(messages.size());
}
BENCHMARK(BM_DecodeCorpus)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
