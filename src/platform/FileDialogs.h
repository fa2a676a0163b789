#pragma once
// The common save-file dialog. Every file the user names for saving is asked through the
// process-wide FileDialogs service, so the same code runs with a real dialog, without a display
// (where nobody can pick a file and the dialog counts as cancelled) and under a test script.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct FileFilter {
    std::string name;                  // "Text Files"
    std::vector<std::string> patterns; // {"*.TXT"}; matched without regard to case
};

struct SaveRequest {
    std::string title;
    std::string proposedPath;     // full path of the file proposed; its folder is opened
    std::string defaultExtension; // without the dot; added to a name typed without extension
    std::vector<FileFilter> filters;
    bool confirmOverwrite = true; // ask before replacing an existing file
};

struct SaveChoice {
    std::string path;    // the file the user confirmed
    int filterIndex = 0; // 0-based index into SaveRequest::filters of the filter chosen
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Shows the dialog modally; nullopt when the user cancelled.
    virtual std::optional<SaveChoice> saveFile(const SaveRequest& request) = 0;
};

// Records every request and answers from a queue; an empty queue (or nullopt) cancels.
class ScriptedFileDialogs final : public FileDialogs {
public:
    std::optional<SaveChoice> saveFile(const SaveRequest& request) override;
    std::vector<SaveRequest> requests;
    std::deque<std::optional<SaveChoice>> answers;
};

// The process-wide service. Until a backend is installed a ScriptedFileDialogs with an empty
// queue answers: every save is cancelled.
FileDialogs& fileDialogs();
// Installs a backend and returns the previous one (may be null).
std::unique_ptr<FileDialogs> setFileDialogs(std::unique_ptr<FileDialogs> backend);

// The extension of the first pattern of a filter ("TXT" for "*.TXT"); "" for "*.*" or none.
std::string FilterExtension(const FileFilter& filter);

} // namespace platform
