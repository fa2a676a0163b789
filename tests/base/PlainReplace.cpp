#include "PlainReplace.h"

namespace reference {

std::string ReplaceAll(std::string text, const std::string& searched, const std::string& by)
{
    for (std::size_t at = text.find(searched); at != std::string::npos; at = text.find(searched))
        text.replace(at, searched.size(), by);
    return text;
}

} // namespace reference
