#include "wizard/clearng.h"

#include "base/deblog.h"
#include "mailer/selmailr.h"
#include "platform/Dialogs.h"
#include "platform/FitLabel.h"
#include "settings/inistuff.h"
#include "settings/ScheduleFields.h"
#include "wizard/Wizard.h"
#include "wizard/selmailr.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace wizard {

namespace {

QString q(const std::string& s) { return QString::fromLocal8Bit(s); }
std::string s(const QString& q) { return q.toLocal8Bit().toStdString(); }

// Whether the e-mail program chosen on page 2 can be driven to collect mail, and whether page 2
// can locate it at all.
bool chosenMailerCanCollect()
{
    TfrmSelectMailer* page2 = TWizard::Instance().SelectMailer();
    return mailer::CanTrigger(settings::Settings().mailerChoice) && page2 && page2->Choice.LocateEnabled();
}

bool chosenMailerLocated()
{
    TfrmSelectMailer* page2 = TWizard::Instance().SelectMailer();
    return page2 && page2->Choice.PathValid();
}

} // namespace

TfrmClearing::TfrmClearing()
    : TWizardPage(QStringLiteral("Spam clearing"), kClearingHelpContext),
      grpWhen(new QGroupBox(QStringLiteral("When to clear spam"), this)),
      optDaily(new QRadioButton(QStringLiteral("&Daily at"), grpWhen)), txtDailyTime(new QLineEdit(grpWhen)),
      chkWeekends(new QCheckBox(QStringLiteral("&Weekends too"), grpWhen)),
      optEvery(new QRadioButton(QStringLiteral("&Every"), grpWhen)), txtEvery(new QLineEdit(grpWhen)),
      optOnDemand(new QRadioButton(QStringLiteral("&On demand only"), grpWhen)),
      chkMinimize(new QCheckBox(QStringLiteral("Minimi&ze Clearing Dialog"), this)),
      chkStartWithSession(new QCheckBox(QStringLiteral("Start with the desktop &session"), this)),
      grpAfter(new QGroupBox(QStringLiteral("After clearing spam"), this)),
      chkReviewTrash(new QCheckBox(QStringLiteral("&Review Trash"), grpAfter)),
      chkStayConnected(new QCheckBox(QStringLiteral("Sta&y connected"), grpAfter)),
      chkCollect(new QCheckBox(QStringLiteral("&Try to collect and send mail"), grpAfter))
{
    // Hours with one or two digits, two digits of minutes, five characters at most.
    const QRegularExpression timeForm(QStringLiteral("\\d{0,2}(:\\d{0,2})?"));
    for (QLineEdit* field : {txtDailyTime, txtEvery}) {
        field->setValidator(new QRegularExpressionValidator(timeForm, field));
        field->setMaxLength(5);
        field->setFixedWidth(platform::FontScaled(this, 70));
        field->setPlaceholderText(QStringLiteral("hh:mm"));
    }
    chkCollect->setToolTip(QStringLiteral("Gives best protection"));
    optDaily->setProperty(kHelpContextProperty, kDailyHelpContext);
    chkWeekends->setProperty(kHelpContextProperty, kDailyHelpContext);
    optOnDemand->setProperty(kHelpContextProperty, kOnDemandHelpContext);
    txtDailyTime->setProperty(kHelpContextProperty, kDailyHelpContext);
    optEvery->setProperty(kHelpContextProperty, kEveryHelpContext);
    txtEvery->setProperty(kHelpContextProperty, kEveryHelpContext);
    chkCollect->setProperty(kHelpContextProperty, kCollectHelpContext);
    chkStayConnected->setProperty(kHelpContextProperty, kStayConnectedHelpContext);

    auto* when = new QGridLayout(grpWhen);
    when->addWidget(optDaily, 0, 0);
    when->addWidget(txtDailyTime, 0, 1);
    when->addWidget(chkWeekends, 0, 2);
    when->addWidget(optEvery, 1, 0);
    when->addWidget(txtEvery, 1, 1);
    when->addWidget(optOnDemand, 2, 0, 1, 3);
    when->setColumnStretch(2, 1);
    auto* after = new QVBoxLayout(grpAfter);
    for (QCheckBox* c : {chkReviewTrash, chkStayConnected, chkCollect})
        after->addWidget(c);
    Body()->addWidget(grpWhen);
    auto* options = new QHBoxLayout;
    options->addWidget(chkMinimize);
    options->addWidget(chkStartWithSession);
    options->addStretch(1);
    Body()->addLayout(options);
    chkStartWithSession->setToolTip(QStringLiteral("Start Sorrelind with its tray icon when you log in"));
    Body()->addWidget(grpAfter);

    for (QRadioButton* option : {optDaily, optEvery, optOnDemand})
        connect(option, &QRadioButton::clicked, this, [this] {
            Guarded("TfrmClearing.optClick", [this] {
                ApplyEnabling();
                StoreFields();
                StayConnectedWarning();
            });
        });
    connect(chkStayConnected, &QCheckBox::clicked, this, [this] {
        Guarded("TfrmClearing.chkStayConnectedClick", [this] {
            StoreFields();
            StayConnectedWarning();
        });
    });
    connect(chkCollect, &QCheckBox::clicked, this, [this] { Guarded("TfrmClearing.chkCollectClick", [this] { CollectClicked(); }); });
    connect(chkStartWithSession, &QCheckBox::toggled, this, [this](bool on) {
        if (!loading_)
            TWizard::Instance().startWithSession = on;
    });
    for (QCheckBox* c : {chkWeekends, chkMinimize, chkReviewTrash})
        connect(c, &QCheckBox::toggled, this, [this] { StoreFields(); });
    for (QLineEdit* field : {txtDailyTime, txtEvery})
        connect(field, &QLineEdit::textChanged, this, [this] { StoreFields(); });
    OnClick(btnBack, "TfrmClearing.btnBackClick", [] { TWizard::Instance().ClearingBack(); });
    OnClick(btnNext, "TfrmClearing.btnNextClick", [this] { Next(); });
}

void TfrmClearing::showEvent(QShowEvent* event)
{
    TWizardPage::showEvent(event);
    const settings::SettingsRecord& r = settings::Settings();
    loading_ = true;
    optDaily->setChecked(r.schedule == settings::Schedule::Daily);
    optEvery->setChecked(r.schedule == settings::Schedule::Every);
    optOnDemand->setChecked(r.schedule == settings::Schedule::OnDemand);
    if (r.schedule == settings::Schedule::None) {
        // No option chosen in the file: none is shown selected.
        for (QRadioButton* o : {optDaily, optEvery, optOnDemand}) {
            o->setAutoExclusive(false);
            o->setChecked(false);
            o->setAutoExclusive(true);
        }
    }
    txtDailyTime->setText(q(r.dailyTime));
    txtEvery->setText(q(r.frequency));
    chkWeekends->setChecked(r.weekends);
    chkMinimize->setChecked(r.minimizeRunWindow);
    chkStartWithSession->setChecked(TWizard::Instance().startWithSession);
    chkReviewTrash->setChecked(r.reviewTrash);
    chkStayConnected->setChecked(r.stayConnected);
    chkCollect->setChecked(r.collectAfterwards);
    loading_ = false;
    if (!mailer::CanTrigger(r.mailerChoice))
        chkCollect->setChecked(false);
    ApplyEnabling();
    StoreFields();
}

void TfrmClearing::ApplyEnabling()
{
    txtDailyTime->setEnabled(optDaily->isChecked());
    chkWeekends->setEnabled(optDaily->isChecked());
    txtEvery->setEnabled(optEvery->isChecked());
}

void TfrmClearing::StoreFields()
{
    if (loading_)
        return;
    settings::SettingsRecord& r = settings::Settings();
    r.schedule = optDaily->isChecked()      ? settings::Schedule::Daily
                 : optEvery->isChecked()    ? settings::Schedule::Every
                 : optOnDemand->isChecked() ? settings::Schedule::OnDemand
                                            : settings::Schedule::None;
    r.dailyTime = s(txtDailyTime->text());
    r.frequency = s(txtEvery->text());
    r.weekends = chkWeekends->isChecked();
    r.minimizeRunWindow = chkMinimize->isChecked();
    r.reviewTrash = chkReviewTrash->isChecked();
    r.stayConnected = chkStayConnected->isChecked();
    r.collectAfterwards = chkCollect->isChecked();
}

void TfrmClearing::StayConnectedWarning()
{
    base::Checkpoint = 3200;
    if (chkStayConnected->isChecked() && isVisible() && !optOnDemand->isChecked())
        platform::ShowBox(platform::BoxKind::Warning,
                          "You have selected \"Stay Connected\" with scheduled operation. This could result in lengthy "
                          "connections going unnoticed",
                          platform::Button::Ok | platform::Button::Help, kStayConnectedWarningHelpContext);
    base::Checkpoint = 3299;
}

void TfrmClearing::CollectClicked()
{
    if (!isVisible())
        return;
    base::Checkpoint = 3000;
    if (chkCollect->isChecked() && !chosenMailerCanCollect()) {
        platform::ShowBox(platform::BoxKind::Error,
                          "This cannot be checked because the e-mail program selected is Unlisted or not capable of "
                          "being triggered to collect mail.",
                          platform::Button::Ok | platform::Button::Help, kCollectNotPossibleHelpContext);
        chkCollect->setChecked(false);
    }
    if (chkCollect->isChecked() && !chosenMailerLocated()) {
        platform::ShowBox(platform::BoxKind::Error,
                          "This cannot be checked because you did not select and/or locate an e-mail program. Press "
                          "\"Back\" a couple of times if you want to resolve this.");
        chkCollect->setChecked(false);
    }
    StoreFields();
    base::Checkpoint = 3099;
}

void TfrmClearing::Next()
{
    // The "Every" field is checked whichever option is chosen; a field that does not convert
    // (an hour of 24 or more) throws, which the click's guard reports, and the page stays.
    if (!settings::EveryFieldLongEnough(s(txtEvery->text()))) {
        platform::ShowBox(platform::BoxKind::Error, settings::kEveryTooShortText);
        txtEvery->setFocus();
        return;
    }
    // A daily time the scheduler could not read would be reported at every tick: refuse it here.
    if (optDaily->isChecked())
        settings::ScheduleFieldSeconds(s(txtDailyTime->text()));
    StoreFields();
    TWizard::Instance().ClearingNext();
}

} // namespace wizard
