#pragma once
// The spam database: loading spambase.dat and update files into the lists the classifier reads,
// validating and installing updates, and refreshing the held database when another copy of the
// program has installed a newer one.
//
// A database file is a scrambled text (salt at position 7) in which single marker bytes delimit
// the fields: 200 sender fragments, 201 domains, 202 mail program names, 203 header phrases,
// 204 relay fragments, 205 subject phrases, 206 the version block (must hold "45102", a
// "Sequence: " and a "Date: " line), and 250 the checksum block ("N: sum" per list field).
// Field N lies between the first byte N and the first byte N + 1.
//
// Every operation runs on the user-interface thread; loading lets pending events run twice.

#include "base/readastr.h"

#include <optional>
#include <string>
#include <string_view>

namespace detect {

// Results of LoadSpamDatabase and ApplyUpdateFile. The codes of fields 202 to 205 do not follow
// the field numbers; stored reports and the publisher's support quote them as they are.
enum SpamDatabaseCode : int {
    kDatabaseLoaded = 0,
    kDatabaseFileTooShort = 51001,   // fewer than 1000 bytes, or no such file
    kDatabaseTextTooShort = 51002,   // the descrambled text has fewer than 1000 bytes
    kDatabaseWrongFormat = 51003,    // the version block lacks the format marker
    kDatabaseTooLarge = 51004,       // larger than kDatabaseLimits.fileBytes
    kDatabaseLineTooLong = 51005,    // a line of the text longer than kDatabaseLimits.lineBytes
    kSendersEmpty = 51100,           // field 200
    kDomainsEmpty = 51101,           // field 201
    kSubjectsEmpty = 51102,          // field 205
    kMailersEmpty = 51103,           // field 202
    kHeaderPhrasesEmpty = 51104,     // field 203
    kRelaysEmpty = 51105,            // field 204
    kSendersChecksum = 51200,
    kDomainsChecksum = 51201,
    kSubjectsChecksum = 51202,
    kMailersChecksum = 51203,
    kHeaderPhrasesChecksum = 51204,
    kRelaysChecksum = 51205,
    kUpdateFileMissing = 51300,      // ApplyUpdateFile only
    // ApplyUpdateFile only: the file is not the publisher's.
    kUpdateNotSigned = 51301,        // it has no signature
    kUpdateSignatureWrong = 51302,   // no trusted key made its signature, or it changed since
    kPublisherKeysMissing = 51303,   // no trusted key to check it with (a damaged installation)
};

// Whether an ApplyUpdateFile result says the file was not made by the publisher.
inline bool IsForgedUpdate(int code) { return code == kUpdateNotSigned || code == kUpdateSignatureWrong; }

// The shipped database in the program directory, and the flag file that turns on checksum
// verification for every load.
inline constexpr const char* kSpamDatabaseName = "spambase.dat";
inline constexpr const char* kChecksumFlagName = "cs.flg";

// The position of the two salt bytes in a scrambled database file.
inline constexpr int kDatabaseSaltPosition = 7;
// Files and descrambled texts shorter than this are rejected.
inline constexpr std::size_t kMinimumDatabaseSize = 1000;
// Larger files, and texts with longer lines, are rejected: the shipped database is some 2 KB,
// and the sender table's 9,999 places show the size the format was made for. The lists are
// built into matchers of some 40 bytes per byte of list (a 4 MB database of distinct subject
// phrases peaks at 175 MB), so this limit bounds the memory a damaged file can take.
inline constexpr base::FileLimits kDatabaseLimits{4u << 20, 64u << 10};
// The version block of every database this program can read contains this text.
inline constexpr const char* kDatabaseFormatMarker = "45102";

// Field numbers, which are also the marker bytes that open them.
inline constexpr int kSendersField = 200;
inline constexpr int kDomainsField = 201;
inline constexpr int kMailersField = 202;
inline constexpr int kHeaderPhrasesField = 203;
inline constexpr int kRelaysField = 204;
inline constexpr int kSubjectsField = 205;
inline constexpr int kVersionField = 206;
inline constexpr int kChecksumField = 250;

// The text between the first byte N and the first byte N + 1. Without a byte N it runs from the
// start; without a byte N + 1, or with it before byte N, it is empty.
std::string GetMarkedField(int n, std::string_view text);

// The checksum of a field: the sum of its byte values (0 to 255).
long long FieldChecksum(std::string_view field);

// Loads a database file into the held lists and returns 0 or an error code. On failure the held
// state is partly replaced: the checksum block and every list field up to and including the
// failing one hold the new file's text, the later ones, the sequence and the version text keep
// their values, and the sender table is reloaded only once field 200 has passed. On success
// the sequence is written to the settings file (section "General", key "Sequence").
// Throws platform::ProfileWriteError when the settings file cannot be written, and
// base::FileError when the file exists but cannot be read.
// With RecordSequence::No the settings file is left alone (a look at the mailbox that must
// change no file).
enum class RecordSequence { Yes, No };
int LoadSpamDatabase(const std::string& path, RecordSequence record = RecordSequence::Yes);

// The Sequence line of a database file's version block, without loading it into the held lists
// (the settings file is not touched). Empty when the file is missing, shorter than the minimum,
// its descrambled text is too short or its version block lacks the format marker: a file this
// program could not load. Throws base::FileError when the file exists but cannot be read.
std::optional<std::string> DatabaseFileSequence(const std::string& path);

// Installs an update file: refuses it unless its signature verifies against a key of
// PublisherKeysFile() (UpdateSignature.h), validates it by loading it and, when it loads, puts
// the bytes that were checked, unchanged (signature line included), in the place of
// spambase.dat in the program directory and logs "Vedazeve update to " + the version text.
// A rejected file leaves spambase.dat untouched, and one refused for its signature leaves the
// held database untouched too. Returns 0 or an error code.
int ApplyUpdateFile(const std::string& path);

// Reloads spambase.dat unless a database is held and the settings file records its sequence
// (the first refresh of a program run always loads). A missing or damaged database is fatal: Running.flg is deleted and the error is reported as
// "damaged, " + code before the program ends.
void RefreshSpamDatabase();

// After a successful update: warns when the sender table of the last load overflowed.
void WarnIfDatabaseOverflow();

// The command-line update: applies the file, tells the user the outcome (error box with the
// code, or information box followed by the overflow warning) and returns the code. Ending the
// program afterwards is the caller's business.
int ApplyUpdateFromCommandLine(const std::string& fileName);

// Held state, for the classifier's neighbours and the About box.
const std::string& HeldDatabaseSequence();
// date + " Sequence: " + sequence of the last successful load; "" before one.
const std::string& DatabaseVersionText();
bool DatabaseOverflowed();
// The held checksum block ("\r\n" + field 250) and sender field text as stored.
const std::string& HeldChecksumBlock();
const std::string& HeldSenderField();

// Forgets the held sequence, so the next refresh loads spambase.dat (program start).
void ClearHeldDatabaseSequence();

} // namespace detect
