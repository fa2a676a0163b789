#include "wizard/selmailr.h"

#include "base/deblog.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "run/ClearingRun.h"
#include "wizard/Wizard.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

namespace wizard {

namespace {
// With this file in the program directory a click on the picture starts the mail collection at
// once (a developer's test of the automation).
constexpr const char* kDebugFlagName = "debug.flg";
} // namespace

TfrmSelectMailer::TfrmSelectMailer()
    : TWizardPage(QStringLiteral("Identify your e-mail program"), mailer::kSelectMailerHelpContext),
      Label2(new QLabel(QStringLiteral("&1. Please find your e-mail program in the list below. Choose the one you use "
                                       "routinely for receiving mail."), this)),
      cboMailerName(new QComboBox(this)), btnDetails(new QPushButton(QStringLiteral("&Detail"), this)),
      optLocationMethod(new QGroupBox(QStringLiteral("&2. Locate it on your system"), this)),
      methods(new QButtonGroup(this)), btnScan(new QPushButton(QStringLiteral("&Locate"), this)),
      cboGroup(new QComboBox(this)), Label3(new QLabel(QStringLiteral("&3. Choose from alternatives"), this)),
      cboMailerPaths(new QComboBox(this)), lblPleaseWait(new QLabel(QStringLiteral("** PLEASE WAIT - SCANNING **"), this))
{
    Label2->setWordWrap(true);
    Label2->setBuddy(cboMailerName);
    Label3->setBuddy(cboMailerPaths);
    cboMailerName->setProperty(kHelpContextProperty, mailer::kMailerNameHelpContext);
    cboMailerPaths->setProperty(kHelpContextProperty, mailer::kMailerPathsHelpContext);
    btnDetails->setProperty(kHelpContextProperty, mailer::kDetailHelpContext);
    btnScan->setProperty(kHelpContextProperty, mailer::kLocateHelpContext);
    optLocationMethod->setProperty(kHelpContextProperty, mailer::kLocateHelpContext);
    cboMailerPaths->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboMailerPaths->setMinimumContentsLength(30);
    for (const std::string& g : mailer::ShortcutGroups())
        cboGroup->addItem(QString::fromLocal8Bit(g));

    auto* methodLayout = new QVBoxLayout(optLocationMethod);
    const char* const captions[] = {"Si&mple search - recommended", "E&xtended search", "Manual Bro&wse"};
    for (int i = 0; i < 3; ++i) {
        auto* option = new QRadioButton(QString::fromLatin1(captions[i]), optLocationMethod);
        methods->addButton(option, i);
        methodLayout->addWidget(option);
    }
    auto* dashes = new QLabel(QStringLiteral("- - - - - - - - - - - - - - - - - -"), optLocationMethod);
    dashes->setEnabled(false);
    methodLayout->addWidget(dashes);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(cboMailerName, 1);
    nameRow->addWidget(btnDetails);
    auto* locateColumn = new QVBoxLayout;
    locateColumn->addWidget(btnScan);
    locateColumn->addWidget(cboGroup);
    locateColumn->addStretch(1);
    auto* locateRow = new QHBoxLayout;
    locateRow->addWidget(optLocationMethod, 1);
    locateRow->addLayout(locateColumn);
    Body()->addWidget(Label2);
    Body()->addLayout(nameRow);
    Body()->addSpacing(6);
    Body()->addLayout(locateRow);
    Body()->addSpacing(6);
    Body()->addWidget(Label3);
    Body()->addWidget(cboMailerPaths);
    Body()->addWidget(lblPleaseWait);
    lblPleaseWait->setVisible(false);

    Choice.browse = [this](const std::string& folder) { return BrowseFor(folder); };
    Choice.search = [this](const std::string& pattern) { return RunSearch(pattern); };

    connect(cboMailerName, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!updating_)
            Guarded("TfrmSelectMailer.cboMailerNameChange", [this, index] {
                Choice.SelectName(index);
                ShowChoice();
            });
    });
    connect(cboMailerPaths, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!updating_)
            Choice.SelectPath(index);
    });
    connect(cboGroup, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!updating_)
            Choice.SelectGroup(index);
    });
    connect(methods, &QButtonGroup::idClicked, this, [this](int id) {
        Choice.SelectMethod(static_cast<mailer::LocationMethod>(id));
        ApplyEnabling();
    });
    OnClick(btnScan, "TfrmSelectMailer.btnScanClick", [this] {
        Choice.Locate();
        ShowChoice();
    });
    OnClick(btnDetails, "TfrmSelectMailer.btnDetailsClick", [this] { Choice.Detail(); });
    OnClick(btnBack, "TfrmSelectMailer.btnBackClick", [] { TWizard::Instance().SelectMailerBack(); });
    OnClick(btnNext, "TfrmSelectMailer.btnNextClick", [this] {
        if (Choice.Next())
            TWizard::Instance().SelectMailerNext();
    });
    connect(this, &TWizardPage::pictureClicked, this, [] {
        std::error_code ec;
        if (std::filesystem::exists(platform::ProgramDirectory() + kDebugFlagName, ec) && run::Hooks().collectMail)
            run::Hooks().collectMail([](const std::string& status) { base::WriteLog(status); });
    });
}

void TfrmSelectMailer::showEvent(QShowEvent* event)
{
    TWizardPage::showEvent(event);
    Guarded("TfrmSelectMailer.FormShow", [this] {
        Choice.Show();
        ShowChoice();
    });
}

void TfrmSelectMailer::CancelClicked()
{
    if (searching_)
        cancelSearch_ = true;
    else
        TWizardPage::CancelClicked();
}

void TfrmSelectMailer::ShowChoice()
{
    updating_ = true;
    cboMailerName->clear();
    for (const std::string& name : Choice.Names())
        cboMailerName->addItem(QString::fromLocal8Bit(name));
    cboMailerName->setCurrentIndex(Choice.SelectedName());
    cboMailerPaths->clear();
    for (const std::string& path : Choice.Paths())
        cboMailerPaths->addItem(QString::fromLocal8Bit(path));
    cboMailerPaths->setCurrentIndex(Choice.SelectedPath());
    cboGroup->setCurrentIndex(Choice.Group());
    methods->button(static_cast<int>(Choice.Method()))->setChecked(true);
    updating_ = false;
    ApplyEnabling();
}

void TfrmSelectMailer::ApplyEnabling()
{
    const bool locate = Choice.LocateEnabled();
    btnScan->setEnabled(locate && !searching_);
    cboMailerPaths->setEnabled(locate);
    Label3->setEnabled(locate);
    optLocationMethod->setEnabled(locate);
    btnNext->setEnabled(Choice.NextEnabled() && !searching_);
    btnBack->setEnabled(!searching_);
    btnDetails->setEnabled(Choice.DetailEnabled());
    cboGroup->setEnabled(Choice.GroupEnabled());
}

mailer::SearchResult TfrmSelectMailer::RunSearch(const std::string& pattern)
{
    searching_ = true;
    cancelSearch_ = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cboMailerPaths->setVisible(false);
    lblPleaseWait->setVisible(true);
    ApplyEnabling();
    QCoreApplication::processEvents();
    struct Restore {
        TfrmSelectMailer* page;
        ~Restore()
        {
            QApplication::restoreOverrideCursor();
            page->searching_ = false;
            page->lblPleaseWait->setVisible(false);
            page->cboMailerPaths->setVisible(true);
            page->ApplyEnabling();
        }
    } restore{this};

    mailer::SearchHooks hooks;
    hooks.searchNetworkDrive = [&pattern](const mailer::Drive& drive) {
        return platform::ShowBox(platform::BoxKind::Confirm, mailer::NetworkDriveQuestion(drive, pattern),
                                 platform::Button::Yes | platform::Button::No) == platform::Button::Yes;
    };
    hooks.keepGoing = [this] {
        QCoreApplication::processEvents();
        return !cancelSearch_;
    };
    return mailer::SearchDrives(pattern, mailer::MountedDrives(), hooks);
}

std::optional<std::string> TfrmSelectMailer::BrowseFor(const std::string& folder)
{
    QFileDialog dialog(this, QStringLiteral("Locate Shortcut to your e-mail program"), QString::fromLocal8Bit(folder));
    dialog.setNameFilters({QStringLiteral("Shortcuts (recommended) (*.desktop)"), QStringLiteral("Programs (*)")});
    dialog.setDefaultSuffix(QStringLiteral("desktop"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontResolveSymlinks);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toLocal8Bit().toStdString();
}

} // namespace wizard
