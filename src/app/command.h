#pragma once
// The command line: the text logged at start, the switches, and what the program is asked to do.
//
// An argument made only of slash-letter pairs ("/t", "/T/R") is a switch group; its letters,
// lower-cased, are the switches. Long aliases stand for single switches (--tray is /t ...).
// Switches may be given in any number of arguments. A command line without any switch is the
// name of a file to process (an update file or a mailer data file). Paths hold "/" too, so only
// whole arguments of this form count as switches.

#include "base/ProgramState.h"

#include <string>
#include <vector>

namespace app {

enum class CommandAction {
    Start,       // start normally with the switches
    ProcessFile, // the command line names a file (possibly empty: none given)
    Help,        // --help: print the usage and end
    Version,     // --version: print the version and end
    Preview,     // --preview: list what a clearing run would trash, change nothing, end
    Invalid,     // an unknown "--" option: print the error and the usage hint, end with status 2
};

struct CommandLine {
    CommandAction action = CommandAction::ProcessFile;
    // All arguments joined with nothing between them, case unchanged (the logged text).
    std::string text;
    base::Switches switches;
    // ProcessFile: the arguments joined by blanks, so a name with blanks given unquoted still
    // names the file.
    std::string fileName;
    // Invalid: what was wrong.
    std::string error;
};

// `args` are the arguments without the program name. Never fails.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The texts printed for --help and --version.
std::string UsageText();
std::string VersionText();

} // namespace app
