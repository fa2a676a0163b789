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
