#pragma once
// Notification windows: small always-on-top windows that tell the user something without
// blocking. Each call opens a new window; successive windows cascade down the screen.

#include <QDBusConnection>
#include <QDialog>
#include <string>

class QLabel;
class QPushButton;
class QTimer;

namespace platform {

// The cascade step after `counter`: 1, 2, ..., 13, then 1 again (values below 1 become 1).
int NextCascade(int counter);

class TfrmNotify : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNotify(QWidget* parent = nullptr);
    QLabel* lblMessage;
    QPushButton* btnOk;
    QTimer* Timer1;
};

// Opens a notification with the message and caption. With OK it stays until OK is pressed;
// without, it closes itself after 15 seconds. Returns the window (owned by itself: it is freed
// when it closes).
TfrmNotify* ShowNotification(const std::string& message, const std::string& caption, bool withOk);

// Where a desktop notification went.
enum class NotificationShown { Desktop, Window };

// Tells the user something that must not get lost: through the desktop's notification service
// (org.freedesktop.Notifications on the session bus, kept until dismissed) where the desktop
// has one, else in a notification window with OK. Never throws; a service that does not answer
// within two seconds counts as none.
NotificationShown NotifyDesktop(const std::string& message, const std::string& caption);

// The desktop's notification service alone, on the session bus or the given one: true when it
// took the notification.
bool ShowDesktopNotification(const std::string& message, const std::string& caption);
bool ShowDesktopNotification(const std::string& message, const std::string& caption, QDBusConnection bus);

} // namespace platform
