// Texts that fit: the eliding label on one and on several lines, the font scaling of the
// described window sizes, and the run window's place on the available area of its screen.

#include "platform/FitLabel.h"
#include "platform/placefrm.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

using platform::TFitLabel;

namespace {

const QChar kEllipsis(0x2026);

int widest(const QStringList& lines, const QFont& font)
{
    int w = 0;
    for (const QString& line : lines)
        w = std::max(w, QFontMetrics(font).horizontalAdvance(line));
    return w;
}

} // namespace

TEST(FitLabel, TextIsElidedInTheMiddleOnlyWhenItDoesNotFit)
{
    const QFont font = QApplication::font();
    const QString server = QStringLiteral("jane.doe@example.com / pop.mail.example-provider.com via No Dial Up Connection");
    const int full = QFontMetrics(font).horizontalAdvance(server);
    struct Case {
        const char* name;
        QString text;
        int width;
        int maxLines;
        int lines;      // expected number of lines
        bool elided;
    } cases[] = {
        {"one line that fits stays whole", server, full + 2, 1, 1, false},
        {"one line too long loses its middle", server, full / 2, 1, 1, true},
        {"line breaks become blanks on one line", QStringLiteral("first\r\nsecond"), 400, 1, 1, false},
        {"a long text wraps into the lines it has", server, full / 2 + 20, 3, -1, false},
        {"more text than the lines hold loses its middle", server + server + server, full / 2, 2, 2, true},
        {"a word wider than the line is broken, not cut", QString(60, QLatin1Char('x')), full / 4, 0, -1, false},
        {"without a limit every line is kept", server + QLatin1Char('\n') + server, full / 2, 0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList lines = TFitLabel::FitLines(c.text, font, c.width, c.maxLines);
        if (c.lines > 0)
            EXPECT_EQ(lines.size(), c.lines);
        else
            EXPECT_GT(lines.size(), 1);
        EXPECT_LE(widest(lines, font), c.width);
        const QString joined = lines.join(QString());
        EXPECT_EQ(joined.contains(kEllipsis), c.elided);
        if (c.elided) {
            // Both ends stay: the start of the text and its end.
            EXPECT_TRUE(joined.startsWith(c.text.left(3))) << joined.toStdString();
            EXPECT_TRUE(joined.endsWith(c.text.right(3))) << joined.toStdString();
        }
    }
}

TEST(FitLabel, AnElidedLabelShowsTheWholeTextAsItsToolTip)
{
    QWidget window;
    TFitLabel label(&window);
    label.setText(QStringLiteral("The server pop.mail.example-provider.com answered: -ERR [SYS/TEMP] account unavailable"));
    label.setGeometry(0, 0, 120, label.sizeHint().height());
    window.show();
    const auto askForTip = [&label] {
        QHelpEvent ask(QEvent::ToolTip, QPoint(2, 2), label.mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(&label, &ask);
    };
    askForTip();
    EXPECT_TRUE(label.Elided());
    EXPECT_EQ(label.toolTip(), label.text());
    EXPECT_LE(widest(label.ShownLines(), label.font()), label.contentsRect().width());

    label.resize(label.sizeHint());
    askForTip();
    EXPECT_FALSE(label.Elided());
    EXPECT_TRUE(label.toolTip().isEmpty());
}

TEST(FitLabel, LabelHeightHoldsItsLines)
{
    TFitLabel three;
    three.setMaxLines(3);
    three.setText(QStringLiteral("short"));
    EXPECT_GE(three.sizeHint().height(), 3 * three.fontMetrics().lineSpacing());

    TFitLabel open;
    open.setMaxLines(0);
    open.setText(QString(200, QLatin1Char('w')));
    const int width = 150;
    const int lines = static_cast<int>(TFitLabel::FitLines(open.text(), open.font(), width, 0).size());
    EXPECT_GT(lines, 1);
    EXPECT_GE(open.heightForWidth(width), lines * open.fontMetrics().lineSpacing());
}

TEST(FitLabel, DescribedSizesGrowWithTheFontAndNeverShrink)
{
    QWidget small;
    QFont tiny = small.font();
    tiny.setPixelSize(6);
    small.setFont(tiny);
    EXPECT_EQ(platform::FontScaled(&small, QSize(333, 184)), QSize(333, 184));

    QWidget large;
    QFont big = large.font();
    big.setPixelSize(26);
    large.setFont(big);
    const double scale = large.fontMetrics().height() / double(platform::kDesignedLineHeight);
    EXPECT_NEAR(platform::FontScaled(&large, 333), 333 * scale, 1.0);
    EXPECT_GT(platform::FontScaled(&large, QSize(333, 184)).height(), 184 * 3 / 2);
}

TEST(Placing, RunWindowStandsLowerRightOnTheAvailableArea)
{
    QWidget window;
    window.resize(300, 200);
    platform::PlaceNearLowerRight(&window);
    const QRect area = window.screen()->availableGeometry();
    const QSize frame = window.frameGeometry().size();
    EXPECT_EQ(window.frameGeometry().left(), area.x() + qRound((area.width() - frame.width()) * 0.95));
    EXPECT_EQ(window.frameGeometry().top(), area.y() + qRound((area.height() - frame.height()) * 0.90));
    EXPECT_TRUE(area.contains(window.frameGeometry()));
}
