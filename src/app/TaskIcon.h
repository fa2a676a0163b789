#pragma once
// The program's icon in the desktop's notification area. A left click starts a clearing run, a
// right click opens the properties; the owner connects the signals.

#include <QIcon>
#include <QObject>
#include <QString>

class QSystemTrayIcon;

namespace app {

class TTaskIcon : public QObject {
    Q_OBJECT
public:
    // The tool tip is cut to this many characters.
    static constexpr int kToolTipMax = 63;

    explicit TTaskIcon(QObject* parent = nullptr);
    ~TTaskIcon() override;

    bool Active() const { return active_; }
    // Puts the icon up or takes it down. Putting it up succeeds only when the desktop has a
    // notification area; otherwise Active stays false and the caller may try again later.
    void setActive(bool active);

    const QIcon& Icon() const { return icon_; }
    void setIcon(const QIcon& icon);
    const QString& ToolTip() const { return toolTip_; }
    void setToolTip(const QString& text);
    int TaskIconID() const { return id_; }
    void setTaskIconID(int id) { id_ = id; }

signals:
    void OnClick();
    void OnDblClick();
    // Screen position of the mouse when the right button was released.
    void OnRightClick(int x, int y);

private:
    bool active_ = false;
    QIcon icon_;
    QString toolTip_;
    int id_ = 0;
    QSystemTrayIcon* tray_ = nullptr;
};

// The product's icon, drawn from its SVG at every size asked for.
QIcon ProductIcon();

} // namespace app
