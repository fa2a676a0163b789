#include "wizard/MiscOpt.h"

#include "base/FileNames.h"
#include "platform/FitLabel.h"
#include "platform/Paths.h"
#include "settings/inistuff.h"
#include "wizard/AddressListView.h"
#include "wizard/Unwanted.h"
#include "wizard/Wizard.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace wizard {

namespace {
std::string s(const QString& q) { return q.toLocal8Bit().toStdString(); }
} // namespace

TfrmMiscOpts::TfrmMiscOpts()
    : TWizardPage(QStringLiteral("Miscellaneous Options"), 0),
      Label2(new QLabel(QStringLiteral("Enter all your e-mail addresses below."), this)), txtAddress(new QLineEdit(this)),
      lstMyAddresses(new TAddressListView(settings::Settings().myAddresses, this)),
      btnAdd(new QPushButton(QStringLiteral(">"), this)), btnRemove(new QPushButton(QStringLiteral("<"), this))
{
    settings::AddressBox& mine = settings::Settings().myAddresses;
    mine = settings::AddressBox{};
    settings::LoadAddressBox(mine, platform::ProgramDirectory() + base::kOwnAddressesFileName);
    lstMyAddresses->Refresh();

    txtAddress->setToolTip(QString::fromLatin1(kAddressHint));
    lstMyAddresses->setToolTip(QStringLiteral("Mail from, to or with \"reply-to\" set to these addresses will never be trashed"));
    lstMyAddresses->setProperty(kHelpContextProperty, kMyAddressesHelpContext);
    btnAdd->setToolTip(QStringLiteral("Add to the list"));
    btnRemove->setToolTip(QStringLiteral("Remove from the list"));
    auto* lblAddress = new QLabel(QStringLiteral("&Address to add"), this);
    lblAddress->setBuddy(txtAddress);
    auto* lblList = new QLabel(QStringLiteral("List of &my addresses"), this);
    lblList->setBuddy(lstMyAddresses);
    for (QPushButton* b : {btnAdd, btnRemove})
        b->setFixedWidth(platform::FontScaled(this, 36));

    auto* grid = new QGridLayout;
    grid->addWidget(lblAddress, 0, 0);
    grid->addWidget(lblList, 0, 2);
    grid->addWidget(txtAddress, 1, 0, Qt::AlignTop);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnRemove);
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(lstMyAddresses, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    Body()->addWidget(Label2);
    Body()->addLayout(grid);

    connect(txtAddress, &QLineEdit::textChanged, this, [this] { ApplyEnabling(); });
    connect(lstMyAddresses, &TAddressListView::selectionMoved, this, [this] { ApplyEnabling(); });
    OnClick(btnAdd, "TfrmMiscOpts.btnAddClick", [this] {
        if (!settings::CanAddEntry(s(txtAddress->text())))
            return;
        settings::AddEntry(lstMyAddresses->Box(), s(txtAddress->text()));
        txtAddress->clear();
        lstMyAddresses->Refresh();
        ApplyEnabling();
    });
    auto remove = [this] {
        txtAddress->setText(QString::fromLocal8Bit(settings::RemoveSelectedEntry(lstMyAddresses->Box())));
        lstMyAddresses->Refresh();
        ApplyEnabling();
    };
    OnClick(btnRemove, "TfrmMiscOpts.btnRemoveClick", remove);
    connect(lstMyAddresses, &QListWidget::itemDoubleClicked, this, [remove] { Guarded("TfrmMiscOpts.lstDblClick", remove); });
    OnClick(btnBack, "TfrmMiscOpts.btnBackClick", [] { TWizard::Instance().MiscOptsBack(); });
    OnClick(btnNext, "TfrmMiscOpts.btnNextClick", [] {
        settings::SettingsRecord& r = settings::Settings();
        settings::LoadAddressBox(r.alwaysReject, platform::ProgramDirectory() + base::kAlwaysRejectFileName);
        settings::LoadAddressBox(r.alwaysAccept, platform::ProgramDirectory() + base::kAlwaysAcceptFileName);
        TWizard::Instance().MiscOptsNext();
    });
    ApplyEnabling();
    txtAddress->setFocus();
}

void TfrmMiscOpts::ApplyEnabling()
{
    btnAdd->setEnabled(settings::CanAddEntry(s(txtAddress->text())));
    btnRemove->setEnabled(settings::CanRemoveEntry(lstMyAddresses->Box()));
}

} // namespace wizard
