#include "platform/HelpWindow.h"

#include "platform/FitLabel.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <filesystem>

namespace platform {

namespace {

constexpr const char* kContentsPage = "index.html";

bool isFile(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

class THelpWindow : public QWidget {
public:
    explicit THelpWindow(QWidget* owner = nullptr) : QWidget(owner, Qt::Window), browser_(new QTextBrowser(this))
    {
        setWindowTitle(QStringLiteral("Sorrelind Help"));
        setAttribute(Qt::WA_DeleteOnClose);
        auto* back = new QPushButton(QStringLiteral("&Back"), this);
        auto* forward = new QPushButton(QStringLiteral("&Forward"), this);
        auto* contents = new QPushButton(QStringLiteral("&Contents"), this);
        auto* close = new QPushButton(QStringLiteral("C&lose"), this);
        auto* bar = new QHBoxLayout;
        for (QPushButton* b : {back, forward, contents})
            bar->addWidget(b);
        bar->addStretch(1);
        bar->addWidget(close);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(bar);
        layout->addWidget(browser_, 1);
        browser_->setOpenExternalLinks(true);
        connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
        connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
        connect(contents, &QPushButton::clicked, this, [this] { open(HelpDirectory() + kContentsPage); });
        connect(close, &QPushButton::clicked, this, &QWidget::close);
        // The described size grown with the font, but never past nine tenths of the screen.
        QSize size = FontScaled(this, QSize(640, 520));
        if (const QScreen* screen = this->screen())
            size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
        resize(size);
    }
    void open(const std::string& page)
    {
        browser_->setSource(QUrl::fromLocalFile(QString::fromLocal8Bit(page)));
    }
    QString currentPage() const { return browser_->source().toLocalFile(); }

private:
    QTextBrowser* browser_;
};

QPointer<THelpWindow>& helpWindow()
{
    static QPointer<THelpWindow> window;
    return window;
}

} // namespace

std::string HelpDirectory()
{
    for (const std::string& dir : {ProgramDirectory() + "help/", ShippedDataDirectory() + "help/"})
        if (isFile(dir + kContentsPage))
            return dir;
    return {};
}

std::string HelpTopicFile(int context)
{
    const std::string dir = HelpDirectory();
    if (dir.empty())
        return {};
    const std::string topic = dir + "topic-" + std::to_string(context) + ".html";
    return isFile(topic) ? topic : dir + kContentsPage;
}

void ShowHelpWindow(int context)
{
    const std::string page = HelpTopicFile(context);
    if (page.empty())
        return;
    // A message box blocks every window but its own: help asked for from a box opens in a window
    // of the box, so it can be read and scrolled while the box waits.
    QWidget* modal = QApplication::activeModalWidget();
    QPointer<THelpWindow>& window = helpWindow();
    if (window && window->parentWidget() != modal) {
        window->close(); // freed later; a new one takes its place now
        window = nullptr;
    }
    if (!window) {
        window = new THelpWindow(modal);
        // When the box closes, its help window stays open on its own.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            QObject::connect(dialog, &QDialog::finished, window, [w = window.data()] {
                const QRect place = w->geometry();
                w->setParent(nullptr, Qt::Window);
                w->setGeometry(place);
                w->show();
            });
    }
    window->open(page);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace platform
