#include "wizard/Wizard.h"

#include "base/deblog.h"
#include "base/error.h"
#include "base/ProgramState.h"
#include "platform/Autostart.h"
#include "run/ClearingRun.h"
#include "settings/AddressBox.h"
#include "settings/inistuff.h"
#include "wizard/MailBox.h"
#include "wizard/MiscOpt.h"
#include "wizard/Unwanted.h"
#include "wizard/clearng.h"
#include "wizard/selmailr.h"
#include "wizard/welcome.h"

#include <QCoreApplication>
#include <exception>
#include <memory>

namespace wizard {

namespace {

// The pages of the process. Pages 1, 2 and 5 are replaced when the page before them moves
// forward; the others are made on first use and kept.
struct Pages {
    std::unique_ptr<TfrmWelcome> welcome;
    std::unique_ptr<TfrmSelectMailer> selectMailer;
    std::unique_ptr<TfrmMailBox> mailBox;
    std::unique_ptr<TfrmClearing> clearing;
    std::unique_ptr<TfrmMiscOpts> miscOpts;
    std::unique_ptr<TfrmUnwanted> unwanted;
};

Pages& pages()
{
    static Pages p;
    return p;
}

std::unique_ptr<TWizard>& instance()
{
    static std::unique_ptr<TWizard> w;
    return w;
}

void finishActivity()
{
    if (run::Hooks().finishActivity)
        run::Hooks().finishActivity();
}

} // namespace

TWizard& TWizard::Instance()
{
    std::unique_ptr<TWizard>& w = instance();
    if (!w) {
        w.reset(new TWizard);
        if (QCoreApplication* app = QCoreApplication::instance())
            connect(app, &QCoreApplication::aboutToQuit, app, [] { Reset(); });
    }
    return *w;
}

void TWizard::Reset()
{
    pages() = Pages{};
    instance().reset();
}

TWizard::~TWizard() = default;

void TWizard::Go(QWidget* from, QWidget* to)
{
    if (from)
        from->hide();
    current_ = to;
    to->show();
    to->raise();
    to->activateWindow();
}

void TWizard::Open(const std::string& versionLabelText)
{
    versionLabelText_ = versionLabelText;
    startWithSession = platform::StartsWithSession();
    if (current_)
        current_->hide();
    pages().welcome = std::make_unique<TfrmWelcome>();
    welcome_ = pages().welcome.get();
    Go(nullptr, welcome_);
}

void TWizard::WelcomeNext()
{
    pages().selectMailer = std::make_unique<TfrmSelectMailer>();
    selectMailer_ = pages().selectMailer.get();
    Go(welcome_, selectMailer_);
}

void TWizard::SelectMailerBack() { Go(selectMailer_, welcome_); }
void TWizard::SelectMailerNext() { Go(selectMailer_, MailBox()); }
void TWizard::MailBoxBack() { Go(mailBox_, selectMailer_); }
void TWizard::MailBoxNext() { Go(mailBox_, Clearing()); }
void TWizard::ClearingBack() { Go(clearing_, mailBox_); }

void TWizard::ClearingNext()
{
    pages().miscOpts = std::make_unique<TfrmMiscOpts>();
    miscOpts_ = pages().miscOpts.get();
    Go(clearing_, miscOpts_);
}

void TWizard::MiscOptsBack() { Go(miscOpts_, clearing_); }

void TWizard::MiscOptsNext() { Go(miscOpts_, Unwanted()); }

void TWizard::UnwantedBack() { Go(unwanted_, miscOpts_); }

TfrmMailBox* TWizard::MailBox()
{
    if (!pages().mailBox) {
        pages().mailBox = std::make_unique<TfrmMailBox>();
        mailBox_ = pages().mailBox.get();
    }
    return mailBox_;
}

TfrmClearing* TWizard::Clearing()
{
    if (!pages().clearing) {
        pages().clearing = std::make_unique<TfrmClearing>();
        clearing_ = pages().clearing.get();
    }
    return clearing_;
}

TfrmUnwanted* TWizard::Unwanted()
{
    if (!pages().unwanted) {
        pages().unwanted = std::make_unique<TfrmUnwanted>();
        unwanted_ = pages().unwanted.get();
    }
    return unwanted_;
}

void TWizard::Cancel(QWidget* page)
{
    if (page)
        page->hide();
    current_ = nullptr;
    finishActivity();
}

void TWizard::Finish()
{
    settings::SettingsRecord& s = settings::Settings();
    if (settings::CheckBothLists(s.alwaysReject, s.alwaysAccept)) {
        if (unwanted_)
            unwanted_->ShowLists();
        return;
    }
    try {
        settings::SaveSettings();
        if (startWithSession != platform::StartsWithSession())
            platform::SetStartWithSession(startWithSession);
    } catch (const std::exception& e) {
        // What was written before the failure stays written; the user can put the fault right
        // (a full disk, a read-only file) and press Finish again.
        base::ReportError("TfrmUnwanted.btnFinishClick", e.what());
        return;
    }
    if (unwanted_)
        unwanted_->hide();
    current_ = nullptr;
    finishActivity();
}

void OpenWizard(const std::string& versionLabelText) { TWizard::Instance().Open(versionLabelText); }

} // namespace wizard
