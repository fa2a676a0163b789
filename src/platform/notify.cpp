#include "platform/notify.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace platform {

namespace {
constexpr int kClientWidth = 333;
constexpr int kClientHeight = 85;
constexpr int kCloseAfterMs = 15000;
constexpr int kCascadeStep = 20;
constexpr int kCascadeLength = 13;
constexpr int kLabelFirstWidth = 217;
constexpr int kLabelMargin = 50;
constexpr int kButtonGap = 30;

int cascadeCounter = 0;
} // namespace

int NextCascade(int counter)
{
    if (counter < 1 || counter >= kCascadeLength)
        return 1;
    return counter + 1;
}

TfrmNotify::TfrmNotify(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    resize(kClientWidth, kClientHeight);
    lblMessage = new QLabel(this);
    lblMessage->setWordWrap(true);
    lblMessage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    btnOk = new QPushButton(tr("&Ok"), this);
    Timer1 = new QTimer(this);
    Timer1->setInterval(kCloseAfterMs);
    Timer1->setSingleShot(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::close);
    connect(Timer1, &QTimer::timeout, this, &QDialog::close);
}

TfrmNotify* ShowNotification(const std::string& message, const std::string& caption, bool withOk)
{
    auto* w = new TfrmNotify;
    if (!withOk)
        w->Timer1->start();
    w->setWindowTitle(QString::fromLocal8Bit(caption));

    // The label takes its text at a first width, then the window's width less the margins;
    // its height follows the wrapped text.
    w->lblMessage->setFixedWidth(kLabelFirstWidth);
    w->lblMessage->setText(QString::fromLocal8Bit(message));
    const int labelWidth = w->width() - kLabelMargin;
    const int labelHeight = w->lblMessage->heightForWidth(labelWidth);
    w->lblMessage->setFixedWidth(labelWidth);
    w->lblMessage->setFixedHeight(labelHeight > 0 ? labelHeight : w->lblMessage->sizeHint().height());
    w->lblMessage->move((w->width() - labelWidth) / 2, kButtonGap / 3);

    const int buttonTop = w->lblMessage->geometry().bottom() + 1 + kButtonGap;
    w->btnOk->setVisible(withOk);
    w->btnOk->move((w->width() - w->btnOk->sizeHint().width()) / 2, buttonTop);
    w->btnOk->resize(w->btnOk->sizeHint());
    const int height = withOk ? buttonTop + w->btnOk->height() + kButtonGap : buttonTop + 10;
    w->setFixedSize(w->width(), height);

    cascadeCounter = NextCascade(cascadeCounter);
    w->move(kCascadeStep * cascadeCounter, kCascadeStep * cascadeCounter);
    w->show();
    return w;
}

} // namespace platform
