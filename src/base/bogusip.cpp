#include "base/bogusip.h"

#include "base/ParseField.h"

#include <string>

namespace base {

bool HasBadDottedNumber(std::string_view text)
{
    bool inside = false;
    std::string number;
    for (char c : text) {
        if (!inside) {
            inside = c == '[';
            continue;
        }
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
