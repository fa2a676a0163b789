#include "platform/DelaySec.h"
#include "platform/EventWait.h"
#include "platform/notify.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QEvent>
#include <QDBusConnection>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

using namespace platform;

TEST(Notify, FourteenWindowsCascadeAndWrapAround)
{
    int counter = 0;
    std::vector<int> seen;
    for (int i = 0; i < 14; ++i)
        seen.push_back(counter = NextCascade(counter));
    EXPECT_EQ(seen.front(), 1);
    EXPECT_EQ(seen[12], 13);
    EXPECT_EQ(seen[13], 1);
    EXPECT_EQ(NextCascade(-4), 1);
    EXPECT_EQ(NextCascade(40), 1);
}

TEST(Notify, WindowWithOkStaysAndWithoutClosesByItsTimer)
{
    QPointer<TfrmNotify> withOk = ShowNotification("A Sorrelind database update has arrived", "Sorrelind", true);
    QPointer<TfrmNotify> without = ShowNotification("note", "Sorrelind", false);
    EXPECT_TRUE(withOk->btnOk->isVisibleTo(withOk));
    EXPECT_FALSE(withOk->Timer1->isActive());
    EXPECT_FALSE(without->btnOk->isVisibleTo(without));
    EXPECT_TRUE(without->Timer1->isActive());
    EXPECT_EQ(without->Timer1->interval(), 15000);
    EXPECT_EQ(without->pos().x(), withOk->pos().x() + 20);

    without->Timer1->setInterval(10); // the real 15 s, shortened
    without->Timer1->start();
    withOk->btnOk->click();
    WaitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(5), [&] { return without.isNull() && withOk.isNull(); });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(withOk.isNull());
    EXPECT_TRUE(without.isNull());
}

TEST(DelaySec, WaitRunsTimersAndDoesNotSpin)
{
    bool fired = false;
    QTimer::singleShot(50, [&] { fired = true; });
    const std::clock_t cpuBefore = std::clock();
    const auto before = std::chrono::steady_clock::now();
    WaitSeconds(0.3);
    const auto waited = std::chrono::steady_clock::now() - before;
    const double cpuSeconds = double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    EXPECT_TRUE(fired);
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_LT(cpuSeconds, 0.1) << "a wait must block in the event loop, not spin";
}

namespace {

// The desktop's notification service as a test plays it: records each Notify call. It lives on a
// thread of its own, so it answers while the caller blocks in its call.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList received;
    int expireTimeout = -2;
public slots:
    uint Notify(const QString& appName, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int timeout)
    {
        received << appName + QLatin1Char('|') + summary + QLatin1Char('|') + body;
        expireTimeout = timeout;
        return 7;
    }
};

// A private session bus, ended by its process when the test ends.
class PrivateBus {
public:
    PrivateBus()
    {
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                     QStringLiteral("--print-address=1")});
        if (daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(5000))
            address = QString::fromLatin1(daemon_.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    QString address;

private:
    QProcess daemon_;
};

TfrmNotify* visibleNotification(const std::string& text)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* n = qobject_cast<TfrmNotify*>(w); n && n->isVisible() && n->lblMessage->text().toStdString() == text)
            return n;
    return nullptr;
}

} // namespace

TEST(Notify, TheDesktopsNotificationServiceGetsTheNoticeElseAWindowWithOk)
{
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon cannot start here";
    const std::string text = "No notification area was found on this desktop";
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, QStringLiteral("notify-test-client"));
    ASSERT_TRUE(client.isConnected());

    // A bus without the service: the notification window says it, and stays until OK.
    EXPECT_FALSE(ShowDesktopNotification(text, "Sorrelind", client));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/sorrelind-test-bus", 1);
    EXPECT_EQ(NotifyDesktop(text, "Sorrelind"), NotificationShown::Window);
    TfrmNotify* window = visibleNotification(text);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->btnOk->isVisibleTo(window));
    EXPECT_FALSE(window->Timer1->isActive());
    delete window;

    // With the service: it gets the text, to keep until the user dismisses it.
    QThread serviceThread;
    FakeNotifications service;
    service.moveToThread(&serviceThread);
    serviceThread.start();
    QDBusConnection serving = QDBusConnection::connectToBus(bus.address, QStringLiteral("notify-test-service"));
    ASSERT_TRUE(serving.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(serving.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service, QDBusConnection::ExportAllSlots));
    EXPECT_TRUE(ShowDesktopNotification(text, "Sorrelind", client));
    serviceThread.quit();
    serviceThread.wait();
    QDBusConnection::disconnectFromBus(QStringLiteral("notify-test-service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("notify-test-client"));
    ASSERT_EQ(service.received.size(), 1);
    EXPECT_EQ(service.received.front().toStdString(), "Sorrelind|Sorrelind|" + text);
    EXPECT_EQ(service.expireTimeout, 0);
}

#include "NotifyTest.moc"
