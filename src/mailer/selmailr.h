#pragma once
// The mailer database MAILER.DAT: which e-mail programs the program knows and how to drive
// them. This module imports mailer data files into it.

#include <string>
#include <vector>

namespace mailer {

// The lowercase extensions of a mailer data file.
bool IsMailerDataExtension(const std::string& lowerExtension);

// Writes every "key=value" line after a "[name]" line of a mailer data file (or of another
// MAILER.DAT) into that section of the mailer database at `databasePath`, replacing a key of the
// same name or adding it; sections and keys only the database has stay. Lines before the first
// section line and lines without "=" are ignored. Shows nothing. Returns the section names of
// the file in file order.
// Throws base::FileError when the file cannot be read and platform::ProfileWriteError when the
// database cannot be written (entries written before stay).
std::vector<std::string> MergeMailerData(const std::string& path, const std::string& databasePath);

// Imports a mailer data file into MAILER.DAT in the program directory: every "key=value" line
// after a "[name]" line is written into that section, replacing a key of the same name or adding
// it; lines before the first section line and lines without "=" are ignored. Then, unless the
// installer's flag file exists, tells the user which e-mail programs the file made available.
// Returns the imported section names in file order.
// Throws base::FileError when the file cannot be read and platform::ProfileWriteError when
// MAILER.DAT cannot be written (entries written before stay).
std::vector<std::string> ImportMailerData(const std::string& path);

} // namespace mailer

namespace mailer {

// The keys of a mailer section that the e-mail program page reads (the others are in
// MailerSection.h): a help file or URL about the program and its topic number.
inline constexpr const char* kKeyHelpFile = "HelpFile";
inline constexpr const char* kKeyHContextNumber = "HContextNumber";
// The help topic of a mailer section without HContextNumber.
inline constexpr int kDefaultMailerHelpContext = 1999;
// The EXEName of a program that cannot be located.
inline constexpr const char* kCannotLocate = "none";

// The display names of MAILER.DAT in file order: every line that begins with "[" and whose
// first "]" is its last character, without the brackets (so "[Name] " with a trailing blank is
// no section). Throws base::FileError when MAILER.DAT is missing or cannot be read.
std::vector<std::string> ListMailers();

// A key of a mailer section of MAILER.DAT; `def` when the file, section or key is missing.
std::string MailerValue(const std::string& name, const std::string& key, const std::string& def);

// Whether the e-mail program can be driven to collect mail: its Triggering key, yes by default.
bool CanTrigger(const std::string& name);

// Whether the program can be searched for: its EXEName is not "none" (exact, lower case).
bool CanLocate(const std::string& name);

// True when the path is not empty and names an existing file.
bool MailerPathValid(const std::string& path);

// "&Detail": opens the program's HelpFile (a file or URL) through the desktop with its
// HContextNumber as parameter text and the program directory as working directory; without a
// HelpFile, shows that topic of the program's own help.
void ShowMailerDetail(const std::string& name);

} // namespace mailer
