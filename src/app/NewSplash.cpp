#include "app/NewSplash.h"

#include "app/seeding.h"
#include "app/TaskIcon.h"
#include "base/deblog.h"
#include "base/FileNames.h"
#include "base/readastr.h"
#include "detect/SpamDatabase.h"
#include "mailer/RunMailer.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <sys/utsname.h>
#include <unistd.h>

namespace app {

namespace {

constexpr const char* kExtendedInfoQuestion =
    "This program will add extended information to your DebugLog.txt file.\n\n"
    "IMPORTANT: Please make sure your e-mail program is open and then press Ok";

} // namespace

Qt::WindowFlags TopWindowFlags(Qt::WindowType type)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return Qt::Window | Qt::FramelessWindowHint;
    return type | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
}

QPixmap ProductPicture()
{
    QPixmap picture(TfrmNewSplash::kWidth, TfrmNewSplash::kHeight);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, picture.height());
    sky.setColorAt(0, QColor(236, 244, 230));
    sky.setColorAt(1, QColor(120, 170, 100));
    p.fillRect(picture.rect(), sky);

    // The product icon, large, above the product name.
    const int iconSize = 160;
    p.drawPixmap((picture.width() - iconSize) / 2, 40, ProductIcon().pixmap(64).scaled(iconSize, iconSize,
                 Qt::KeepAspectRatio, Qt::SmoothTransformation));

    QFont title(QStringLiteral("DejaVu Sans"), 30, QFont::Bold);
    p.setFont(title);
    p.setPen(QColor(30, 70, 30));
    p.drawText(QRect(0, 215, picture.width(), 50), Qt::AlignCenter, QStringLiteral("Sorrelind"));
    QFont subtitle(QStringLiteral("DejaVu Sans"), 12);
    p.setFont(subtitle);
    p.setPen(QColor(40, 60, 40));
    p.drawText(QRect(0, 265, picture.width(), 30), Qt::AlignCenter,
               QStringLiteral("Spam stays on the server's doorstep"));
    return picture;
}

TfrmNewSplash::TfrmNewSplash(QWidget* parent)
    : QWidget(parent, TopWindowFlags(Qt::SplashScreen)),
      imgPicture(new QLabel(this)), lblNotice(new QLabel(this)), Timer1(new QTimer(this))
{
    setFixedSize(kWidth, kHeight);
    imgPicture->setGeometry(0, 0, kWidth, kHeight);
    imgPicture->setScaledContents(true);
    imgPicture->setPixmap(ProductPicture());
    lblNotice->setText(QStringLiteral("Made by the Sorrelind developers"));
    lblNotice->adjustSize();
    lblNotice->move(kWidth - lblNotice->width() - 8, kHeight - lblNotice->height() - 6);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    Timer1->setSingleShot(true);
    Timer1->setInterval(kShowMilliseconds);
    connect(Timer1, &QTimer::timeout, this, &QWidget::hide);
}

void TfrmNewSplash::mousePressEvent(QMouseEvent*) { hide(); }

std::string SystemVersionText()
{
    struct utsname u {};
    unsigned major = 0, minor = 0, patch = 0;
    if (::uname(&u) == 0)
        std::sscanf(u.release, "%u.%u.%u", &major, &minor, &patch);
    const unsigned long number = (major & 0xFFu) | ((minor & 0xFFu) << 8) | ((patch & 0xFFFFu) << 16);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%lX", number);
    return buf;
}

std::unique_ptr<TfrmNewSplash> RunStartupSteps(const CommandLine& commandLine)
{
    base::Checkpoint = 0;
    base::State().scheduleArmed = true;
    detect::ClearHeldDatabaseSequence();

    base::Checkpoint = 1;
    const std::string dir = platform::ProgramDirectory();
    if (::chdir(dir.c_str()) != 0)
        base::WriteLog("Cannot change to the program directory " + dir);
    // An installed program's per-user directory receives the shipped data it lacks or that an
    // upgrade brought.
    SeedUserProgramDirectory();

    base::Checkpoint = 2;
    base::WriteFileString(dir + base::kRunningFlagName, std::string(1, '\x02'));

    base::Checkpoint = 3;
    base::State().commandLineText = commandLine.text;
    base::WriteLog("Started with " + commandLine.text);
    base::WriteLog(SystemVersionText());

    base::Checkpoint = 4;
    base::State().switches = commandLine.switches;

    base::Checkpoint = 5;
    auto splash = std::make_unique<TfrmNewSplash>();
    if (!base::State().switches.silent) {
        splash->Timer1->start();
        splash->show();
        splash->repaint();
        QCoreApplication::processEvents();
        base::WriteLog("NSPL");
    }

    if (base::State().switches.dumpWindows) {
        base::Checkpoint = 7;
        splash->hide();
        if (platform::ShowBox(platform::BoxKind::Confirm, kExtendedInfoQuestion,
                              platform::Button::Ok | platform::Button::Cancel) != platform::Button::Ok)
            return nullptr;
        base::WriteLog(mailer::DumpWindows());
        base::WriteLog("EI<end>");
        platform::ShowBox(platform::BoxKind::Information,
                          "Extended information has been added to " + base::DebugLogPath() +
                              "\n\nPlease send this file by e-mail to Sorrelind support.");
        return nullptr;
    }

    base::Checkpoint = 8;
    base::State().productTitle = base::kProductTitle;
    base::Checkpoint = 999;
    return splash;
}

} // namespace app
