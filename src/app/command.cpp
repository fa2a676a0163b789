#include "app/command.h"

#include "base/ParseField.h"
#include "sorrelind_version.h"

#include <string_view>

namespace app {

namespace {

// Sets the switch named by a lower-case letter; letters without a meaning are ignored.
void setSwitch(base::Switches& s, char letter)
{
    switch (letter) {
    case 't': s.tray = true; break;
    case 'p': s.properties = true; break;
    case 'r': s.run = true; break;
    case 's': s.silent = true; break;
    case 'f': s.trayFlag = true; break;
    case 'i': s.noSpecial = true; break;
    case 'm': s.dumpWindows = true; break;
    case 'a': s.testAll = true; break;
    case 'l': s.testSingle = true; break;
    default: break;
    }
}

struct Alias {
    std::string_view name;
    char letter;
    std::string_view help;
};
constexpr Alias kAliases[] = {
    {"--tray", 't', "stay resident with an icon in the notification area"},
    {"--properties", 'p', "open the properties wizard"},
    {"--run", 'r', "clear spam from the mailbox now, then end"},
    {"--silent", 's', "show no splash window"},
    {"--tray-flag", 'f', "write TrayIcon.FLG when the tray icon is found down"},
    {"--no-special", 'i', "hide the \"Special\" group of the wizard's first page"},
    {"--dump-windows", 'm', "add a dump of all windows and menus to DebugLog.txt, then end"},
    {"--test-all", 'a', "classify every message of test.dat into the report files, then end"},
    {"--test-single", 'l', "classify spamx.dat and beep when it is spam, then end"},
};

bool isSwitchGroup(std::string_view arg)
{
    if (arg.empty() || arg.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < arg.size(); i += 2) {
        const char c = arg[i + 1];
        if (arg[i] != '/' || !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    }
    return true;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    CommandLine cl;
    bool anySwitch = false;
    bool preview = false;
    for (const std::string& arg : args) {
        cl.text += arg;
        if (arg == "--help" || arg == "--version") {
            if (cl.action != CommandAction::Help && cl.action != CommandAction::Version)
                cl.action = arg == "--help" ? CommandAction::Help : CommandAction::Version;
            continue;
        }
        if (arg == "--preview") {
            preview = true;
            continue;
        }
        if (isSwitchGroup(arg)) {
            for (std::size_t i = 1; i < arg.size(); i += 2)
                setSwitch(cl.switches, lower(arg[i]));
            anySwitch = true;
            continue;
        }
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            bool known = false;
            for (const Alias& a : kAliases)
                if (arg == a.name) {
                    setSwitch(cl.switches, a.letter);
                    known = anySwitch = true;
                }
            if (!known && cl.error.empty())
                cl.error = "unrecognised option '" + arg + "'";
            continue;
        }
        if (!cl.fileName.empty())
            cl.fileName += ' ';
        cl.fileName += arg;
    }
    if (cl.action == CommandAction::Help || cl.action == CommandAction::Version)
        return cl;
    if (!cl.error.empty()) {
        cl.action = CommandAction::Invalid;
        return cl;
    }
    if (preview) {
        if (anySwitch || !cl.fileName.empty()) {
            cl.action = CommandAction::Invalid;
            cl.error = "--preview takes no switches or file";
            return cl;
        }
        cl.action = CommandAction::Preview;
        return cl;
    }
    if (anySwitch) {
        cl.action = CommandAction::Start;
        cl.fileName.clear();
    } else {
        cl.action = CommandAction::ProcessFile;
        cl.switches.silent = true;
        // Blanks alone name no file, as no argument does.
        if (base::TrimText(cl.fileName).empty())
            cl.fileName.clear();
    }
    return cl;
}

std::string UsageText()
{
    std::string text =
        "Usage: sorrelind [SWITCHES...]\n"
        "       sorrelind FILE\n"
        "\n"
        "A spam filter for one POP3 mailbox: it deletes spam on the server and keeps a copy in\n"
        "its trash file. Switches are slash-letter pairs (/t, /T/R, /t /r) or these options:\n"
        "\n";
    for (const Alias& a : kAliases) {
        std::string line = "  /";
        line += a.letter;
        line += ", ";
        line += a.name;
        line.resize(24, ' ');
        text += line + std::string(a.help) + "\n";
    }
    text +=
        "      --preview         list the messages a clearing run would move to the trash, one\n"
        "                        line each (number, spam code, From, Subject), and a summary;\n"
        "                        reads headers only and changes nothing on the server\n"
        "      --help            print this help and end\n"
        "      --version         print the version and end\n"
        "\n"
        "Without switches the argument is a file to process: a spam database update\n"
        "(.sorrelindupdate, .sru14, .sor, .sru) or a mailer data file (.mailerdata, .mld14,\n"
        ".mai, .mld). Other files are ignored.\n"
        "\n"
        "Exit status: 0 done (also with nothing to do), 1 an error was reported or the run was\n"
        "cancelled, 2 the command line was not understood; after /r also 3 the run failed after\n"
        "all its attempts, 4 the server refused the login, 5 the trash file could not be written,\n"
        "6 the settings are incomplete or no password is at hand, 7 another clearing run of the\n"
        "same program directory was in progress, 8 a signal (SIGTERM, SIGINT, SIGHUP) ended the\n"
        "run. --preview ends with 0, 1, 4 or 6.\n";
    return text;
}

std::string VersionText() { return std::string("sorrelind ") + SORRELIND_VERSION_TEXT + "\n"; }

} // namespace app
