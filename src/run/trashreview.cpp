#include "run/trashreview.h"

#include "base/deblog.h"
#include "base/error.h"
#include "base/FileNames.h"
#include "base/hexstuf.h"
#include "base/Md5unit.h"
#include "base/ParseField.h"
#include "base/readastr.h"
#include "detect/AddressLists.h"
#include "platform/Dialogs.h"
#include "platform/FileDialogs.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "settings/inistuff.h"
#include "settings/keys.h"

#include <algorithm>
#include <filesystem>

namespace run {

namespace {

// How much of a record names its export file, and how many hex digits the name keeps.
constexpr std::size_t kExportNameSource = 256;
constexpr std::size_t kExportNameDigits = 8;
constexpr const char* kSaveTitle = "Save Message As";
constexpr const char* kSaveDefaultExtension = "TXT";
constexpr const char* kMailMessageExtension = "eml";

// The status letter that ends the record's separator line.
char statusOf(std::string_view recordText)
{
    const std::size_t cr = recordText.find('\r');
    const std::string_view line = recordText.substr(0, cr);
    return line.empty() ? '\0' : line.back();
}

void makeExportFolder()
{
    std::error_code ec;
    std::filesystem::create_directories(ExportFolder(), ec);
    // A folder that cannot be made shows as the write failure of the file put into it.
}

bool hasExtension(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
}

bool endsWithMailExtension(const std::string& path)
{
    const std::string ext = std::string(".") + kMailMessageExtension;
    return path.size() > ext.size() && base::LowerCase(path.substr(path.size() - ext.size())) == ext;
}

// The address texts of ExtractAddresses, one by one. A separator other than a blank stays in
// front of the address it precedes ("a@x ,b@y"), so it is taken off here.
std::vector<std::string> splitAddresses(const std::string& addresses)
{
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < addresses.size()) {
        std::size_t end = addresses.find(' ', pos);
        if (end == std::string::npos)
            end = addresses.size();
        std::string_view token(addresses.data() + pos, end - pos);
        while (!token.empty() && (token.front() == ',' || token.front() == ';' || token.front() == ':'))
            token.remove_prefix(1);
        if (!token.empty())
            out.emplace_back(token);
        pos = end + 1;
    }
    return out;
}

} // namespace

std::string NoSpamStoredText()
{
    return "No spam is stored. This may be because you havn't received any. Another reason could be a damaged " +
           platform::ProgramDirectory() + base::kTrashFileName + " file.";
}

std::string RetainRangeText(std::string_view fieldCaption)
{
    return "The valid range for " + std::string(fieldCaption) + " is " + std::to_string(kMinRetained) + " to " +
           std::to_string(kMaxRetained);
}

std::string AlwaysAcceptQuestion(std::string_view address)
{
    return "Add " + std::string(address) +
           " to the \"Always Accept\" list? CAUTION: Do NOT add your own address as this will allow through a lot "
           "of spam addressed TO you.";
}

std::optional<int> RetainedCount(std::string_view text)
{
    const int count = base::StrToIntSafe(base::TrimText(text));
    if (count < kMinRetained || count > kMaxRetained)
        return std::nullopt;
    return count;
}

std::string ExportFolder() { return platform::ProgramDirectory() + base::kExportFolderName + "/"; }

std::string ExportFileName(std::string_view recordText)
{
    const std::string digest = base::HexEncode(base::Md5Digest(recordText.substr(0, kExportNameSource)));
    return ExportFolder() + digest.substr(0, kExportNameDigits) + "." + kSaveDefaultExtension;
}

std::string RecordBody(std::string_view recordText)
{
    const std::size_t blank = recordText.find("\r\n\r\n");
    return std::string(blank == std::string_view::npos ? recordText : recordText.substr(blank + 4));
}

std::string RecordMessage(std::string_view recordText)
{
    const std::size_t lineEnd = recordText.find("\r\n");
    return lineEnd == std::string_view::npos ? std::string() : std::string(recordText.substr(lineEnd + 2));
}

std::vector<std::string> AlwaysAcceptCandidates(std::string_view recordText)
{
    std::vector<std::string> candidates;
    for (const char* field : {"From: ", "Reply-To: ", "To: "}) {
        for (std::string& address : splitAddresses(base::ExtractAddresses(base::GetHeaderFieldLower(field, recordText)))) {
            if (detect::IsOwnAddress(address))
                continue;
            if (std::find(candidates.begin(), candidates.end(), address) == candidates.end())
                candidates.push_back(std::move(address));
        }
    }
    return candidates;
}

std::string SavePath(const std::string& chosen, SaveFilter filter)
{
    if (chosen.empty() || chosen.back() == '/' || hasExtension(chosen))
        return chosen;
    return chosen + "." + (filter == SaveFilter::MailMessage ? kMailMessageExtension : kSaveDefaultExtension);
}

void TrashReview::Open()
{
    store_ = TrashStore{};
    const platform::ProfileFile ini = settings::SettingsProfile();
    showHeadersDefault_ =
        ini.ReadBool(settings::kDefaultSection, settings::kShowHeadersisDefault, settings::kShowHeadersisDefaultDefault);
    showHeaders_ = showHeadersDefault_;
    store_.LoadTrash();
}

void TrashReview::ToggleShowHeadersDefault()
{
    showHeadersDefault_ = !showHeadersDefault_;
    try {
        settings::SettingsProfile().WriteBool(settings::kDefaultSection, settings::kShowHeadersisDefault,
                                              showHeadersDefault_);
    } catch (const platform::ProfileWriteError& e) {
        base::ReportError("perform/ShowHeadersisDefault", e.what());
    }
}

std::string TrashReview::markAndTake(int k)
{
    store_.MarkViewed(k);
    return store_.RecordText(k);
}

TrashReview::Shown TrashReview::Show(int k, bool selectionChanged)
{
    if (selectionChanged)
        showHeaders_ = showHeadersDefault_;
    Shown shown;
    const bool unviewed = statusOf(store_.RecordText(k)) == '?';
    const std::string record = markAndTake(k);
    shown.becameViewed = unviewed && statusOf(record) == 'V';
    shown.paneText = showHeaders_ ? record : RecordBody(record);
    return shown;
}

void TrashReview::OpenInTextEditor(int k)
{
    const std::string record = markAndTake(k);
    const std::string path = ExportFileName(record);
    makeExportFolder();
    base::WriteFileString(path, record);
    const int result = platform::OpenWithShell(path, "", ExportFolder(), platform::ShowMode::Normal);
    if (result <= 32) {
        base::WriteLog("Open in text editor: the desktop could not open " + path + " (" + std::to_string(result) + ")");
        platform::ShowBox(platform::BoxKind::Warning,
                          "The message has been saved as " + path + ", but no program could be started to open it.");
    }
}

void TrashReview::SaveMessageAs(int k)
{
    const std::string record = markAndTake(k);
    makeExportFolder();
    platform::SaveRequest request;
    request.title = kSaveTitle;
    request.proposedPath = ExportFileName(record);
    request.defaultExtension = kSaveDefaultExtension;
    request.filters = {{"Text Files", {"*.TXT"}}, {"All Files", {"*.*"}}, {"Mail message", {"*.eml"}}};
    request.confirmOverwrite = true;
    const std::optional<platform::SaveChoice> choice = platform::fileDialogs().saveFile(request);
    if (!choice)
        return;
    const auto filter = static_cast<SaveFilter>(std::clamp(choice->filterIndex, 0, 2));
    const std::string path = SavePath(choice->path, filter);
    const bool asMessage = filter == SaveFilter::MailMessage || endsWithMailExtension(path);
    base::WriteFileString(path, asMessage ? RecordMessage(record) : record);
}

void TrashReview::AddToAlwaysAccept(int k)
{
    for (const std::string& address : AlwaysAcceptCandidates(markAndTake(k))) {
        const platform::Button answer = platform::ShowBox(platform::BoxKind::Confirm, AlwaysAcceptQuestion(address),
                                                          platform::Button::Yes | platform::Button::No);
        if (answer == platform::Button::Yes)
            detect::AddAlwaysAccept(address);
    }
}

bool TrashReview::AcceptRetainedCount(const std::string& fieldText, std::string_view fieldCaption)
{
    if (!RetainedCount(fieldText)) {
        platform::ShowBox(platform::BoxKind::Error, RetainRangeText(fieldCaption), platform::Button::Retry);
        return false;
    }
    settings::Settings().retains = fieldText;
    try {
        settings::SettingsProfile().WriteString(settings::kDefaultSection, settings::kRetains, fieldText);
    } catch (const platform::ProfileWriteError& e) {
        base::ReportError("perform/Retains", e.what());
    }
    return true;
}

bool TrashReview::CloseStep(const std::string& fieldText, std::string_view fieldCaption,
                            const std::function<void()>& hide)
{
    base::WriteLog("90");
    if (!AcceptRetainedCount(fieldText, fieldCaption)) {
        base::WriteLog("92");
        return false;
    }
    base::WriteLog("91");
    const int retained = *RetainedCount(fieldText);
    if (retained < store_.recordCount())
        store_.DropEarliest(store_.recordCount() - retained);
    store_.SaveTrash();
    if (hide)
        hide();
    base::WriteLog("92");
    return true;
}

void TrashReview::Keep() { store_.SaveTrash(); }

} // namespace run
