#include "wizard/WizardPage.h"

#include "base/error.h"
#include "base/ProgramState.h"
#include "platform/FitLabel.h"
#include "platform/Services.h"
#include "wizard/Wizard.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <exception>

namespace wizard {

namespace {
constexpr int kPictureWidth = 150;
constexpr int kPictureHeight = 330;
constexpr int kBodyWidth = 440;
} // namespace

QPixmap WizardPicture(int height, qreal deviceScale)
{
    const qreal scale = height / static_cast<qreal>(kPictureHeight);
    QPixmap picture(QSize(qRound(kPictureWidth * scale), height) * deviceScale);
    picture.setDevicePixelRatio(deviceScale);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);

    QLinearGradient sky(0, 0, 0, kPictureHeight);
    sky.setColorAt(0, QColor(0x1d, 0x4e, 0x3a));
    sky.setColorAt(1, QColor(0x0b, 0x24, 0x1b));
    p.fillRect(QRectF(0, 0, kPictureWidth, kPictureHeight), sky);

    // Falling specks of "spam" above, stopped by the shield.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd9, 0x5b, 0x43, 170));
    const QPointF specks[] = {{24, 40}, {62, 22}, {110, 48}, {40, 86}, {124, 96}, {88, 70}, {16, 130}, {134, 140}};
    for (const QPointF& s : specks)
        p.drawEllipse(s, 4, 4);

    // The envelope.
    const QRectF env(22, 170, 106, 70);
    p.setBrush(QColor(0xf4, 0xf1, 0xe6));
    p.setPen(QPen(QColor(0x9a, 0x94, 0x80), 2));
    p.drawRoundedRect(env, 4, 4);
    QPainterPath flap;
    flap.moveTo(env.topLeft());
    flap.lineTo(env.center().x(), env.top() + 40);
    flap.lineTo(env.topRight());
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);

    // The shield, leaf green, in front of the envelope's corner.
    QPainterPath shield;
    shield.moveTo(75, 120);
    shield.cubicTo(95, 132, 112, 132, 122, 128);
    shield.cubicTo(124, 170, 108, 196, 75, 214);
    shield.cubicTo(42, 196, 26, 170, 28, 128);
    shield.cubicTo(38, 132, 55, 132, 75, 120);
    QLinearGradient leaf(28, 120, 122, 214);
    leaf.setColorAt(0, QColor(0x8f, 0xd0, 0x5b));
    leaf.setColorAt(1, QColor(0x3d, 0x8b, 0x3a));
    p.setBrush(leaf);
    p.setPen(QPen(QColor(0xe8, 0xf5, 0xd8), 3));
    p.drawPath(shield);
    // A leaf's midrib as the tick on the shield.
    p.setPen(QPen(QColor(0xfb, 0xfd, 0xf6), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({{54, 166}, {70, 184}, {98, 146}}));

    p.setPen(QColor(0xe8, 0xf5, 0xd8));
    QFont font = p.font();
    font.setPointSizeF(13);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(0, 262, kPictureWidth, 30), Qt::AlignCenter, QStringLiteral("Sorrelind"));
    return picture;
}

void Guarded(const char* place, const std::function<void()>& handler)
{
    base::GuardHandler(place, handler);
}

TWizardPage::TWizardPage(const QString& heading, int helpContext)
    : imgWiz(new QLabel(this)), Label1(new QLabel(heading, this)), btnBack(new QPushButton(QStringLiteral("<< &Back"), this)),
      btnNext(new QPushButton(QStringLiteral("&Next >>"), this)), btnExit(new QPushButton(QStringLiteral("&Cancel"), this)),
      btnHelp(new QPushButton(QStringLiteral("&Help"), this)), body_(new QVBoxLayout), helpContext_(helpContext)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    QFont headingFont = Label1->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.5);
    headingFont.setBold(true);
    Label1->setFont(headingFont);
    // The picture, the body's width and the page grow with the desktop's font; the picture is
    // drawn at the screen's scale.
    const int pictureHeight = platform::FontScaled(this, kPictureHeight);
    imgWiz->setPixmap(WizardPicture(pictureHeight, devicePixelRatioF()));
    imgWiz->setAlignment(Qt::AlignTop);
    imgWiz->installEventFilter(this);

    auto* right = new QVBoxLayout;
    right->addWidget(Label1);
    right->addSpacing(8);
    right->addLayout(body_);
    right->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(imgWiz, 0, Qt::AlignTop);
    imgWiz->setMinimumHeight(pictureHeight);
    top->addSpacing(12);
    top->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {btnBack, btnNext, btnExit})
        buttons->addWidget(b);
    buttons->addSpacing(12);
    buttons->addWidget(btnHelp);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top, 1);
    outer->addSpacing(6);
    outer->addLayout(buttons);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // Every page has the same size, whatever its controls, so the wizard does not jump about.
    Label1->setMinimumWidth(platform::FontScaled(this, kBodyWidth));

    btnNext->setDefault(true);
    btnHelp->setEnabled(helpContext_ != 0);
    OnClick(btnHelp, "TWizardPage.btnHelpClick", [this] { platform::ShowHelp(helpContext_); });
    OnClick(btnExit, "TWizardPage.btnExitClick", [this] { CancelClicked(); });
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, this, [this] {
        if (const int context = FocusHelpContext())
            Guarded("TWizardPage.F1", [context] { platform::ShowHelp(context); });
    });
}

int TWizardPage::FocusHelpContext() const
{
    for (const QWidget* w = focusWidget(); w && w != this; w = w->parentWidget()) {
        const QVariant context = w->property(kHelpContextProperty);
        if (context.isValid())
            return context.toInt();
    }
    return helpContext_;
}

void TWizardPage::OnClick(QPushButton* button, const char* place, std::function<void()> handler)
{
    connect(button, &QPushButton::clicked, this, [place, handler = std::move(handler)] { Guarded(place, handler); });
}

void TWizardPage::CancelClicked() { TWizard::Instance().Cancel(this); }

void TWizardPage::showEvent(QShowEvent* event)
{
    setWindowTitle(QString::fromLocal8Bit(base::kProductTitle));
    QWidget::showEvent(event);
}

void TWizardPage::closeEvent(QCloseEvent* event)
{
    // The close box does not close the page by itself: it cancels the wizard, which hides it.
    event->ignore();
    CloseAsked();
    Guarded("TWizardPage.FormCloseQuery", [this] { CancelClicked(); });
}

bool TWizardPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imgWiz && event->type() == QEvent::MouseButtonRelease) {
        Guarded("TWizardPage.imgWizClick", [this] { emit pictureClicked(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace wizard
