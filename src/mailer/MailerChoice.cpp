#include "mailer/MailerChoice.h"

#include "base/error.h"
#include "base/readastr.h"
#include "mailer/MailerSection.h"
#include "mailer/selmailr.h"
#include "platform/Dialogs.h"
#include "settings/inistuff.h"
#include "settings/keys.h"

#include <algorithm>

namespace mailer {

using platform::Button;

std::vector<std::string> ShortcutGroups()
{
    return {settings::kStartMenuGroup, settings::kDesktopGroup, settings::kCommonStartMenuGroup,
            settings::kCommonDesktopGroup};
}

TMailerChoice::TMailerChoice()
{
    search = [](const std::string& pattern) {
        SearchHooks hooks;
        hooks.searchNetworkDrive = [&pattern](const Drive& drive) {
            return platform::ShowBox(platform::BoxKind::Confirm, NetworkDriveQuestion(drive, pattern),
                                     Button::Yes | Button::No) == Button::Yes;
        };
        return SearchDrives(pattern, MountedDrives(), hooks);
    };
}

void TMailerChoice::Show()
{
    names_.clear();
    try {
        names_ = ListMailers();
    } catch (const base::FileError& e) {
        base::ReportError("TfrmSelectMailer.FormShow", e.what());
    }
    std::stable_sort(names_.begin(), names_.end());
    selectedName_ = names_.empty() ? -1 : 0;
    group_ = 0;
    const std::string& choice = settings::Settings().mailerChoice;
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == choice)
            selectedName_ = static_cast<int>(i);
    SelectName(selectedName_);
}

void TMailerChoice::SelectName(int index)
{
    selectedName_ = index >= 0 && index < static_cast<int>(names_.size()) ? index : -1;
    if (selectedName_ >= 0)
        settings::Settings().mailerChoice = names_[static_cast<std::size_t>(selectedName_)];
    paths_ = {settings::MailerPath(settings::Settings().mailerChoice)};
    selectedPath_ = 0;
    if (!LocateEnabled())
        settings::Settings().collectAfterwards = false;
}

std::string TMailerChoice::Name() const
{
    return selectedName_ >= 0 ? names_[static_cast<std::size_t>(selectedName_)] : std::string();
}

std::string TMailerChoice::Path() const
{
    return selectedPath_ >= 0 && selectedPath_ < static_cast<int>(paths_.size())
               ? paths_[static_cast<std::size_t>(selectedPath_)]
               : std::string();
}

bool TMailerChoice::LocateEnabled() const { return selectedName_ >= 0 && CanLocate(Name()); }

bool TMailerChoice::PathValid() const { return MailerPathValid(Path()); }

void TMailerChoice::addSorted(const std::string& path)
{
    paths_.insert(std::upper_bound(paths_.begin(), paths_.end(), path), path);
}

void TMailerChoice::Locate()
{
    if (selectedName_ < 0)
        return;
    settings::Settings().mailerChoice = Name();
    paths_.clear();
    selectedPath_ = -1;
    const std::string exeName = MailerValue(Name(), kKeyEXEName, "");
    switch (method_) {
    case LocationMethod::Simple:
    case LocationMethod::Extended: {
        const bool simple = method_ == LocationMethod::Simple;
        const SearchResult found = search(simple ? exeName : ExtendedSearchPattern(exeName));
        for (const std::string& p : found.paths)
            addSorted(p);
        if (paths_.empty() && !found.cancelled) {
            const std::string question = simple ? "Nothing found. Try the Extended Search?"
                                                : "Nothing found. Try the Manaul Search?";
            if (platform::ShowBox(platform::BoxKind::Confirm, question, Button::Yes | Button::No | Button::Help,
                                  kLocateHelpContext) == Button::Yes) {
                method_ = simple ? LocationMethod::Extended : LocationMethod::ManualBrowse;
                Locate();
                return;
            }
        }
        break;
    }
    case LocationMethod::ManualBrowse: {
        const std::vector<std::string> groups = ShortcutGroups();
        const std::string folder = settings::ShortcutFolder(groups[static_cast<std::size_t>(std::clamp(group_, 0, 3))]);
        if (browse)
            if (std::optional<std::string> chosen = browse(folder))
                addSorted(*chosen);
        break;
    }
    }
    selectedPath_ = paths_.empty() ? -1 : 0;
}

void TMailerChoice::Detail()
{
    if (selectedName_ < 0)
        return;
    settings::Settings().mailerChoice = Name();
    ShowMailerDetail(Name());
}

bool TMailerChoice::Next()
{
    if (!PathValid()) {
        const Button answer = platform::ShowBox(
            platform::BoxKind::Warning,
            "The \"Choose from alternatives\" box is either empty or points to a file that no longer exists.\r\n\n"
            "You may choose to ignore this problem but automatic collection of mail following spam clearing will "
            "not be available.\r\n\nPress Help for tips on resolving this problem prior to using Retry",
            Button::Retry | Button::Ignore | Button::Help, kMailerPathWarningHelpContext);
        if (answer == Button::Retry)
            return false;
        if (!PathValid())
            settings::Settings().collectAfterwards = false;
    }
    settings::SaveMailerPath(settings::Settings().mailerChoice, Path());
    return true;
}

} // namespace mailer
