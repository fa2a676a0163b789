#include "app/command.h"

#include <gtest/gtest.h>

using namespace app;

namespace {
// The switches as the letters that are set, in the order t p r s f i m a l.
std::string letters(const base::Switches& s)
{
    std::string out;
    const std::pair<bool, char> all[] = {{s.tray, 't'},     {s.properties, 'p'}, {s.run, 'r'},
                                         {s.silent, 's'},   {s.trayFlag, 'f'},   {s.noSpecial, 'i'},
                                         {s.dumpWindows, 'm'}, {s.testAll, 'a'}, {s.testSingle, 'l'}};
    for (auto [on, c] : all)
        if (on)
            out += c;
    return out;
}
} // namespace

TEST(CommandLine, SwitchesFilesAndOptions)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        CommandAction action;
        const char* switches;
        const char* fileName;
        const char* text;
    } cases[] = {
        {"no arguments: a file without a name", {}, CommandAction::ProcessFile, "s", "", ""},
        {"separate switches", {"/t", "/r"}, CommandAction::Start, "tr", "", "/t/r"},
        {"one group", {"/t/r"}, CommandAction::Start, "tr", "", "/t/r"},
        {"capitals", {"/T/R"}, CommandAction::Start, "tr", "", "/T/R"},
        {"aliases", {"--tray", "--test-single"}, CommandAction::Start, "tl", "", "--tray--test-single"},
        {"every switch", {"/t/p/r/s/f/i/m/a/l"}, CommandAction::Start, "tprsfimal", "", "/t/p/r/s/f/i/m/a/l"},
        {"unknown letter is no switch but still a group", {"/z"}, CommandAction::Start, "", "", "/z"},
        {"a file beside switches is ignored", {"/t", "up.sor"}, CommandAction::Start, "t", "", "/tup.sor"},
        {"update file", {"update.SOR"}, CommandAction::ProcessFile, "s", "update.SOR", "update.SOR"},
        {"absolute path is no switch", {"/tmp/x.sor"}, CommandAction::ProcessFile, "s", "/tmp/x.sor", "/tmp/x.sor"},
        {"short path is no switch", {"/t/"}, CommandAction::ProcessFile, "s", "/t/", "/t/"},
        {"name split at a blank", {"my", "file.sor"}, CommandAction::ProcessFile, "s", "my file.sor", "myfile.sor"},
        {"help wins", {"/t", "--help"}, CommandAction::Help, "t", "", "/t--help"},
        {"version", {"--version", "--help"}, CommandAction::Version, "", "", "--version--help"},
        {"unknown option", {"--trayy"}, CommandAction::Invalid, "", "", "--trayy"},
        {"preview", {"--preview"}, CommandAction::Preview, "", "", "--preview"},
        {"preview takes no switch", {"--preview", "/r"}, CommandAction::Invalid, "r", "", "--preview/r"},
        {"preview takes no file", {"--preview", "x.sor"}, CommandAction::Invalid, "", "", "--previewx.sor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLine cl = ParseCommandLine(c.args);
        EXPECT_EQ(cl.action, c.action);
        EXPECT_EQ(letters(cl.switches), c.switches);
        if (c.action != CommandAction::Help && c.action != CommandAction::Version &&
            c.action != CommandAction::Invalid) {
            EXPECT_EQ(cl.fileName, c.fileName);
        }
        EXPECT_EQ(cl.text, c.text);
    }
    EXPECT_EQ(ParseCommandLine({"--bogus", "--worse"}).error, "unrecognised option '--bogus'");
}
