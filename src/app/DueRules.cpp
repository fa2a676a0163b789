#include "app/DueRules.h"

#include "base/deblog.h"
#include "settings/keys.h"

#include <QRegularExpression>

namespace app {

namespace {

ConversionError notA(const char* what, const std::string& text)
{
    return ConversionError("'" + text + "' is not a valid " + what);
}

QDate parseDatePart(const QString& text, const std::string& original)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    const auto m = form.match(text);
    if (!m.hasMatch())
        throw notA("date", original);
    QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!date.isValid())
        throw notA("date", original);
    return date;
}

QTime parseTimePart(const QString& text, const std::string& original)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    const auto m = form.match(text);
    if (!m.hasMatch())
        throw notA("time", original);
    QTime time(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
    if (!time.isValid())
        throw notA("time", original);
    return time;
}

std::string readSetting(const char* key)
{
    return settings::SettingsProfile().ReadString(settings::kDefaultSection, key, settings::kLastClearDefault);
}

} // namespace

std::string FormatSettingsDate(const QDate& date)
{
    return date.toString(QStringLiteral("d/M/yyyy")).toStdString();
}

std::string FormatSettingsDateTime(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("d/M/yyyy HH:mm:ss")).toStdString();
}

QDate ParseSettingsDate(const std::string& text)
{
    return parseDatePart(QString::fromLatin1(text).trimmed(), text);
}

QDateTime ParseSettingsDateTime(const std::string& text)
{
    const QString trimmed = QString::fromLatin1(text).trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return QDateTime(parseDatePart(trimmed, text), QTime(0, 0));
    return QDateTime(parseDatePart(trimmed.left(blank), text), parseTimePart(trimmed.mid(blank + 1).trimmed(), text));
}

QTime ParseTimeOfDay(const std::string& text)
{
    return parseTimePart(QString::fromLatin1(text).trimmed(), text);
}

qint64 ParseFrequencySeconds(const std::string& text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,4}):(\\d{2})$"));
    const auto m = form.match(QString::fromLatin1(text).trimmed());
    if (!m.hasMatch() || m.captured(2).toInt() > 59)
        throw notA("time", text + ":00");
    return m.captured(1).toLongLong() * 3600 + m.captured(2).toLongLong() * 60;
}

bool IsDailyDue(const QDateTime& now, const std::string& timeText, bool weekends)
{
    const QTime at = ParseTimeOfDay(timeText);
    const QDate last = ParseSettingsDate(readSetting(settings::kLastScheduledClear));
    bool due = now.time() > at && now.date() > last;
    const int weekday = now.date().dayOfWeek();
    if (!weekends && (weekday == Qt::Saturday || weekday == Qt::Sunday))
        due = false;
    if (due)
        MarkDailyDone(now.date());
    return due;
}

bool IsEveryDue(const QDateTime& now, const std::string& frequencyText)
{
    const QDateTime last = ParseSettingsDateTime(readSetting(settings::kLastEveryClear));
    const qint64 span = ParseFrequencySeconds(frequencyText);
    return now >= last.addSecs(span);
}

void MarkDailyDone(const QDate& today)
{
    base::Checkpoint = 2040;
    settings::SettingsProfile().WriteString(settings::kDefaultSection, settings::kLastScheduledClear,
                                            FormatSettingsDate(today));
    base::Checkpoint = 2049;
}

void MarkRunStarted(const QDateTime& moment)
{
    settings::SettingsProfile().WriteString(settings::kDefaultSection, settings::kLastEveryClear,
                                            FormatSettingsDateTime(moment));
}

} // namespace app
