#include "platform/HelpWindow.h"

#include "platform/Paths.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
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
    THelpWindow() : browser_(new QTextBrowser(this))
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
        resize(640, 520);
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
    QPointer<THelpWindow>& window = helpWindow();
    if (!window)
        window = new THelpWindow;
    window->open(page);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace platform
