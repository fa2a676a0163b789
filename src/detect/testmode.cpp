#include "detect/testmode.h"

#include "base/deblog.h"
#include "base/error.h"
#include "base/FileNames.h"
#include "base/ParseField.h"
#include "base/readastr.h"
#include "detect/IsSpam.h"
#include "detect/SpamDatabase.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/Services.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace detect {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string inProgramDirectory(const char* name) { return platform::ProgramDirectory() + name; }

// Report files are created empty; one that cannot be created makes the run fail like a missing
// test.dat, since its records would be lost.
File createReport(const char* name)
{
    const std::string path = inProgramDirectory(name);
    File f(base::OpenPrivateFile(path, base::WriteMode::Replace));
    if (!f)
        throw base::FileError("Cannot create file \"" + path + "\". " + std::strerror(errno));
    return f;
}

// Each record is flushed at once, so the reports are complete up to the last classified
// message even when the run is interrupted.
void writeRecord(std::FILE* f, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), f);
    std::fflush(f);
}

// Seconds in the general format with up to 15 significant digits ("0" below the clock's
// resolution of one millisecond).
std::string elapsedSeconds(qint64 milliseconds)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", static_cast<double>(milliseconds) / 1000.0);
    return buffer;
}

bool isSeparator(const std::string& line)
{
    return line.size() >= 6 && line.compare(0, 6, "Memo #") == 0 && line.back() == ')';
}

// Reads test.dat line by line without holding it whole. A line ends at LF, CR LF or a lone CR.
class LineReader {
public:
    explicit LineReader(std::FILE* f) : file_(f) {}

    bool next(std::string& line)
    {
        line.clear();
        int c = std::getc(file_);
        if (c == EOF)
            return false;
        while (c != EOF && c != '\n' && c != '\r') {
            line.push_back(static_cast<char>(c));
            c = std::getc(file_);
        }
        if (c == '\r') {
            const int after = std::getc(file_);
            if (after != '\n' && after != EOF)
                std::ungetc(after, file_);
        }
        return true;
    }

private:
    std::FILE* file_;
};

void endTestMode()
{
    base::RemoveRunningFlag();
    QCoreApplication::exit(0);
}

} // namespace

std::string TestRunSummary(const TestRunCounts& counts)
{
    return "Test.dat has " + std::to_string(counts.messages) + " messages, " +
           std::to_string(counts.good) + " good, " + std::to_string(counts.spams) +
           " spams. See good.dat, good.sub, spams.dat and spams.sub for more information";
}

TestRunCounts ClassifyTestFile()
{
    RefreshSpamDatabase();
    const base::DebugLogSession log; // one entry per message classified

    TestRunCounts counts;
    for (const char* name : {kGoodReportName, kGoodSubjectsName, kSpamReportName, kSpamSubjectsName})
        std::remove(inProgramDirectory(name).c_str());

    const std::string inputPath = inProgramDirectory(kTestInputName);
    File input(std::fopen(inputPath.c_str(), "rb"));
    if (!input)
        throw base::FileError("Cannot open file \"" + inputPath + "\". " + std::strerror(errno));
    File good = createReport(kGoodReportName);
    File spams = createReport(kSpamReportName);
    File spamSubjects = createReport(kSpamSubjectsName);
    File goodSubjects = createReport(kGoodSubjectsName);

    LineReader reader(input.get());
    std::string line;
    std::string message;
    bool inMessage = false;
    while (reader.next(line)) {
        if (!inMessage) {
            if (isSeparator(line)) {
                message.clear();
                inMessage = true;
            }
            continue;
        }
        message += line;
        message += "\r\n";
        if (line.size() >= 2)
            continue;

        inMessage = false;
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const int code = IsSpam(message);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        ++counts.messages;
        const std::string subjectRecord = elapsedSeconds(after - before) + " " +
                                          base::GetHeaderFieldLower("Subject: ", message) + "\r\n";
        if (code > 0) {
            writeRecord(spams.get(), "Spam Code: " + std::to_string(code) + "\r\n" + message);
            writeRecord(spamSubjects.get(), subjectRecord);
            ++counts.spams;
        } else {
            writeRecord(good.get(), "\r\n" + message);
            writeRecord(goodSubjects.get(), subjectRecord);
            ++counts.good;
        }
    }
    // A message without its ending line is dropped.

    input.reset();
    good.reset();
    spams.reset();
    spamSubjects.reset();
    goodSubjects.reset();
    platform::Beep();
    platform::ShowBox(platform::BoxKind::Plain, TestRunSummary(counts), platform::Button::Ok);
    return counts;
}

bool CheckSingleTestFile()
{
    const std::string text = base::ReadFileString(inProgramDirectory(kSingleTestInputName));
    if (IsSpam(text) > 0) {
        platform::Beep();
        return true;
    }
    return false;
}

void RunTestModes(bool singleFile, bool testAll)
{
    // A failure is reported as the application's handler reports an unhandled error; the
    // program then ends all the same instead of idling with its timer stopped.
    auto guarded = [](auto&& step) {
        try {
            step();
        } catch (const std::exception& e) {
            base::ReportError("TfrmSplash", std::string("UH ") + e.what());
        }
    };
    if (singleFile)
        guarded([] { CheckSingleTestFile(); });
    if (testAll)
        guarded([] { ClassifyTestFile(); });
    endTestMode();
}

void RunTestAll() { RunTestModes(false, true); }
void RunTestSingle() { RunTestModes(true, false); }

} // namespace detect
