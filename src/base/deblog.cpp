#include "base/deblog.h"

#include "base/readastr.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QLocale>
#include <cstdio>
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
} // namespace

std::string LocalDateTimeText()
{
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    QString s = locale.toString(now.date(), QLocale::ShortFormat);
    s += QLatin1Char(' ');
    s += locale.toString(now.time(), longTimeFormat(locale));
    return s.toLocal8Bit().toStdString();
}

std::string LogTimestamp() { return LocalDateTimeText() + ": "; }

void WriteLog(std::string_view text)
{
    Checkpoint = 200;
    std::string entry = LogTimestamp();
    entry.append(text);
    entry += "\r\n";
    Checkpoint = 201;
    // Spam messages are logged whole: the log is the owner's alone.
    std::FILE* f = OpenPrivateFile(DebugLogPath(), WriteMode::Append);
    if (f) {
        Checkpoint = 202;
        std::fwrite(entry.data(), 1, entry.size(), f);
        Checkpoint = 203;
        std::fclose(f);
    }
    Checkpoint = 299;
}

} // namespace base
