// Every window of the program, opened with the texts a user sees, at each font size asked for:
// checks that no text is wider (or taller) than the control that shows it, measured with Qt's
// font metrics against the widget's geometry, and saves a PNG of each window.
//
//   sorrelind_windowshots [--out DIR] [--points 9,14]
//
// The platform (offscreen, or xcb under Xvfb) and the scaling (QT_SCALE_FACTOR) are the
// environment's. Exit status 0 when every text fits, 1 when one does not (each is listed).

#include "app/NewSplash.h"
#include "app/Scheduler.h"
#include "base/FileNames.h"
#include "base/ProgramState.h"
#include "platform/Dialogs.h"
#include "platform/FitLabel.h"
#include "platform/HelpWindow.h"
#include "platform/Paths.h"
#include "platform/notify.h"
#include "run/ClearingRun.h"
#include "run/perform.h"
#include "run/running.h"
#include "settings/inistuff.h"
#include "wizard/Wizard.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// What the windows show: a mailbox on a provider with a long host name, a run well under way.
const char* const kMailerDatabase = "[Alpha Mail]\r\nEXEName=alpha\r\n[Web Mail]\r\nEXEName=none\r\n";
const char* const kStatus = "Message 1683 of 3000: spam, moved to the trash (\"Cheap watches, today only\")";
const char* const kGrandTotal = "Grand total: 1683 messages of which 344 spam(s) (20%)";
const char* const kLongError =
    "The server pop.mail.example-provider.com answered: -ERR [SYS/TEMP] Your account is temporarily unavailable "
    "because the mailbox is being moved to a new storage cluster; try again in a few minutes or contact "
    "postmaster@example-provider.com (reference 7f3a9c2e-41d8-4b1e-9d3f-0c6e2a5b8d71)";

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

std::string trashRecord(int i, const std::string& from, const std::string& subject)
{
    return "X-Sorrelind-Inserted: 1/2/2026 10:0" + std::to_string(i) + ":00 Spam code: 5050 Status: ?\r\nFrom: " + from +
           "\r\nSubject: " + subject + "\r\n\r\nBody of message " + std::to_string(i) + ".\r\n\r\n";
}

// The text a control shows: without the "&" of its keyboard marker.
QString shownText(QString text)
{
    text.replace(QLatin1String("&&"), QString(QChar(0xE000)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0xE000), QLatin1Char('&'));
    return text;
}

// The labels of a window whose texts may be longer than the window is wide: they are elided in
// the middle (whole in the tool tip). Every other text must show whole.
using MayElide = QList<const QWidget*>;

class Checker {
public:
    // Records a problem for every visible text of `window` that does not fit its control, and
    // every control that lies outside the window.
    void check(const QString& name, QWidget* window, const MayElide& mayElide)
    {
        // A real screen has a size of its own (offscreen's is a fixed 800 x 600): the window must
        // fit on it.
        if (QGuiApplication::platformName() != QLatin1String("offscreen") && window->screen()) {
            const QSize room = window->screen()->availableGeometry().size();
            if (window->width() > room.width() || window->height() > room.height())
                problems_.push_back(QStringLiteral("%1: the window (%2x%3) is larger than the screen (%4x%5)")
                                        .arg(name).arg(window->width()).arg(window->height())
                                        .arg(room.width()).arg(room.height()).toStdString());
        }
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(window) || insideScrollArea(w, window))
                continue;
            const QRect inWindow(w->mapTo(window, QPoint(0, 0)), w->size());
            if (!window->rect().contains(inWindow))
                problem(name, w, QStringLiteral("lies outside the window (%1,%2 %3x%4 in %5x%6)")
                                     .arg(inWindow.x()).arg(inWindow.y()).arg(inWindow.width()).arg(inWindow.height())
                                     .arg(window->width()).arg(window->height()));
            if (auto* fit = qobject_cast<platform::TFitLabel*>(w))
                checkFitLabel(name, fit, mayElide.contains(fit));
            else if (auto* label = qobject_cast<QLabel*>(w))
                checkLabel(name, label);
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                checkButton(name, button);
            else if (auto* group = qobject_cast<QGroupBox*>(w))
                checkGroup(name, group);
        }
    }

    const std::vector<std::string>& problems() const { return problems_; }

private:
    static bool insideScrollArea(const QWidget* w, const QWidget* window)
    {
        for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (qobject_cast<const QAbstractScrollArea*>(p))
                return true;
        return false;
    }

    void problem(const QString& window, const QWidget* w, const QString& what)
    {
        const QString who = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        problems_.push_back((window + QLatin1String(": ") + who + QLatin1Char(' ') + what).toStdString());
    }

    void tooWide(const QString& window, const QWidget* w, const QString& text, qreal need, int room)
    {
        problem(window, w, QStringLiteral("\"%1\" needs %2 pixels, has %3").arg(text).arg(need).arg(room));
    }

    void checkFitLabel(const QString& window, const platform::TFitLabel* label, bool mayElide)
    {
        if (!mayElide && label->Elided())
            problem(window, label, QStringLiteral("elides \"%1\" to \"%2\"").arg(label->text(), label->ShownLines().join(QLatin1Char(' '))));
        const QRect room = label->contentsRect();
        const QStringList lines = label->ShownLines();
        for (const QString& line : lines)
            if (label->fontMetrics().horizontalAdvance(line) > room.width())
                tooWide(window, label, line, label->fontMetrics().horizontalAdvance(line), room.width());
        const int need = static_cast<int>(lines.size()) * label->fontMetrics().lineSpacing();
        if (need > room.height())
            problem(window, label, QStringLiteral("%1 lines need %2 pixels of height, have %3").arg(lines.size()).arg(need).arg(room.height()));
    }

    void checkLabel(const QString& window, const QLabel* label)
    {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return;
        const int m = label->margin();
        const QRect room = label->contentsRect().adjusted(m, m, -m, -m);
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        doc.setDocumentMargin(0);
        const QString text = label->buddy() ? shownText(label->text()) : label->text();
        if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
            doc.setHtml(text);
        else
            doc.setPlainText(text);
        if (label->wordWrap())
            doc.setTextWidth(room.width());
        // One pixel of rounding between the document's and the label's own layout.
        if (doc.idealWidth() > room.width() + 1)
            tooWide(window, label, doc.toPlainText(), doc.idealWidth(), room.width());
        if (doc.size().height() > room.height() + 1)
            problem(window, label, QStringLiteral("\"%1\" needs %2 pixels of height, has %3").arg(doc.toPlainText()).arg(doc.size().height()).arg(room.height()));
    }

    void checkButton(const QString& window, const QAbstractButton* button)
    {
        const QString text = shownText(button->text());
        if (text.isEmpty())
            return;
        int textWidth = button->fontMetrics().horizontalAdvance(text);
        if (!button->icon().isNull())
            textWidth += button->iconSize().width() + 4;
        QSize need;
        if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button)) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = text;
            const auto type = qobject_cast<const QCheckBox*>(button) ? QStyle::CT_CheckBox : QStyle::CT_RadioButton;
            need = button->style()->sizeFromContents(type, &option, QSize(textWidth, button->fontMetrics().height()), button);
        } else {
            // The text, the button's margin and its frame (not the style's wish for a minimum
            // width, which a small "..." button need not meet).
            const QStyle* style = button->style();
            need = QSize(textWidth + style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                             2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button),
                         0);
        }
        if (need.width() > button->width())
            tooWide(window, button, text, need.width(), button->width());
    }

    void checkGroup(const QString& window, const QGroupBox* group)
    {
        const QString title = shownText(group->title());
        const int need = group->fontMetrics().horizontalAdvance(title) + 2 * group->fontMetrics().averageCharWidth();
        if (!title.isEmpty() && need > group->width())
            tooWide(window, group, title, need, group->width());
    }

    std::vector<std::string> problems_;
};

class Shots {
public:
    Shots(QString outDir, QString suffix) : outDir_(std::move(outDir)), suffix_(std::move(suffix)) {}

    void take(const QString& name, QWidget* window, const MayElide& mayElide = {})
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        checker_.check(name + suffix_, window, mayElide);
        if (outDir_.isEmpty())
            return;
        const QString file = outDir_ + QLatin1Char('/') + name + suffix_ + QLatin1String(".png");
        if (!window->grab().save(file))
            std::fprintf(stderr, "cannot write %s\n", file.toLocal8Bit().constData());
        ++saved_;
    }

    const Checker& checker() const { return checker_; }
    int saved() const { return saved_; }

private:
    QString outDir_;
    QString suffix_;
    Checker checker_;
    int saved_ = 0;
};

void prepareProgramDirectory(const std::string& dir)
{
    writeFile(dir + base::kMailerDatabaseName, kMailerDatabase);
    writeFile(dir + base::kTrashFileName,
              trashRecord(1, "\"Cheap Watches\" <offers@watches.example>", "Cheap watches, today only") +
                  trashRecord(2, "Lottery Office <winner@lottery.example>", "You have won 1,000,000 (ONE MILLION) EUR") +
                  trashRecord(3, "noreply@pharmacy.example", "Your order is ready") +
                  trashRecord(4, "\"Sender with a rather long display name\" <someone@a-very-long-domain-name.example>",
                              "A subject line that goes on and on, much longer than the column that shows it"));
    std::filesystem::create_directories(dir + "help");
    for (const auto& page : std::filesystem::directory_iterator(SORRELIND_SOURCE_DIR "/data/help"))
        std::filesystem::copy_file(page.path(), dir + "help/" + page.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
}

void storeSettings(bool withPassword)
{
    settings::Settings() = {};
    auto& s = settings::Settings();
    s.pop3ServerAddress = "pop.mail.example-provider.com";
    s.login = "jane.doe@example-provider.com";
    s.connection = "No Dial Up Connection";
    s.password = withPassword ? "secret" : "";
    s.collectAfterwards = true;
    s.mailerChoice = "Alpha Mail";
    settings::SaveSettings();
}

void runWindows(Shots& shots)
{
    run::ClearingRun clearing;
    run::TfrmRun window(clearing);

    storeSettings(true);
    window.show();
    window.Timer1->stop(); // the window only shows; no run starts
    window.lblStatusMessage->setText(QString::fromLatin1(kStatus));
    window.lblGrandTotal->setText(QString::fromLatin1(kGrandTotal));
    // The line with the login and the server's name is as long as they are: on a narrow screen
    // (or at 200 % on 1280 pixels) it is elided rather than make the window wider than half the
    // screen. The status line, the grand total and the password row always show whole.
    shots.take(QStringLiteral("run"), &window, {window.lblInfo1});

    window.lblStatusMessage->setText(QString::fromLatin1(kLongError));
    shots.take(QStringLiteral("run-error"), &window, {window.lblInfo1, window.lblStatusMessage});
    window.hide();

    storeSettings(false);
    window.show();
    window.Timer1->stop();
    shots.take(QStringLiteral("run-password"), &window, {window.lblInfo1});
    window.hide();
}

void otherWindows(Shots& shots)
{
    {
        app::TfrmNewSplash splash;
        splash.show();
        shots.take(QStringLiteral("splash"), &splash);
    }
    {
        platform::TfrmNotify* note = platform::ShowNotification(app::kNoNotificationAreaText, base::kApplicationTitle, true);
        shots.take(QStringLiteral("notification"), note);
        delete note;
    }
    {
        run::TfrmPerform review;
        review.ReviewTrash();
        review.ListView1->selectRow(1);
        shots.take(QStringLiteral("trash-review"), &review);
        review.hide();
    }
    {
        platform::ShowHelpWindow(0);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == QLatin1String("Sorrelind Help")) {
                shots.take(QStringLiteral("help"), w);
                delete w;
            }
    }
}

void wizardPages(Shots& shots)
{
    storeSettings(true);
    auto& dialogs = dynamic_cast<platform::ScriptedDialogs&>(platform::dialogs());
    wizard::TWizard& w = wizard::TWizard::Instance();
    w.Open("Version: " + std::string(base::kProductTitle));
    const char* const names[] = {"wizard-1-welcome", "wizard-2-mailer", "wizard-3-mailbox",
                                 "wizard-4-schedule", "wizard-5-addresses", "wizard-6-lists"};
    for (int page = 0; page < 6; ++page) {
        QWidget* current = w.Current();
        if (!current) {
            std::fprintf(stderr, "the wizard stopped before page %d\n", page + 1);
            return;
        }
        shots.take(QString::fromLatin1(names[page]), current);
        if (page == 5)
            break;
        // Forward as a user would; a question on the way (no program file found) is ignored.
        dialogs.answers.push_back(platform::Button::Ignore);
        for (QPushButton* b : current->findChildren<QPushButton*>())
            if (shownText(b->text()) == QLatin1String("Next >>")) {
                b->click();
                break;
            }
        dialogs.answers.clear();
    }
    w.Cancel(w.Current());
    wizard::TWizard::Reset();
}

} // namespace

// The offscreen platform's notes that it cannot raise windows say nothing about the windows.
void quietPlatformNotes(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    if (type == QtFatalMsg)
        std::abort();
}

int main(int argc, char** argv)
{
    qInstallMessageHandler(quietPlatformNotes);
    QString outDir;
    QList<int> points{9, 14};
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString option = QString::fromLocal8Bit(argv[i]);
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (option == QLatin1String("--out"))
            outDir = value;
        else if (option == QLatin1String("--points")) {
            points.clear();
            for (const QString& p : value.split(QLatin1Char(',')))
                points << p.toInt();
        }
    }

    // A private program and settings directory; offscreen when there is no display.
    const std::string dir = QDir::tempPath().toStdString() + "/sorrelind-shots-" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(dir);
    ::setenv("SORRELIND_HOME", dir.c_str(), 1);
    ::setenv("SORRELIND_CONFIG_DIR", dir.c_str(), 1);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        std::filesystem::create_directories(dir + "runtime");
        std::filesystem::permissions(dir + "runtime", std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", (dir + "runtime").c_str(), 1);
    }
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    platform::SetProgramDirectory(dir);
    prepareProgramDirectory(dir);

    QApplication application(argc, argv);
    platform::setDialogs(std::make_unique<platform::ScriptedDialogs>());
    // The wizard's end and the run's follow-ups do nothing here.
    run::Hooks().finishActivity = [] {};
    run::Hooks().endProgram = [] {};
    run::Hooks().reviewTrash = [] {};
    run::Hooks().collectMail = [](const run::StatusLine&) {};
    base::State().productTitle = base::kProductTitle;
    if (!outDir.isEmpty())
        QDir().mkpath(outDir);

    const char* scaleText = std::getenv("QT_SCALE_FACTOR");
    const QString scale = QString::fromLatin1(scaleText && *scaleText ? scaleText : "1");
    std::vector<std::string> problems;
    int saved = 0;
    for (int size : points) {
        QFont font = QApplication::font();
        font.setPointSize(size);
        QApplication::setFont(font);
        Shots shots(outDir, QStringLiteral("-%1pt-%2x").arg(size).arg(scale));
        runWindows(shots);
        otherWindows(shots);
        wizardPages(shots);
        problems.insert(problems.end(), shots.checker().problems().begin(), shots.checker().problems().end());
        saved += shots.saved();
    }
    std::filesystem::remove_all(dir);

    for (const std::string& p : problems)
        std::printf("CLIPPED %s\n", p.c_str());
    std::printf("%s: %d window(s) saved, %zu text(s) that do not fit, platform %s, scale %s\n",
                problems.empty() ? "fit" : "FAIL", saved, problems.size(),
                QGuiApplication::platformName().toLocal8Bit().constData(), scale.toLocal8Bit().constData());
    return problems.empty() ? 0 : 1;
}
