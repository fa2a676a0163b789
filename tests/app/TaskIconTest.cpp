#include "app/TaskIcon.h"

#include <gtest/gtest.h>

using namespace app;

TEST(TaskIcon, WithoutANotificationAreaTheIconStaysDown)
{
    // The offscreen platform has no notification area: the request is refused and may be retried.
    TTaskIcon icon;
    icon.setIcon(ProductIcon());
    icon.setToolTip(QString(100, QLatin1Char('x')));
    EXPECT_EQ(icon.ToolTip().size(), TTaskIcon::kToolTipMax);
    icon.setActive(true);
    EXPECT_FALSE(icon.Active());
}
