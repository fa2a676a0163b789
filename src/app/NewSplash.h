#pragma once
// The splash window, and the start-up steps that run before the first window: the program
// directory as working directory, Running.flg, the logged command line, the switches, the
// splash and the extended-information dump under "/m".

#include "app/command.h"

#include <QPixmap>
#include <QWidget>
#include <memory>
#include <string>

class QLabel;
class QTimer;

namespace app {

// A borderless window of the given type that stays on top. The offscreen platform (no display)
// cannot raise windows, which tool and splash windows ask for on every show: there they are
// plain borderless windows.
Qt::WindowFlags TopWindowFlags(Qt::WindowType type);

// The product picture shown by the splash window, drawn by the program itself for a window of
// `size` on a screen of `scale` device pixels a pixel; its texts take `font`'s family.
QPixmap ProductPicture(QSize size, qreal scale, const QFont& font);

// A borderless window of at least 453 by 384 (growing with the desktop's font) in the centre of
// the screen: the product picture with a notice line in the lower right corner. Its timer
// (2750 ms) or a click hides it.
class TfrmNewSplash : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 453;
    static constexpr int kHeight = 384;
    static constexpr int kShowMilliseconds = 2750;

    explicit TfrmNewSplash(QWidget* parent = nullptr);

    QLabel* imgPicture;
    QLabel* lblNotice;
    QTimer* Timer1;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The operating system's version number as upper-case hex digits without leading zeros: the
// major number in the low byte, the minor number in the next, the patch level above them.
std::string SystemVersionText();

// The start-up steps before the first window, for the parsed command line: checkpoint 0, the
// schedule armed, the held database sequence cleared; the program directory made the working
// directory; Running.flg written; "Started with " + the command-line text and the system
// version logged; the switches recorded in State(); the splash shown unless silent; under "/m"
// the extended information (then nullptr: the program ends); the product title set.
// Returns the splash window, which the main window closes once it is created.
std::unique_ptr<TfrmNewSplash> RunStartupSteps(const CommandLine& commandLine);

} // namespace app
