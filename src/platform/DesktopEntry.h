#pragma once
// Desktop entries (*.desktop): how the desktop starts an application. They stand where shortcut
// files stood, so a program's location may name one instead of the program file.

#include <string>

namespace platform {

struct EntryCommand {
    std::string program;    // first word of the Exec line, quotes removed
    std::string parameters; // the rest, as written (quotes kept for the shell's splitting)
    std::string directory;  // the entry's Path key; "" when it has none
};

// True when the path names a desktop entry (its extension is "desktop", in any case).
bool IsDesktopEntry(const std::string& path);

// The command of the entry's "Desktop Entry" group with its field codes (%f, %U, %i ...)
// removed and "%%" turned into "%". An empty program when the file or its Exec line is missing.
EntryCommand DesktopEntryCommand(const std::string& path);

// Splits a command line into its program (quotes removed) and the rest.
EntryCommand SplitCommandLine(const std::string& commandLine);

} // namespace platform
