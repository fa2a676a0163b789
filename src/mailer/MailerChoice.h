#pragma once
// The e-mail program page without its widgets: the known programs, the chosen one, the location
// method and the candidate paths of its program file, and what "&Locate", "&Detail" and
// "&Next >>" do with them. The page (wizard/selmailr) shows this state and forwards the clicks.

#include "mailer/filefind.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mailer {

enum class LocationMethod { Simple, Extended, ManualBrowse };

// The groups of the manual browse, in list order (keys of the settings section Shortcuts).
std::vector<std::string> ShortcutGroups();

// Help topics of the page.
inline constexpr int kSelectMailerHelpContext = 3;
inline constexpr int kMailerNameHelpContext = 11;
inline constexpr int kDetailHelpContext = 36;
inline constexpr int kLocateHelpContext = 18;
inline constexpr int kMailerPathsHelpContext = 40;
inline constexpr int kMailerPathWarningHelpContext = 9907;

class TMailerChoice {
public:
    // Runs a search of all drives for a pattern. The page installs one that shows the wait state;
    // the default searches the mounted drives and asks before a network drive.
    std::function<SearchResult(const std::string& pattern)> search;
    // The manual browse: an open-file dialog in the folder; the chosen file, or none.
    std::function<std::optional<std::string>(const std::string& folder)> browse;

    TMailerChoice();

    // Showing the page: the names of MAILER.DAT (sorted; an unreadable file is reported and
    // offers none), the first name and the first group selected, then the settings' mailer
    // choice when it is one of the names; then the name-change handling.
    void Show();
    // A name chosen: it becomes the mailer choice, and the paths list holds the program's
    // stored EXEPath as its one (possibly empty) entry.
    void SelectName(int index);
    void SelectMethod(LocationMethod m) { method_ = m; }
    void SelectGroup(int index) { group_ = index; }
    void SelectPath(int index) { selectedPath_ = index; }

    const std::vector<std::string>& Names() const { return names_; }
    int SelectedName() const { return selectedName_; }
    std::string Name() const;
    const std::vector<std::string>& Paths() const { return paths_; }
    int SelectedPath() const { return selectedPath_; }
    std::string Path() const;
    LocationMethod Method() const { return method_; }
    int Group() const { return group_; }

    // The enabling rules.
    bool LocateEnabled() const;
    bool NextEnabled() const { return selectedName_ >= 0; }
    bool DetailEnabled() const { return selectedName_ >= 0; }
    bool GroupEnabled() const { return method_ == LocationMethod::ManualBrowse; }
    // The collect option of the schedule page is possible only for a program that can be located.
    bool PathValid() const;

    // "&Locate" with the current method; a search that finds nothing offers the next method.
    void Locate();
    // "&Detail".
    void Detail();
    // "&Next >>": true when the page may be left. Warns (Retry/Ignore/Help) when no valid path is
    // chosen: Retry stays; Ignore goes on with the collect option switched off. Stores EXEPath.
    bool Next();

private:
    void addSorted(const std::string& path);
    std::vector<std::string> names_;
    int selectedName_ = -1;
    std::vector<std::string> paths_;
    int selectedPath_ = -1;
    LocationMethod method_ = LocationMethod::Simple;
    int group_ = 0;
};

} // namespace mailer
