#include "platform/Error.h"

#include <string_view>

namespace platform {

std::string RaisedAt(const std::exception& e)
{
    const auto* own = dynamic_cast<const Error*>(&e);
    if (!own)
        return {};
    std::string_view file = own->File();
    // The path below src/ is enough to find it.
    if (const std::size_t src = file.rfind("/src/"); src != std::string_view::npos)
        file.remove_prefix(src + 5);
    return std::string(file) + ":" + std::to_string(own->Line());
}

} // namespace platform
