#include "base/bogusip.h"

#include "base/ParseField.h"

#include <string>

namespace base {

bool HasBadDottedNumber(std::string_view text)
{
    bool inside = false;
    std::string number;
    for (std::size_t i = 0; i < text.size();) {
        if (!inside) {
            i = text.find('[', i);
            if (i == std::string_view::npos)
                break;
            inside = true;
            ++i;
            continue;
        }
        const char c = text[i++];
        if (c == '.' || c == ']') {
            if (StrToIntSafe(number) > 255)
                return true;
            number.clear();
        } else {
            number += c;
        }
        inside = c == '.' || (c >= '0' && c <= '9');
    }
    return false;
}

} // namespace base
