#pragma once
// The trash journal: which messages of a mailbox already have their complete record in the trash
// file, by the server's unique id (UIDL), until a run that deleted them has ended with QUIT.
// Deletions take effect only at QUIT: a failed attempt or a killed run leaves those messages on
// the server, and without the journal the next attempt would put them into the trash once more.
//
// The file trash.jnl beside trash.dat: its first line names the mailbox (server and login), every
// other line is "<unique id> <offset> <length>": where in trash.dat the message's record was
// about to be appended, written before the record itself. Each line ends in CR LF. A journal of
// another mailbox counts as empty.
//
// An entry counts only when trash.dat shows its record whole: the file reaches the record's end,
// a separator starts the record and CR LF ends it, and no later entry starts inside it (a later
// append at a lower offset means this one was cut back after a failure). So a record cut short
// by a crash, or a failed append, never makes a message count as trashed, while a record that
// was complete a moment before the crash always does.

#include <cstdint>
#include <set>
#include <string>

namespace run {

class TrashJournal {
public:
    // Reads the journal of the program directory for this mailbox ("server login"), keeps the
    // entries whose record the trash file shows whole, and writes the journal anew with those.
    void Load(const std::string& mailbox);

    // True when the message's complete record is in the trash already.
    bool Holds(const std::string& uniqueId) const;

    // Names the record about to be appended for the message (see RecordPlacing). A journal that
    // cannot be written is reported in the debug log and the run goes on: the message is then
    // trashed again should a later attempt meet it, as without the journal.
    void Announce(const std::string& uniqueId, std::uint64_t offset, std::uint64_t length);

    // The announced record is on disk: the message counts as trashed from now on.
    void Confirm(const std::string& uniqueId);

    // The run ended with QUIT: every deletion has taken effect, and nothing is left to remember.
    void Clear();

private:
    void Append(const std::string& text);
    std::string mailbox_;
    bool started_ = false; // this journal's first line is written
    std::set<std::string> ids_;
};

} // namespace run
