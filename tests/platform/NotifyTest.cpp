#include "platform/DelaySec.h"
#include "platform/EventWait.h"
#include "platform/notify.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QEvent>
#include <QPointer>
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

TEST(Notify, WithoutADesktopNotificationServiceTheWindowTellsIt)
{
    // No session bus here: the notice goes to a notification window that stays until OK.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/sorrelind-test-bus", 1);
    const std::string text = "No notification area was found on this desktop";
    EXPECT_FALSE(ShowDesktopNotification(text, "Sorrelind"));
    const auto before = QApplication::topLevelWidgets().size();
    EXPECT_EQ(NotifyDesktop(text, "Sorrelind"), NotificationShown::Window);
    TfrmNotify* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* n = qobject_cast<TfrmNotify*>(w); n && n->isVisible() && n->lblMessage->text().toStdString() == text)
            shown = n;
    ASSERT_NE(shown, nullptr);
    EXPECT_GT(QApplication::topLevelWidgets().size(), before);
    EXPECT_TRUE(shown->btnOk->isVisibleTo(shown));
    EXPECT_FALSE(shown->Timer1->isActive());
    delete shown;
}
