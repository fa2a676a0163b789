#include "app/verslab.h"

#include "sorrelind_version.h"

#include <string_view>

namespace app {

namespace {

struct ResourceEntry {
    VersionResource resource;
    const char* key;
    const char* prefix;
    const char* value;
};

// The program's version information. Comments is empty, as in a program that has none.
constexpr ResourceEntry kResources[] = {
    {VersionResource::vrCompanyName, "CompanyName", "Company Name:", "The Sorrelind developers"},
    {VersionResource::vrFileDescription, "FileDescription", "File Description:", "Sorrelind spam filter"},
    {VersionResource::vrFileVersion, "FileVersion", "File Version:", SORRELIND_VERSION_TEXT},
    {VersionResource::vrInternalName, "InternalName", "Internal Name:", "sorrelind"},
    {VersionResource::vrLegalCopyright, "LegalCopyright", "Legal Copyright:", "Copyright the Sorrelind developers"},
    {VersionResource::vrOriginalFilename, "OriginalFilename", "Original Filename:", "sorrelind"},
    {VersionResource::vrProductName, "ProductName", "Product Name:", "Sorrelind"},
    {VersionResource::vrProductVersion, "ProductVersion", "Product Version:", SORRELIND_VERSION_TEXT},
    {VersionResource::vrComments, "Comments", "Comments:", ""},
};

} // namespace

std::string VersionInfoValue(const std::string& langCharset, const std::string& key)
{
    if (langCharset != kVersionLangCharset)
        return "Error retrieving version info";
    for (const auto& e : kResources) {
        if (key == e.key) {
            const std::string_view value = e.value;
            return value.size() < 2 ? "No Version Info" : std::string(value);
        }
    }
    return "Error retrieving version info";
}

TVersionLabel::TVersionLabel(QWidget* parent) : QLabel(parent)
{
    setVersionResource(VersionResource::vrFileVersion);
}

void TVersionLabel::setVersionResource(VersionResource resource)
{
    resource_ = resource;
    for (const auto& e : kResources) {
        if (e.resource == resource) {
            VersionResourceKey = e.key;
            InfoPrefix = e.prefix;
        }
    }
    refresh();
}

std::string TVersionLabel::GetInfo() const
{
    const std::string value = VersionInfoValue(LangCharset, VersionResourceKey);
    return ShowInfoPrefix ? InfoPrefix + " " + value : value;
}

void TVersionLabel::refresh() { setText(QString::fromLocal8Bit(GetInfo())); }

} // namespace app
