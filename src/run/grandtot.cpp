#include "run/grandtot.h"

#include "settings/inistuff.h"
#include "settings/keys.h"

namespace run {

namespace {
// numerator / denominator rounded to the nearest integer, an exact half to the even neighbour.
// denominator > 0; 64-bit arithmetic so 100 * a 32-bit count cannot overflow.
std::int64_t roundHalfEven(std::int64_t numerator, std::int64_t denominator)
{
    std::int64_t q = numerator / denominator;
    std::int64_t r = numerator % denominator;
    if (r < 0) { // floor division for negative totals from a hand-edited settings file
        q -= 1;
        r += denominator;
    }
    if (2 * r > denominator || (2 * r == denominator && q % 2 != 0))
        q += 1;
    return q;
}
} // namespace

std::string StatisticsText(std::int32_t messageTotal, std::int32_t spamTotal)
{
    std::string text = std::to_string(messageTotal) + " messages of which " + std::to_string(spamTotal) + " spam(s)";
    if (messageTotal > 0)
        text += " (" + std::to_string(roundHalfEven(100 * static_cast<std::int64_t>(spamTotal), messageTotal)) + "%)";
    return text;
}

std::string StatisticsText()
{
    const auto& record = settings::Settings();
    return StatisticsText(record.messageTotal, record.spamTotal);
}

void SaveStatistics()
{
    const auto& record = settings::Settings();
    auto profile = settings::SettingsProfile();
    profile.WriteInteger(settings::kDefaultSection, settings::kMessageTotal, record.messageTotal);
    profile.WriteInteger(settings::kDefaultSection, settings::kSpamTotal, record.spamTotal);
}

} // namespace run
