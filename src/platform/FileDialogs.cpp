#include "platform/FileDialogs.h"

#include <utility>

namespace platform {

namespace {
std::unique_ptr<FileDialogs>& installed()
{
    static std::unique_ptr<FileDialogs> backend;
    return backend;
}
} // namespace

std::optional<SaveChoice> ScriptedFileDialogs::saveFile(const SaveRequest& request)
{
    requests.push_back(request);
    if (answers.empty())
        return std::nullopt;
    std::optional<SaveChoice> answer = answers.front();
    answers.pop_front();
    return answer;
}

FileDialogs& fileDialogs()
{
    auto& backend = installed();
    if (!backend)
        backend = std::make_unique<ScriptedFileDialogs>();
    return *backend;
}

std::unique_ptr<FileDialogs> setFileDialogs(std::unique_ptr<FileDialogs> backend)
{
    return std::exchange(installed(), std::move(backend));
}

std::string FilterExtension(const FileFilter& filter)
{
    if (filter.patterns.empty())
        return {};
    const std::string& pattern = filter.patterns.front();
    const std::size_t dot = pattern.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string ext = pattern.substr(dot + 1);
    return ext.find_first_of("*?") == std::string::npos ? ext : std::string();
}

} // namespace platform
