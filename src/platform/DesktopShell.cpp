#include "platform/Shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace platform {

int DesktopShellAction(const ShellRequest& request)
{
    const QString file = QString::fromLocal8Bit(request.file);
    const QString dir = QString::fromLocal8Bit(request.directory);
    if (file.isEmpty())
        return kShellFileNotFound;
    if (!dir.isEmpty() && !QDir(dir).exists())
        return kShellPathNotFound;

    // A relative name is looked for in the working directory the request names.
    QFileInfo info(file);
    if (info.isRelative() && !dir.isEmpty())
        info = QFileInfo(QDir(dir), file);

    QString program;
    if (info.exists() && info.isFile() && info.isExecutable())
        program = info.absoluteFilePath();
    else if (!info.exists() && !file.contains(QLatin1Char('/')))
        program = QStandardPaths::findExecutable(file);

    if (!program.isEmpty()) {
        const QStringList args = QProcess::splitCommand(QString::fromLocal8Bit(request.parameters));
        return QProcess::startDetached(program, args, dir) ? kShellOk : kShellNoAssociation;
    }
    if (info.exists())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())) ? kShellOk
                                                                                      : kShellNoAssociation;
    const QUrl url(file);
    if (url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1)
        return QDesktopServices::openUrl(url) ? kShellOk : kShellNoAssociation;
    return kShellFileNotFound;
}

} // namespace platform
