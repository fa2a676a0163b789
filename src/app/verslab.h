#pragma once
// TVersionLabel: a label that shows one value of the program's version information, which is
// compiled in from the build's project version.

#include <QLabel>
#include <string>

namespace app {

enum class VersionResource {
    vrCompanyName,
    vrFileDescription,
    vrFileVersion,
    vrInternalName,
    vrLegalCopyright,
    vrOriginalFilename,
    vrProductName,
    vrProductVersion,
    vrComments,
};

// The string table the version information is kept in.
inline constexpr const char* kVersionLangCharset = "080904E4";

// The value of `key` in the version information's string table `langCharset`:
// "Error retrieving version info" when there is no such table or key, "No Version Info" when
// the value is shorter than 2 characters.
std::string VersionInfoValue(const std::string& langCharset, const std::string& key);

class TVersionLabel : public QLabel {
    Q_OBJECT
public:
    explicit TVersionLabel(QWidget* parent = nullptr);

    // Also sets VersionResourceKey and InfoPrefix to the resource's own key and prefix
    // ("FileVersion", "File Version:" ...).
    void setVersionResource(VersionResource resource);
    VersionResource versionResource() const { return resource_; }

    std::string VersionResourceKey;
    std::string InfoPrefix;
    bool ShowInfoPrefix = true;
    std::string LangCharset = kVersionLangCharset;

    // The value, with the prefix and a blank in front when ShowInfoPrefix is on.
    std::string GetInfo() const;
    // Shows GetInfo(); call after changing the properties.
    void refresh();

private:
    VersionResource resource_ = VersionResource::vrFileVersion;
};

} // namespace app
