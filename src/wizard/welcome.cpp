#include "wizard/welcome.h"

#include "base/deblog.h"
#include "base/error.h"
#include "base/ProgramState.h"
#include "base/readastr.h"
#include "detect/SpamDatabase.h"
#include "platform/Dialogs.h"
#include "platform/FitLabel.h"
#include "platform/Paths.h"
#include "platform/notify.h"
#include "run/grandtot.h"
#include "run/ClearingRun.h"
#include "settings/inistuff.h"
#include "wizard/Wizard.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <filesystem>

namespace wizard {

namespace {
// Read by the picture's debug click: a developer's note shown in a notification.
constexpr const char* kPictureNoteFile = "t.dat";
} // namespace

std::string AboutText(const std::string& versionLabelText)
{
    std::string text = versionLabelText + "\r\n";
    if (!detect::DatabaseVersionText().empty())
        text += "Vedazeve " + detect::DatabaseVersionText() + "\r\n";
    text += "Sorrelind, a spam filter for POP3 mailboxes. Copyright (C) 2026 the Sorrelind developers.\r\n";
    text += "Grand total: " + run::StatisticsText();
    return text;
}

TfrmWelcome::TfrmWelcome()
    : TWizardPage(QStringLiteral("Sorrelind Properties"), kWelcomeHelpContext),
      Label2(new QLabel(QStringLiteral("This program will complete the installation of your Sorrelind system or adjust it"), this)),
      grpSpecial(new QGroupBox(QStringLiteral("Special"), this)), btnUnload(new QPushButton(QStringLiteral("..."), grpSpecial)),
      lblUnload(new QLabel(QStringLiteral("&Unload Sorrelind now and remove Tray Icon"), grpSpecial)),
      btnReviewTrash(new QPushButton(QStringLiteral("..."), grpSpecial)),
      btnAbout(new QPushButton(QStringLiteral("..."), grpSpecial))
{
    // A new Welcome page loads the settings again when it is first shown.
    base::State().wizardLoaded = false;
    Label2->setWordWrap(true);
    auto* grid = new QGridLayout(grpSpecial);
    auto* lblReview = new QLabel(QStringLiteral("&Review Trash"), grpSpecial);
    auto* lblAbout = new QLabel(QStringLiteral("&About Sorrelind"), grpSpecial);
    const std::pair<QPushButton*, QLabel*> rows[] = {{btnUnload, lblUnload}, {btnReviewTrash, lblReview}, {btnAbout, lblAbout}};
    int row = 0;
    for (auto [button, label] : rows) {
        button->setFixedSize(platform::FontScaled(this, QSize(28, 22)));
        label->setBuddy(button);
        grid->addWidget(button, row, 0);
        grid->addWidget(label, row++, 1);
    }
    grid->setColumnStretch(1, 1);
    btnUnload->setProperty(kHelpContextProperty, kUnloadHelpContext);
    Body()->addWidget(Label2);
    Body()->addSpacing(20);
    Body()->addWidget(grpSpecial);
    btnBack->setEnabled(false);

    OnClick(btnNext, "TfrmWelcome.btnNextClick", [] { TWizard::Instance().WelcomeNext(); });
    OnClick(btnUnload, "TfrmWelcome.btnUnloadClick", [this] { Unload(); });
    OnClick(btnReviewTrash, "TfrmWelcome.btnReviewTrashClick", [] {
        if (run::Hooks().reviewTrash)
            run::Hooks().reviewTrash();
    });
    OnClick(btnAbout, "TfrmWelcome.btnAboutClick", [] {
        platform::ShowBox(platform::BoxKind::Information, AboutText(TWizard::Instance().VersionLabelText()));
    });
    connect(this, &TWizardPage::pictureClicked, this, [this] { PictureClick(); });
}

void TfrmWelcome::showEvent(QShowEvent* event)
{
    TWizardPage::showEvent(event);
    const base::ProgramState& state = base::State();
    btnUnload->setEnabled(state.switches.tray);
    lblUnload->setEnabled(state.switches.tray);
    grpSpecial->setVisible(!state.switches.noSpecial);
    Guarded("TfrmWelcome.FormShow", [] {
        if (!base::State().wizardLoaded) {
            settings::LoadSettings();
            base::State().wizardLoaded = true;
        }
    });
}

void TfrmWelcome::CloseAsked() { base::WriteLog("108"); }

void TfrmWelcome::Unload()
{
    base::WriteLog("82");
    base::RemoveRunningFlag();
    base::WriteLog("83");
    hide();
    QCoreApplication::exit(0);
    base::WriteLog("84");
}

void TfrmWelcome::PictureClick()
{
    std::string note;
    try {
        note = base::ReadFileString(platform::ProgramDirectory() + kPictureNoteFile);
    } catch (const base::FileError&) {
        // A missing note shows an empty notification.
    }
    platform::ShowNotification(note, "qwerty", true);
}

} // namespace wizard
