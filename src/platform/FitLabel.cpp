#include "platform/FitLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The narrowest a one-line label may become, in average characters: enough to show that
// something is there and where it was elided.
constexpr int kMinimumCharacters = 8;

QString withLineBreaks(const QString& text)
{
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

// The lines of `text` wrapped into `width`: at word boundaries where it can, anywhere where a
// word alone is wider than the line, and at every "\n".
QStringList wrapped(const QString& text, const QFont& font, int width)
{
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        QString piece = laid.mid(line.textStart(), line.textLength());
        while (!piece.isEmpty() && (piece.back().isSpace() || piece.back() == QChar::LineSeparator))
            piece.chop(1);
        lines << piece;
    }
    layout.endLayout();
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

QString elidedMiddle(const QString& text, int kept)
{
    const int left = (kept + 1) / 2;
    return text.left(left) + QChar(0x2026) + text.right(kept - left);
}

struct Fit {
    QStringList lines;
    bool elided = false;
};

Fit fitText(const QString& text, const QFont& font, int width, int maxLines)
{
    const QString normal = withLineBreaks(text);
    if (maxLines == 1) {
        QString single = normal;
        single.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QFontMetrics fm(font);
        if (fm.horizontalAdvance(single) <= width)
            return {{single}, false};
        return {{fm.elidedText(single, Qt::ElideMiddle, width)}, true};
    }
    QStringList lines = wrapped(normal, font, width);
    if (maxLines <= 0 || lines.size() <= maxLines)
        return {lines, false};
    // The most characters, taken from both ends, that still fit the lines.
    int low = 0;
    int high = static_cast<int>(normal.size());
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        if (wrapped(elidedMiddle(normal, mid), font, width).size() <= maxLines)
            low = mid;
        else
            high = mid - 1;
    }
    return {wrapped(elidedMiddle(normal, low), font, width), true};
}

} // namespace

int FontScaled(const QWidget* widget, int designed)
{
    const double scale = std::max(1.0, widget->fontMetrics().height() / static_cast<double>(kDesignedLineHeight));
    return static_cast<int>(std::lround(designed * scale));
}

QSize FontScaled(const QWidget* widget, QSize designed)
{
    return {FontScaled(widget, designed.width()), FontScaled(widget, designed.height())};
}

TFitLabel::TFitLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

TFitLabel::TFitLabel(const QString& text, QWidget* parent) : TFitLabel(parent)
{
    setText(text);
}

void TFitLabel::setMaxLines(int lines)
{
    maxLines_ = std::max(0, lines);
    QLabel::setWordWrap(maxLines_ != 1);
    updateGeometry();
    update();
}

QStringList TFitLabel::FitLines(const QString& text, const QFont& font, int width, int maxLines)
{
    return fitText(text, font, width, maxLines).lines;
}

QStringList TFitLabel::ShownLines() const
{
    return FitLines(text(), font(), contentsRect().width(), maxLines_);
}

bool TFitLabel::Elided() const
{
    return fitText(text(), font(), contentsRect().width(), maxLines_).elided;
}

int TFitLabel::heightForLines(int lines) const
{
    const QMargins m = contentsMargins();
    return std::max(1, lines) * fontMetrics().lineSpacing() + m.top() + m.bottom() + 2 * margin();
}

QSize TFitLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    const int frame = m.left() + m.right() + 2 * margin();
    // The text's natural width: on one line, or its widest line where it breaks lines.
    QString shown = withLineBreaks(text());
    int widest = 0;
    if (maxLines_ == 1)
        widest = fontMetrics().horizontalAdvance(shown.replace(QLatin1Char('\n'), QLatin1Char(' ')));
    else
        for (const QString& line : shown.split(QLatin1Char('\n')))
            widest = std::max(widest, fontMetrics().horizontalAdvance(line));
    const int width = std::max(widest, kMinimumCharacters * fontMetrics().averageCharWidth()) + frame;
    return {width, maxLines_ == 0 ? heightForWidth(width) : heightForLines(maxLines_)};
}

QSize TFitLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    const int width = kMinimumCharacters * fontMetrics().averageCharWidth() + m.left() + m.right() + 2 * margin();
    return {width, heightForLines(maxLines_ == 0 ? 1 : maxLines_)};
}

bool TFitLabel::hasHeightForWidth() const { return maxLines_ == 0; }

int TFitLabel::heightForWidth(int width) const
{
    if (maxLines_ != 0)
        return heightForLines(maxLines_);
    const QMargins m = contentsMargins();
    const int room = width - m.left() - m.right() - 2 * margin();
    return heightForLines(static_cast<int>(FitLines(text(), font(), room, 0).size()));
}

bool TFitLabel::event(QEvent* event)
{
    // The whole text as the tool tip, only while part of it is left out; decided when the tip
    // is asked for, so text and width may change any number of times before.
    if (event->type() == QEvent::ToolTip)
        setToolTip(Elided() ? withLineBreaks(text()) : QString());
    return QLabel::event(event);
}

void TFitLabel::paintEvent(QPaintEvent*)
{
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const Fit fit = fitText(text(), font(), room.width(), maxLines_);

    const int lineHeight = fontMetrics().lineSpacing();
    const int height = static_cast<int>(fit.lines.size()) * lineHeight;
    int top = room.top();
    if (alignment() & Qt::AlignBottom)
        top = room.bottom() + 1 - height;
    else if (alignment() & Qt::AlignVCenter)
        top = room.top() + (room.height() - height) / 2;
    const Qt::Alignment across = alignment() & Qt::AlignHorizontal_Mask;

    QPainter painter(this);
    drawFrame(&painter);
    for (const QString& line : fit.lines) {
        const QRect lineRect(room.left(), top, room.width(), lineHeight);
        style()->drawItemText(&painter, lineRect, static_cast<int>(across | Qt::AlignVCenter), palette(), isEnabled(), line,
                              foregroundRole());
        top += lineHeight;
    }
}

} // namespace platform
