#include "base/deblog.h"

#include "base/readastr.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

namespace base {

int Checkpoint = 0;

std::string DebugLogPath() { return platform::ProgramDirectory() + kDebugLogName; }

namespace {
// The locale's long time format without its time-zone part: people read the log in local time.
QString longTimeFormat(const QLocale& locale)
{
    QString fmt = locale.timeFormat(QLocale::LongFormat);
    fmt.remove(QLatin1Char('t'));
    return fmt.trimmed();
}

std::string dateTimeText(const QLocale& locale, const QString& timeFormat, const QDate& date, const QTime& time)
{
    QString s = locale.toString(date, QLocale::ShortFormat);
    s += QLatin1Char(' ');
    s += locale.toString(time, timeFormat);
    return s.toLocal8Bit().toStdString();
}

// What a DebugLogSession holds.
struct OpenLog {
    int sessions = 0;
    std::string path;           // the log the file was opened for
    std::FILE* file = nullptr;  // null when it could not be opened
    QLocale locale;
    QString timeFormat;
    bool perSecond = true;      // the time format shows no fraction of a second
    std::time_t textSecond = -1;
    std::string text;           // the date and time text of textSecond
};

OpenLog& openLog()
{
    static OpenLog log;
    return log;
}

// The date and time text from the zone and formats read when the session began. The text
// changes once a second at most, so it is made once a second.
std::string sessionDateTimeText(OpenLog& log)
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (log.perSecond && now.tv_sec == log.textSecond)
        return log.text;
    std::tm local {};
    localtime_r(&now.tv_sec, &local); // the zone tzset read at the start of the session
    const QDate date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    const QTime time(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), int(now.tv_nsec / 1000000));
    log.text = dateTimeText(log.locale, log.timeFormat, date, time);
    log.textSecond = now.tv_sec;
    return log.text;
}

bool sessionOpenFor(const OpenLog& log, const std::string& path) { return log.file && log.path == path; }

} // namespace

std::string LocalDateTimeText()
{
    OpenLog& log = openLog();
    if (log.sessions > 0)
        return sessionDateTimeText(log);
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    return dateTimeText(locale, longTimeFormat(locale), now.date(), now.time());
}

std::string LogTimestamp() { return LocalDateTimeText() + ": "; }

void WriteLog(std::string_view text)
{
    Checkpoint = 200;
    std::string entry = LogTimestamp();
    entry.append(text);
    entry += "\r\n";
    Checkpoint = 201;
    const std::string path = DebugLogPath();
    OpenLog& log = openLog();
    if (sessionOpenFor(log, path)) {
        Checkpoint = 202;
        std::fwrite(entry.data(), 1, entry.size(), log.file);
        Checkpoint = 203;
        std::fflush(log.file);
        Checkpoint = 299;
        return;
    }
    // Spam messages are logged whole: the log is the owner's alone.
    std::FILE* f = OpenPrivateFile(path, WriteMode::Append);
    if (f) {
        Checkpoint = 202;
        std::fwrite(entry.data(), 1, entry.size(), f);
        Checkpoint = 203;
        std::fclose(f);
    }
    Checkpoint = 299;
}

DebugLogSession::DebugLogSession()
{
    OpenLog& log = openLog();
    if (log.sessions++ > 0)
        return;
    log.path = DebugLogPath();
    log.file = OpenPrivateFile(log.path, WriteMode::Append);
    ::tzset(); // the local time zone, once for the session
    log.locale = QLocale::system();
    log.timeFormat = longTimeFormat(log.locale);
    log.perSecond = !log.timeFormat.contains(QLatin1Char('z'));
    log.textSecond = -1;
}

DebugLogSession::~DebugLogSession()
{
    OpenLog& log = openLog();
    if (--log.sessions > 0)
        return;
    if (log.file)
        std::fclose(log.file);
    log.file = nullptr;
    log.path.clear();
}

} // namespace base
