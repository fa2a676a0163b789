#pragma once
// The desktop's default action on a file: start a program, or open a document with the program
// the desktop associates with it. Callers go through OpenWithShell; the windowed program
// installs the real backend at start, and until then (and in tests) requests are recorded.

#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class ShowMode { Normal, Minimized, Maximized, Hidden };

struct ShellRequest {
    std::string file;
    std::string parameters; // split at blanks (quotes group) for a program; unused for documents
    std::string directory;  // working directory of a started program; "" for the current one
    ShowMode show = ShowMode::Normal;
};

// Result numbers: above 32 is success; the failures keep the desktop shell's classic numbers.
inline constexpr int kShellOk = 42;
inline constexpr int kShellFileNotFound = 2;
inline constexpr int kShellPathNotFound = 3;
inline constexpr int kShellNoAssociation = 31;

// Carries out the default action; returns a result number (greater than 32 means success).
// The texts are passed whole, whatever their length.
int OpenWithShell(const std::string& file, const std::string& parameters,
                  const std::string& directory, ShowMode show);

// Installs the backend; an empty function restores the recorder, which answers kShellOk.
void SetShellHandler(std::function<int(const ShellRequest&)> handler);
// Requests seen by the recorder, oldest first; cleared by ClearShellRequests.
const std::vector<ShellRequest>& RecordedShellRequests();
void ClearShellRequests();

// The real backend: a program file (executable, or found on PATH) is started detached with the
// parameters in the directory; any other existing file, or a URL, is opened with the desktop's
// associated program.
int DesktopShellAction(const ShellRequest& request);

} // namespace platform
