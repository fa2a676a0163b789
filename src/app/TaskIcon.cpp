#include "app/TaskIcon.h"

#include "sorrelind_icon_svg.h"

#include <QCursor>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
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

namespace {

// The program icon drawn from its SVG at exactly the size asked for (times the screen's scale),
// so the tray gets a crisp picture at 16, 22, 24 pixels as much as at 256.
class ProductIconEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        QSvgRenderer renderer{QByteArray(kProductIconSvg)};
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.5);
        renderer.render(painter, rect);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // `size` is in device pixels already (QIcon multiplies); `scale` is what they are to a pixel.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            paint(&painter, image.rect(), mode, state);
        }
        QPixmap pm = QPixmap::fromImage(image);
        pm.setDevicePixelRatio(scale);
        return pm;
    }

    // The sizes a desktop's tray asks for most; any other is drawn as well.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int side : {16, 22, 24, 32, 48, 64, 128, 256})
            sizes << QSize(side, side);
        return sizes;
    }

    QIconEngine* clone() const override { return new ProductIconEngine; }
    QString key() const override { return QStringLiteral("sorrelind-svg"); }
};

} // namespace

QIcon ProductIcon()
{
    // A sorrel leaf over an envelope: the mailbox kept clean (data/icons/sorrelind.svg).
    return QIcon(new ProductIconEngine);
}

} // namespace app
