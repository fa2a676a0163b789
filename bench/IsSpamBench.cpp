// IsSpam over the headers of a message collection file (test.dat form: each message opened by a
// "Memo #" line, its header ending at the first empty line) with a full-size spam database:
// 9999 sender entries, 20,000 domains and 2,000 entries in each of the other four lists.
//
//   SORRELIND_HEADERS=/path/to/collection.test.dat build/bench/bench_isspam
//
// Before timing, every header's verdict is compared with the plain reading of the rules; any
// difference ends the program with status 1.

#include "ReferenceClassifier.h"

#include "base/deblog.h"
#include "base/FileNames.h"
#include "detect/AddressLists.h"
#include "detect/IsSpam.h"
#include "detect/SpamDatabaseLists.h"
#include "platform/Paths.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> readHeaders(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    std::vector<std::string> headers;
    std::string current;
    bool inHeader = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 2;
        if (line.substr(0, 6) == "Memo #") {
            if (inHeader && !current.empty())
                headers.push_back(current);
            current.clear();
            inHeader = true;
        } else if (inHeader && line.empty()) {
            headers.push_back(current);
            current.clear();
            inHeader = false;
        } else if (inHeader) {
            current.append(line);
            current += "\r\n";
        }
    }
    return headers;
}

std::string randomWord(std::mt19937& random, int shortest, int longest)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string word;
    for (int n = shortest + int(random() % unsigned(longest - shortest + 1)); n > 0; --n)
        word += kLetters[random() % 36];
    return word;
}

// Entries shaped like the real lists', made up so that they rarely occur in real mail.
detect::SpamDatabaseLists fullSizeDatabase()
{
    std::mt19937 random(2024);
    static constexpr const char* kTlds[] = {".com", ".net", ".org", ".biz", ".info", ".ru", ".cn"};
    auto domain = [&] { return randomWord(random, 5, 14) + kTlds[random() % 7]; };
    detect::SpamDatabaseLists db;
    for (int i = 0; i < detect::kSenderTableCapacity; ++i)
        db.senders.push_back(i % 3 == 0 ? "@" + domain() : randomWord(random, 4, 10) + "@" + domain());
    db.domains = "\r\n";
    for (int i = 0; i < 20000; ++i)
        db.domains += (i % 4 == 0 ? "mail." : "") + domain() + "\r\n";
    db.mailers = "\r\n";
    db.headerPhrases = "\r\n";
    db.relays = "\r\n";
    db.subjects = "\r\n";
    for (int i = 0; i < 2000; ++i) {
        db.mailers += randomWord(random, 4, 9) + " mailer " + std::to_string(i % 10) + "\r\n";
        db.headerPhrases += "X-" + randomWord(random, 4, 10) + ": \r\n";
        db.relays += "from " + randomWord(random, 5, 12) + "." + domain() + "\r\n";
        db.subjects += randomWord(random, 3, 8) + " " + randomWord(random, 3, 8) + "\r\n";
    }
    return db;
}

std::vector<std::string>& headers()
{
    static std::vector<std::string> h;
    return h;
}

void BM_IsSpam(benchmark::State& state)
{
    const auto& all = headers();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(detect::IsSpam(all[i]));
        if (++i == all.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IsSpam)->Unit(benchmark::kMicrosecond);

// The one debug log entry each classification writes (appended to the log the run keeps open, and
// flushed).
void BM_InspectionLogEntry(benchmark::State& state)
{
    for (auto _ : state)
        base::WriteLog("Inspected> life insurance - why pay more? from> 12a1mailbot1@web.de");
}
BENCHMARK(BM_InspectionLogEntry)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    const char* path = std::getenv("SORRELIND_HEADERS");
    if (!path) {
        std::cerr << "Set SORRELIND_HEADERS to a message collection file (test.dat form).\n";
        return 2;
    }
    headers() = readHeaders(path);
    if (headers().empty()) {
        std::cerr << "No headers in " << path << "\n";
        return 2;
    }

    // A private program directory: the debug log and the address lists live there.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "sorrelind-bench";
    std::filesystem::create_directories(dir);
    platform::SetProgramDirectory(dir.string() + "/");
    std::ofstream(dir / base::kAlwaysRejectFileName, std::ios::binary) << "cheap-offers.example\r\n";
    std::ofstream(dir / base::kAlwaysAcceptFileName, std::ios::binary) << "friend@family.example\r\n";
    detect::DropAddressLists();
    detect::InstallDatabaseLists(fullSizeDatabase());

    reference::Lists lists;
    lists.database = &detect::DatabaseLists();
    lists.alwaysReject = std::string("\r\ncheap-offers.example\r\n");
    lists.alwaysAccept = std::string("\r\nfriend@family.example\r\n");
    int spam = 0;
    for (const std::string& h : headers()) {
        const int fast = detect::IsSpam(h);
        if (fast != reference::IsSpam(h, lists)) {
            std::cerr << "Verdict differs from the plain reading of the rules for:\n" << h << "\n";
            return 1;
        }
        spam += fast != 0;
    }
    std::cout << headers().size() << " headers, " << spam << " judged spam; every verdict equals the plain reading.\n";

    // As in a clearing run, the debug log stays open while the messages are classified.
    base::DebugLogSession logSession;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::filesystem::remove_all(dir);
    return 0;
}
