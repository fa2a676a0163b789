// The trash review window over a full trash file: 9,999 records of about 4 KB each (40 MB).
//   build/bench/bench_trash_review
// ReviewTrash: the window empties, shows, loads and parses the file, fills its list and scrolls
// to the newest record; it includes the window's fixed settle pause of 0.1 s with the message
// loop running. LoadAndParse: the same file read and parsed without the window. CloseStep: the
// list trimmed to 50 records and the file written back. Runs on Qt's offscreen platform.

#include "platform/Paths.h"
#include "run/perform.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kRecords = 9999;

// A record as a run writes it: separator line, a header block of a real size, a body.
std::string TrashText()
{
    std::string body;
    for (int line = 0; line < 40; ++line)
        body += "Dear friend, this offer is only for you and only today: click here and save money now " +
                std::to_string(line) + "\r\n";
    std::string text;
    text.reserve(static_cast<size_t>(kRecords) * (body.size() + 1024));
    for (int i = 1; i <= kRecords; ++i) {
        const std::string n = std::to_string(i);
        text += "X-Sorrelind-Inserted: 12/12/2026 22:00:00 Spam code: 5050 Status: ?\r\n"
                "Return-Path: <bounce" + n + "@mailer.example>\r\n"
                "Received: from relay" + n + ".example ([192.0.2.7]) by mx.example.org with SMTP id " + n + "\r\n"
                "Received: from localhost (localhost [127.0.0.1]) by relay.example with ESMTP id x" + n + "\r\n"
                "From: \"Offers " + n + "\" <offers" + n + "@mailer.example>\r\n"
                "To: someone@example.org\r\n"
                "Subject: Your exclusive offer number " + n + " expires tonight\r\n"
                "Date: Fri, 13 Sep 2002 20:45:55 +0100\r\n"
                "Message-ID: <" + n + ".offer@mailer.example>\r\n"
                "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n" + body + "\r\n";
    }
    return text;
}

struct Environment {
    Environment()
    {
        dir = fs::temp_directory_path() / ("sorrelind-bench-review-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const std::string path = dir.string() + "/";
        ::setenv("SORRELIND_HOME", path.c_str(), 1);
        ::setenv("SORRELIND_CONFIG_DIR", path.c_str(), 1);
        platform::SetProgramDirectory(path);
        trash = TrashText();
    }
    ~Environment() { fs::remove_all(dir); }
    void writeTrash() const
    {
        std::ofstream out(dir / "trash.dat", std::ios::binary | std::ios::trunc);
        out << trash;
    }
    fs::path dir;
    std::string trash;
};

Environment& Env()
{
    static Environment env;
    return env;
}

void BM_ReviewTrash(benchmark::State& state)
{
    Env().writeTrash();
    run::TfrmPerform window;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        window.ReviewTrash();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        const QScrollBar* bar = window.ListView1->verticalScrollBar();
        if (window.ListView1->model()->rowCount() != kRecords || bar->value() != bar->maximum())
            throw std::runtime_error("the list is not full or not at its end");
        window.hide();
    }
}
BENCHMARK(BM_ReviewTrash)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LoadAndParse(benchmark::State& state)
{
    Env().writeTrash();
    for (auto _ : state) {
        run::TrashStore store;
        store.LoadTrash();
        benchmark::DoNotOptimize(store.ParseTrash());
    }
}
BENCHMARK(BM_LoadAndParse)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CloseStep(benchmark::State& state)
{
    run::TfrmPerform window;
    for (auto _ : state) {
        state.PauseTiming();
        Env().writeTrash();
        window.ReviewTrash();
        window.txtRetains->setText("50");
        state.ResumeTiming();
        if (!window.CloseStep())
            throw std::runtime_error("the close step refused");
    }
}
BENCHMARK(BM_CloseStep)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    Env();
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
