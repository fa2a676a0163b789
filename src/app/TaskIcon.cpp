#include "app/TaskIcon.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace app {

TTaskIcon::TTaskIcon(QObject* parent) : QObject(parent) {}

TTaskIcon::~TTaskIcon() { setActive(false); }

void TTaskIcon::setActive(bool active)
{
    if (active == active_)
        return;
    if (!active) {
        if (tray_)
            tray_->hide();
        active_ = false;
        return;
    }
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    if (!tray_) {
        tray_ = new QSystemTrayIcon(this);
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            switch (reason) {
            case QSystemTrayIcon::Trigger: emit OnClick(); break;
            case QSystemTrayIcon::DoubleClick: emit OnDblClick(); break;
            case QSystemTrayIcon::Context: {
                const QPoint at = QCursor::pos();
                emit OnRightClick(at.x(), at.y());
                break;
            }
            default: break;
            }
        });
    }
    tray_->setIcon(icon_);
    tray_->setToolTip(toolTip_);
    tray_->show();
    active_ = tray_->isVisible();
}

void TTaskIcon::setIcon(const QIcon& icon)
{
    if (icon.cacheKey() == icon_.cacheKey())
        return;
    icon_ = icon;
    if (active_ && tray_)
        tray_->setIcon(icon_);
}

void TTaskIcon::setToolTip(const QString& text)
{
    const QString cut = text.left(kToolTipMax);
    if (cut == toolTip_)
        return;
    toolTip_ = cut;
    if (active_ && tray_)
        tray_->setToolTip(toolTip_);
}

QIcon ProductIcon()
{
    // A sorrel leaf over an envelope: the mailbox kept clean.
    QIcon icon;
    for (int size : {16, 22, 32, 48, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 64.0, size / 64.0);
        p.setPen(QPen(QColor(60, 60, 70), 3));
        p.setBrush(QColor(245, 245, 240));
        p.drawRoundedRect(QRectF(4, 18, 56, 38), 4, 4);
        p.drawLine(QPointF(5, 20), QPointF(32, 40));
        p.drawLine(QPointF(59, 20), QPointF(32, 40));
        QPainterPath leaf;
        leaf.moveTo(40, 34);
        leaf.cubicTo(34, 18, 44, 4, 62, 2);
        leaf.cubicTo(62, 20, 54, 32, 40, 34);
        p.setPen(QPen(QColor(30, 90, 30), 2));
        p.setBrush(QColor(70, 150, 60));
        p.drawPath(leaf);
        p.drawLine(QPointF(41, 33), QPointF(58, 7));
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace app
