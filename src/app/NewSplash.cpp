#include "app/NewSplash.h"

#include "app/seeding.h"
#include "app/TaskIcon.h"
#include "base/deblog.h"
#include "base/FileNames.h"
#include "base/readastr.h"
#include "detect/SpamDatabase.h"
#include "mailer/RunMailer.h"
#include "platform/Dialogs.h"
#include "platform/FitLabel.h"
#include "platform/Paths.h"
#include "settings/inistuff.h"
#include "sorrelind_version.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <algorithm>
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

namespace {

// A font of `family` and weight whose text is `share` of the picture's height tall, made smaller
// when the text would take more than nine tenths of the picture's width.
QFont pictureFont(const QFont& family, QFont::Weight weight, qreal pixels, const QString& text, int width)
{
    QFont font = family;
    font.setWeight(weight);
    font.setPixelSize(std::max(1, qRound(pixels)));
    const int room = width * 9 / 10;
    const int wide = QFontMetrics(font).horizontalAdvance(text);
    if (wide > room)
        font.setPixelSize(std::max(1, font.pixelSize() * room / wide));
    return font;
}

} // namespace

QPixmap ProductPicture(QSize size, qreal scale, const QFont& font)
{
    QPixmap picture(size * scale);
    picture.setDevicePixelRatio(scale);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal w = size.width();
    const qreal h = size.height();

    // A pale morning sky over a meadow, the meadow's edge a gentle curve.
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(0xf3, 0xf8, 0xee));
    sky.setColorAt(1, QColor(0xd4, 0xe8, 0xc8));
    p.fillRect(QRectF(0, 0, w, h), sky);
    QPainterPath meadow;
    meadow.moveTo(0, h * 0.80);
    meadow.cubicTo(w * 0.30, h * 0.72, w * 0.70, h * 0.86, w, h * 0.76);
    meadow.lineTo(w, h);
    meadow.lineTo(0, h);
    meadow.closeSubpath();
    QLinearGradient grass(0, h * 0.72, 0, h);
    grass.setColorAt(0, QColor(0x6f, 0xa8, 0x55));
    grass.setColorAt(1, QColor(0x2f, 0x6b, 0x2c));
    p.setPen(Qt::NoPen);
    p.setBrush(grass);
    p.drawPath(meadow);

    // The product icon, large and crisp (drawn from its SVG), on a soft white disc.
    const qreal iconSide = h * 0.36;
    const QRectF iconRect((w - iconSide) / 2, h * 0.10, iconSide, iconSide);
    p.setBrush(QColor(255, 255, 255, 170));
    p.drawEllipse(iconRect.adjusted(-h * 0.04, -h * 0.04, h * 0.04, h * 0.04));
    ProductIcon().paint(&p, iconRect.toRect());

    const QString name = QStringLiteral("Sorrelind");
    const QString motto = QStringLiteral("Spam stays on the server's doorstep");
    const QString version = QStringLiteral("Version " SORRELIND_VERSION_TEXT);
    p.setPen(QColor(0x1e, 0x46, 0x1e));
    p.setFont(pictureFont(font, QFont::Bold, h * 0.10, name, size.width()));
    p.drawText(QRectF(0, h * 0.52, w, h * 0.12), Qt::AlignCenter, name);
    p.setPen(QColor(0x2c, 0x4a, 0x2c));
    p.setFont(pictureFont(font, QFont::Normal, h * 0.045, motto, size.width()));
    p.drawText(QRectF(0, h * 0.64, w, h * 0.06), Qt::AlignCenter, motto);
    p.setFont(pictureFont(font, QFont::Normal, h * 0.035, version, size.width()));
    p.drawText(QRectF(0, h * 0.70, w, h * 0.05), Qt::AlignCenter, version);

    // A thin frame: the window has no border of its own.
    p.setPen(QPen(QColor(0x2f, 0x6b, 0x2c), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    return picture;
}

TfrmNewSplash::TfrmNewSplash(QWidget* parent)
    : QWidget(parent, TopWindowFlags(Qt::SplashScreen)),
      imgPicture(new QLabel(this)), lblNotice(new QLabel(this)), Timer1(new QTimer(this))
{
    // The described size, grown with the desktop's font; the picture is drawn for that size at
    // the screen's scale, so it stays sharp at 200 %.
    const QSize size = platform::FontScaled(this, QSize(kWidth, kHeight));
    setFixedSize(size);
    imgPicture->setGeometry(rect());
    imgPicture->setScaledContents(true);
    imgPicture->setPixmap(ProductPicture(size, devicePixelRatioF(), font()));
    lblNotice->setText(QStringLiteral("Made by the Sorrelind developers"));
    QPalette notice = lblNotice->palette();
    notice.setColor(QPalette::WindowText, QColor(0xf3, 0xf8, 0xee));
    lblNotice->setPalette(notice);
    lblNotice->adjustSize();
    const int gap = platform::FontScaled(this, 8);
    lblNotice->move(width() - lblNotice->width() - gap, height() - lblNotice->height() - gap);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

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
    settings::WarnIfSettingsFileExposed();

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
