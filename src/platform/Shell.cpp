#include "platform/Shell.h"

#include <utility>

namespace platform {

namespace {
struct ShellState {
    std::function<int(const ShellRequest&)> handler;
    std::vector<ShellRequest> recorded;
};
ShellState& state()
{
    static ShellState s;
    return s;
}
} // namespace

int OpenWithShell(const std::string& file, const std::string& parameters,
                  const std::string& directory, ShowMode show)
{
    ShellRequest request{file, parameters, directory, show};
    if (state().handler)
        return state().handler(request);
    state().recorded.push_back(std::move(request));
    return kShellOk;
}

void SetShellHandler(std::function<int(const ShellRequest&)> handler) { state().handler = std::move(handler); }

const std::vector<ShellRequest>& RecordedShellRequests() { return state().recorded; }

void ClearShellRequests() { state().recorded.clear(); }

} // namespace platform
