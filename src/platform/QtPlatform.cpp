#include "platform/QtPlatform.h"

#include "platform/HelpWindow.h"
#include "platform/Paths.h"
#include "platform/QtDialogs.h"
#include "platform/QtFileDialogs.h"
#include "platform/Services.h"
#include "platform/Shell.h"

#include <QApplication>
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
        SetHelpHandler(ShowHelpWindow);
    }
}

} // namespace platform
