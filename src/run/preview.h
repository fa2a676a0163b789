#pragma once
// A look at the mailbox that changes nothing: it logs in with the mailbox settings, reads the
// header of every waiting message (LIST and "TOP n 1" only, never RETR or DELE), classifies each
// header exactly as a clearing run does and reports the messages a run would move to the trash.
// No file is written but the debug log: the settings file (a readable password is not converted,
// the database sequence not recorded), the trash file and the address lists stay as they are.

#include <cstdio>
#include <string>
#include <vector>

namespace run {

// A message a clearing run would trash.
struct PreviewEntry {
    int number = 0;   // message number on the server, 1-based
    int spamCode = 0; // above 0
    std::string from;
    std::string subject;
};

struct PreviewResult {
    int messages = 0;             // messages waiting on the server
    std::vector<PreviewEntry> spam; // in mailbox order
    int updateMessages = 0;       // database update messages a run would apply (and keep)
};

// Classifies every waiting message of the mailbox in the settings record with the spam
// database and address lists as they are held (load them first). One connection, closed with
// QUIT. Throws what the POP3 client raises (net errors; net::ELoginRefused for a refused login).
PreviewResult PreviewMailbox();

// "<number>\t<spam code text>\t<From>\t<Subject>"
std::string PreviewLine(const PreviewEntry& entry);
// "<n> messages on the server, <m> would be moved to the trash[, <k> database update
// message(s) would be applied]; nothing was changed on the server."
std::string PreviewSummary(const PreviewResult& result);

// The whole preview as the command line runs it: reads the settings and the spam database of
// the program directory, previews the mailbox and prints one line per message a run would
// trash and the summary to `out`; failures go to `err`. Returns the program's exit status
// (base::kExit...).
int RunPreview(std::FILE* out, std::FILE* err);

} // namespace run
