#include "run/preview.h"

#include "base/deblog.h"
#include "base/ParseField.h"
#include "base/ProgramState.h"
#include "detect/AddressLists.h"
#include "detect/IsSpam.h"
#include "detect/SpamDatabase.h"
#include "net/mspop3.h"
#include "platform/Paths.h"
#include "run/ClearingRun.h"
#include "settings/inistuff.h"
#include "settings/keys.h"

#include <exception>

namespace run {

namespace {

std::string trimmed(const std::string& text) { return std::string(base::TrimText(text)); }

void print(std::FILE* stream, const std::string& line)
{
    std::fputs((line + "\n").c_str(), stream);
    std::fflush(stream);
}

} // namespace

PreviewResult PreviewMailbox()
{
    const auto& s = settings::Settings();
    net::TmsRemotePOP pop;
    pop.SetWinsockLoaded(true);
    pop.DefaultPort = net::kPop3Port;
    pop.Server = s.pop3ServerAddress;
    pop.UserName = s.login;
    pop.Password = s.password;
    pop.Security = net::TlsModeFromText(s.security);
    pop.CAFile = s.caFile;
    // The info pass alone: every header, then QUIT. Nothing is marked for the transfer pass.
    pop.KeepOpen = false;

    PreviewResult result;
    pop.OnInfoUpdated = [&](net::TagSocket&) { result.messages = pop.MessageCount(); };
    pop.OnNextInfoUpdated = [&](net::TagSocket&, int num) {
        const std::string headerText = HeaderTextOf(pop.Info().Items(num).Headers);
        const int code = detect::IsSpam(headerText);
        if (code > 0)
            result.spam.push_back({num + 1, code, trimmed(base::GetHeaderField("From: ", headerText)),
                                   trimmed(base::GetHeaderField("Subject: ", headerText))});
        else if (code == detect::spamcode::kDatabaseUpdate)
            ++result.updateMessages;
    };
    pop.UpdateInfo();
    return result;
}

std::string PreviewLine(const PreviewEntry& entry)
{
    return std::to_string(entry.number) + "\t" + detect::SpamCodeText(entry.spamCode) + "\t" + entry.from + "\t" +
           entry.subject;
}

std::string PreviewSummary(const PreviewResult& result)
{
    std::string text = std::to_string(result.messages) + " messages on the server, " +
                       std::to_string(result.spam.size()) + " would be moved to the trash";
    if (result.updateMessages > 0)
        text += ", " + std::to_string(result.updateMessages) + " database update message(s) would be applied";
    return text + "; nothing was changed on the server.";
}

int RunPreview(std::FILE* out, std::FILE* err)
{
    const base::DebugLogSession log; // one entry per message examined
    base::WriteLog("Preview started");
    try {
        settings::LoadSettings(settings::ReadablePassword::Keep);
        const int check = CheckMailboxSettings();
        if (check == kPasswordMissing) {
            print(err, "sorrelind: the password is not stored in the settings; the preview cannot ask for it");
            return base::kExitSettingsIncomplete;
        }
        if (check != kMailboxSettingsComplete) {
            print(err, "sorrelind: the mailbox settings are not complete (POP3 server, login and connection); "
                       "set them up with sorrelind /p");
            return base::kExitSettingsIncomplete;
        }
        const std::string database = platform::ProgramDirectory() + detect::kSpamDatabaseName;
        const int loaded = detect::LoadSpamDatabase(database, detect::RecordSequence::No);
        if (loaded != detect::kDatabaseLoaded) {
            print(err, "sorrelind: " + database + " is damaged (" + std::to_string(loaded) + ")");
            return base::kExitError;
        }
        detect::DropAddressLists();

        const PreviewResult result = PreviewMailbox();
        for (const PreviewEntry& entry : result.spam)
            print(out, PreviewLine(entry));
        print(out, PreviewSummary(result));
        base::WriteLog("Preview: " + PreviewSummary(result));
        return base::kExitSuccess;
    } catch (const net::ELoginRefused& e) {
        print(err, std::string("sorrelind: the server refused the login: ") + e.what());
        base::WriteLog(std::string("Preview failed: ") + e.what());
        return base::kExitLoginRefused;
    } catch (const std::exception& e) {
        print(err, std::string("sorrelind: preview failed: ") + e.what());
        base::WriteLog(std::string("Preview failed: ") + e.what());
        return base::kExitError;
    }
}

} // namespace run
