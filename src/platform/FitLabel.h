#pragma once
// Text that fits its window: a label that elides in the middle instead of cutting, and the
// scaling of a window's described size to the desktop's fonts.
//
// The windows' sizes were made for a 13-pixel line. Desktop fonts are larger, and larger still at
// 14 points or 200 % scaling: every window keeps its described size as the minimum and grows with
// its font (FontScaled) and with its content (its layout).

#include <QLabel>
#include <QSize>
#include <QStringList>

namespace platform {

// The line height the described window sizes were made for, in pixels.
inline constexpr int kDesignedLineHeight = 13;

// `designed` scaled by the widget's font: its line height against kDesignedLineHeight, never
// below 1, so a window is never smaller than described.
QSize FontScaled(const QWidget* widget, QSize designed);
int FontScaled(const QWidget* widget, int designed);

// A label for texts of any length (server names, status and error texts): a text too long for
// the label is elided in the middle ("pop.exam…ple.com") and shown whole as the tool tip.
// With one line (the default) the text stays on one line; with more, it wraps (at word
// boundaries, else anywhere) and is elided only when it needs more lines than that; with 0 it
// wraps into as many lines as it needs (its height follows its width). Plain text only: "\n" and
// "\r\n" break lines, "&" is shown as it is.
class TFitLabel : public QLabel {
    Q_OBJECT
public:
    explicit TFitLabel(QWidget* parent = nullptr);
    explicit TFitLabel(const QString& text, QWidget* parent = nullptr);

    int MaxLines() const { return maxLines_; }
    void setMaxLines(int lines);

    // The lines as they are painted at the label's present width and font.
    QStringList ShownLines() const;
    // True when the shown lines leave out part of the text.
    bool Elided() const;

    // The lines `text` takes in `width` pixels of `font`: wrapped when maxLines is not 1, elided
    // in the middle when it needs more than maxLines lines (0: no limit) or, on one line, more
    // than the width.
    static QStringList FitLines(const QString& text, const QFont& font, int width, int maxLines);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int heightForLines(int lines) const;
    int maxLines_ = 1;
};

} // namespace platform
