#pragma once
// The classifier's batch test modes, which measure the rules and the spam database on messages
// held in local files instead of a mailbox. Both run at the first scheduler tick and end the
// program; their files lie in the program directory (the working directory).
//
//   test run ("/a"): classifies every message of test.dat and writes good.dat, good.sub,
//     spams.dat and spams.sub, one record per message, flushed as soon as it is written.
//   single-file check ("/l"): classifies the whole of spamx.dat and beeps when it is spam.
//
// test.dat holds messages each introduced by a separator line that begins with "Memo #" and
// ends with ")"; a message runs up to and including its first line shorter than 2 characters
// (the blank line after the header). Other lines outside a message are ignored.

#include <string>

namespace detect {

inline constexpr const char* kTestInputName = "test.dat";
inline constexpr const char* kSingleTestInputName = "spamx.dat";
inline constexpr const char* kGoodReportName = "good.dat";
inline constexpr const char* kGoodSubjectsName = "good.sub";
inline constexpr const char* kSpamReportName = "spams.dat";
inline constexpr const char* kSpamSubjectsName = "spams.sub";

struct TestRunCounts {
    int messages = 0; // every classified message
    int good = 0;     // spam code 0 or below (an update message counts as good)
    int spams = 0;    // positive spam code
};

// The test run without the ending: refreshes the spam database (a damaged one ends the program
// before any report file is touched), classifies test.dat into the four report files, beeps and
// shows the summary box. A message still open at the end of test.dat is dropped. Throws
// base::FileError when test.dat is missing or unreadable; the report files are then deleted and
// not created again.
TestRunCounts ClassifyTestFile();

// The summary the test run shows.
std::string TestRunSummary(const TestRunCounts& counts);

// The single-file check without the ending: true (after a beep) when spamx.dat is spam. A
// missing spamx.dat is an empty message. The spam database is not refreshed.
bool CheckSingleTestFile();

// The switch handlers for the first scheduler tick; the caller has stopped the scheduler timer.
// The single-file check goes first when both switches are given. When the test run cannot read
// test.dat the failure is reported as an unhandled error would be, and the program still ends:
// a test mode never leaves the program waiting. Each ends by deleting Running.flg and asking the
// program to end (the event loop returns 0).
void RunTestModes(bool singleFile, bool testAll);
void RunTestAll();
void RunTestSingle();

} // namespace detect
