#pragma once
// The program's help: one HTML page per numbered topic (topic-N.html) and a contents page
// (index.html), shipped in a folder "help" beside the program, shown in a help window of our own
// (a text browser with Back, Forward and Contents).

#include <string>

namespace platform {

// The folder of the help pages with a trailing "/": help/ in the program directory when it has
// its own, else help/ in the shipped data directory (beside the program in a build tree,
// <prefix>/share/sorrelind/ installed); "" when none holds a contents page.
std::string HelpDirectory();

// The page of a topic; the contents page when the topic has none; "" when no help is installed.
std::string HelpTopicFile(int context);

// Opens the help window at the topic (created on first use, raised when already open).
void ShowHelpWindow(int context);

} // namespace platform
