#pragma once
// The running totals over all clearing runs: messages inspected and messages judged spam.

#include <cstdint>
#include <string>

namespace run {

// "<messages> messages of which <spams> spam(s)", followed by " (<P>%)" when messages is above
// 0, P being 100 * spams / messages rounded to the nearest whole number, halves to even.
std::string StatisticsText(std::int32_t messageTotal, std::int32_t spamTotal);
// The same for the totals of the settings record.
std::string StatisticsText();

// Writes MessageTotal then SpamTotal of the settings record to the settings file.
// Throws platform::ProfileWriteError when the file refuses the write.
void SaveStatistics();

} // namespace run
