#pragma once
// The windowed side of the platform layer: chooses Qt's platform before the application object
// exists and installs the real message boxes, help viewer and beep once it does.

namespace platform {

// True when neither DISPLAY nor WAYLAND_DISPLAY is set.
bool IsHeadless();

// True when the program's windows are seen by someone who can answer them: a display, and a Qt
// platform other than offscreen. Without one, nothing may wait for the user.
bool UserCanAnswer();

// Call before constructing QApplication: without a display (and without an explicit
// QT_QPA_PLATFORM) selects the offscreen platform so the program can run from cron or CI.
void PrepareQtPlatform();

// Call after constructing QApplication: message boxes become QMessageBox windows (console boxes
// when headless), the save dialog a QFileDialog (cancelled when headless), help opens the
// shipped HTML help, Beep uses the desktop's bell, and
// OpenWithShell starts programs and opens documents on the desktop.
void InstallQtServices();

} // namespace platform
