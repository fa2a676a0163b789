#pragma once
// The trash journal: which messages of a mailbox already have their complete record in the trash
// file, by the server's unique id (UIDL), until a run that deleted them has ended with QUIT.
// Deletions take effect only at QUIT: a failed attempt or a killed run leaves those messages on
// the server, and without the journal the next attempt would put them into the trash once more.
//
// The file trash.jnl beside trash.dat: its first line names the mailbox (server and login), every
// other line is one message: its unique id, and the offset, length and hash of its record in
// trash.dat; each line ends in CR LF. A journal of another mailbox counts as empty. A line is
// written as soon as the record is complete in the file, and both files are forced to disk
// together before QUIT (Sync). Whatever a crash leaves, a line counts only while trash.dat
// still holds its record whole, so the journal never names a message whose record is missing.

#include "run/trashstore.h"

#include <set>
#include <string>

namespace run {

class TrashJournal {
public:
    // Reads the journal of the program directory for this mailbox ("server login").
    void Load(const std::string& mailbox);

    // True when the message's complete record is in the trash already.
    bool Holds(const std::string& uniqueId) const;

    // Records that the message's record is complete in trash.dat at this place. A journal that
    // cannot be written is reported in the debug log and the run goes on: the message is then
    // trashed again should a later attempt meet it, as without the journal.
    void Add(const std::string& uniqueId, const TrashRecordPlace& place);

    // Forces the lines added so far to disk. A failure is reported in the debug log only, for
    // the same reason.
    void Sync();

    // The run ended with QUIT: every deletion has taken effect, and nothing is left to remember.
    void Clear();

private:
    std::string mailbox_;
    std::set<std::string> ids_;
    bool unsynced_ = false;
};

} // namespace run
