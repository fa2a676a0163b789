#include "platform/notify.h"

#include "platform/FitLabel.h"

#include <QDBusMessage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace platform {

namespace {
constexpr int kClientWidth = 333;
constexpr int kClientHeight = 85;
constexpr int kCloseAfterMs = 15000;
constexpr int kCascadeStep = 20;
constexpr int kCascadeLength = 13;
constexpr int kLabelMargin = 50;
constexpr int kLabelTop = 10;
constexpr int kButtonGap = 30;
constexpr int kBottomWithoutButton = 10;

int cascadeCounter = 0;

// The desktop notification service (freedesktop.org Desktop Notifications).
constexpr const char* kNotificationsService = "org.freedesktop.Notifications";
constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";
constexpr int kNotificationsReplyMs = 2000;
// Notify's expire timeout: 0 keeps the notification until the user dismisses it.
constexpr int kNeverExpires = 0;
constexpr const char* kIconName = "sorrelind";
} // namespace

int NextCascade(int counter)
{
    if (counter < 1 || counter >= kCascadeLength)
        return 1;
    return counter + 1;
}

TfrmNotify::TfrmNotify(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    resize(FontScaled(this, QSize(kClientWidth, kClientHeight)));
    // Wrapped into as many lines as the message needs; a word wider than the label (a path) is
    // broken rather than cut.
    auto* message = new TFitLabel(this);
    message->setMaxLines(0);
    message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblMessage = message;
    btnOk = new QPushButton(tr("&Ok"), this);
    Timer1 = new QTimer(this);
    Timer1->setInterval(kCloseAfterMs);
    Timer1->setSingleShot(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::close);
    connect(Timer1, &QTimer::timeout, this, &QDialog::close);
}

TfrmNotify* ShowNotification(const std::string& message, const std::string& caption, bool withOk)
{
    auto* w = new TfrmNotify;
    if (!withOk)
        w->Timer1->start();
    w->setWindowTitle(QString::fromLocal8Bit(caption));

    // The label takes the window's width less the margins, centred; its height follows the
    // wrapped text. Every distance grows with the font, as the window does.
    w->lblMessage->setText(QString::fromLocal8Bit(message));
    const int labelWidth = w->width() - FontScaled(w, kLabelMargin);
    w->lblMessage->setFixedSize(labelWidth, w->lblMessage->heightForWidth(labelWidth));
    w->lblMessage->move((w->width() - labelWidth) / 2, FontScaled(w, kLabelTop));

    const int buttonTop = w->lblMessage->geometry().bottom() + 1 + FontScaled(w, kButtonGap);
    w->btnOk->setVisible(withOk);
    w->btnOk->resize(w->btnOk->sizeHint());
    w->btnOk->move((w->width() - w->btnOk->width()) / 2, buttonTop);
    const int height = withOk ? buttonTop + w->btnOk->height() + FontScaled(w, kButtonGap)
                              : buttonTop + FontScaled(w, kBottomWithoutButton);
    w->setFixedSize(w->width(), height);

    cascadeCounter = NextCascade(cascadeCounter);
    w->move(kCascadeStep * cascadeCounter, kCascadeStep * cascadeCounter);
    w->show();
    return w;
}

bool ShowDesktopNotification(const std::string& message, const std::string& caption)
{
    return ShowDesktopNotification(message, caption, QDBusConnection::sessionBus());
}

bool ShowDesktopNotification(const std::string& message, const std::string& caption, QDBusConnection bus)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kNotificationsService), QString::fromLatin1(kNotificationsPath),
                                                       QString::fromLatin1(kNotificationsService), QStringLiteral("Notify"));
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
    call << QString::fromLocal8Bit(caption) << 0u << QString::fromLatin1(kIconName) << QString::fromLocal8Bit(caption)
         << QString::fromLocal8Bit(message) << QStringList() << QVariantMap() << kNeverExpires;
    const QDBusMessage reply = bus.call(call, QDBus::Block, kNotificationsReplyMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

NotificationShown NotifyDesktop(const std::string& message, const std::string& caption)
{
    if (ShowDesktopNotification(message, caption))
        return NotificationShown::Desktop;
    ShowNotification(message, caption, true);
    return NotificationShown::Window;
}

} // namespace platform
