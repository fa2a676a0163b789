#include "platform/QtPlatform.h"

#include "platform/Paths.h"
#include "platform/QtDialogs.h"
#include "platform/QtFileDialogs.h"
#include "platform/Services.h"
#include "platform/Shell.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <cstdlib>

namespace platform {

bool IsHeadless()
{
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    return !set("DISPLAY") && !set("WAYLAND_DISPLAY");
}

bool UserCanAnswer()
{
    return !IsHeadless() && QGuiApplication::platformName() != QLatin1String("offscreen");
}

void PrepareQtPlatform()
{
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    if ((!chosen || !*chosen) && IsHeadless())
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

void InstallQtServices()
{
    const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    if (!UserCanAnswer())
        setDialogs(std::make_unique<ConsoleDialogs>());
    else
        setDialogs(std::make_unique<QtDialogs>());
    // Without a display nobody can pick a file: the default backend cancels every save.
    if (UserCanAnswer())
        setFileDialogs(std::make_unique<QtFileDialogs>());

    SetShellHandler(DesktopShellAction);

    if (!offscreen) {
        SetBeepHandler([] { QApplication::beep(); });
        SetHelpHandler([](int context) {
            // The help pages are read where they were shipped (beside the program, or in
            // <prefix>/share/sorrelind/help/), unless the program directory has its own; each
            // topic is an anchor "topic-N".
            for (const std::string& dir : {ProgramDirectory(), ShippedDataDirectory()}) {
                QFileInfo page(QString::fromLocal8Bit(dir + "help/sorrlind.html"));
                if (page.exists()) {
                    QUrl url = QUrl::fromLocalFile(page.absoluteFilePath());
                    url.setFragment(QStringLiteral("topic-%1").arg(context));
                    QDesktopServices::openUrl(url);
                    return;
                }
            }
        });
    }
}

} // namespace platform
