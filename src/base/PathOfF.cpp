#include "base/PathOfF.h"

namespace base {

std::string FileExtension(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

std::string FileDirectory(std::string_view path)
{
    const std::size_t sep = path.find_last_of("/\\");
    return std::string(sep == std::string_view::npos ? path : path.substr(0, sep + 1));
}

} // namespace base
