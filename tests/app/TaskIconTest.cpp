#include "app/TaskIcon.h"

#include <QImage>
#include <QPixmap>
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

TEST(TaskIcon, IconIsDrawnAtEverySizeTheTrayAsksFor)
{
    // Drawn from the SVG at the size asked for, not scaled from a fixed picture: a size no
    // picture was made for comes out at exactly that size, opaque where the envelope is.
    const QIcon icon = ProductIcon();
    for (int side : {16, 22, 37, 256}) {
        SCOPED_TRACE(side);
        const QImage image = icon.pixmap(side).toImage();
        ASSERT_EQ(image.size(), QSize(side, side));
        EXPECT_EQ(qAlpha(image.pixel(side / 4, side * 3 / 4)), 255);
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    }
    // On a screen of two device pixels a pixel the 22-pixel icon has 44 device pixels.
    const QPixmap sharp = icon.pixmap(QSize(22, 22), 2.0);
    EXPECT_EQ(sharp.size(), QSize(44, 44));
    EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
}
