#pragma once
// The time fields of the wizard's schedule page: "Daily at" and "Every" take hours and minutes,
// one or two digits for the hour, two for the minute, a colon between. Leaving the page converts
// them as times of day (":00" appended), so an hour of 24 or more does not convert.

#include <stdexcept>
#include <string_view>

namespace settings {

// A field that does not convert; the message names the text as converted.
class ScheduleFieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Seconds since midnight of the field + ":00". Throws ScheduleFieldError.
int ScheduleFieldSeconds(std::string_view field);

// The "Every" field must give at least 30 seconds, so one minute (00:01) or more.
// Throws ScheduleFieldError when it does not convert.
bool EveryFieldLongEnough(std::string_view field);

inline constexpr const char* kEveryTooShortText = "The \"Every\" field must be set to 1 minute (00:01) or more";

} // namespace settings
