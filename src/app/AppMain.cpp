#include "app/AppMain.h"

#include "platform/QtPlatform.h"

#include <QApplication>

namespace app {

int RunApplication(int argc, char** argv)
{
    platform::PrepareQtPlatform();
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    platform::InstallQtServices();
    return 0;
}

} // namespace app
