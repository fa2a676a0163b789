#include "settings/ScheduleFields.h"

#include "base/ParseField.h"

#include <string>

namespace settings {

int ScheduleFieldSeconds(std::string_view field)
{
    const std::string_view text = base::TrimText(field);
    const std::size_t colon = text.find(':');
    const std::string_view hours = colon == std::string_view::npos ? text : text.substr(0, colon);
    const std::string_view minutes = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
    if (hours.empty() || hours.size() > 2 || minutes.size() != 2 || !base::IsAllDigits(hours) ||
        !base::IsAllDigits(minutes))
        throw ScheduleFieldError("'" + std::string(field) + ":00' is not a valid time");
    const int h = std::stoi(std::string(hours));
    const int m = std::stoi(std::string(minutes));
    if (h > 23 || m > 59)
        throw ScheduleFieldError("'" + std::string(field) + ":00' is not a valid time");
    return h * 3600 + m * 60;
}

bool EveryFieldLongEnough(std::string_view field) { return ScheduleFieldSeconds(field) >= 30; }

} // namespace settings
