#pragma once
// When a clearing run is due. The schedule is "Daily at" a time of day (optionally at weekends
// too), "Every" so many hours and minutes, or "On demand only". The memory of past runs lives in
// the settings file (LastScheduledClear, LastEveryClear), so a schedule survives restarts.
//
// Dates in the settings file have one fixed numeric form whatever the locale: day/month/
// four-digit year, and for date-times a blank and a 24-hour time ("25/12/2026 07:30:00").
// "1/1/1900" is the first of January 1900.

#include "platform/Error.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <string>

namespace app {

// A settings value that does not convert to a date, a time or a time span. The tick that meets
// it reports it and skips the rest of that tick; the next tick tries again.
class ConversionError : public platform::Error {
public:
    using platform::Error::Error;
};

// Text forms of the settings file. The parsers throw ConversionError.
std::string FormatSettingsDate(const QDate& date);
std::string FormatSettingsDateTime(const QDateTime& moment);
QDate ParseSettingsDate(const std::string& text);
// A date alone reads as its midnight.
QDateTime ParseSettingsDateTime(const std::string& text);
// "h:mm" or "h:mm:ss", 24-hour.
QTime ParseTimeOfDay(const std::string& text);
// "h:mm" hours and minutes as seconds; hours may exceed 23.
qint64 ParseFrequencySeconds(const std::string& text);

// "Daily at": due when the time of day is strictly later than `timeText` and today is later
// than LastScheduledClear; never on Saturday or Sunday unless `weekends`. When due, writes
// today's date to LastScheduledClear at once (MarkDailyDone).
bool IsDailyDue(const QDateTime& now, const std::string& timeText, bool weekends);
// "Every": due when now is at or after LastEveryClear plus the frequency span.
bool IsEveryDue(const QDateTime& now, const std::string& frequencyText);

// Writes today's date to LastScheduledClear.
void MarkDailyDone(const QDate& today);
// Writes the moment to LastEveryClear: the start of every run, of any kind.
void MarkRunStarted(const QDateTime& moment);

} // namespace app
