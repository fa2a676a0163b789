#include "wizard/Unwanted.h"

#include "platform/FitLabel.h"
#include "settings/inistuff.h"
#include "wizard/AddressListView.h"
#include "wizard/MiscOpt.h"
#include "wizard/Wizard.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace wizard {

namespace {
std::string s(const QString& q) { return q.toLocal8Bit().toStdString(); }
} // namespace

TfrmUnwanted::TfrmUnwanted()
    : TWizardPage(QStringLiteral("Manual Settings"), kUnwantedHelpContext),
      Label2(new QLabel(QStringLiteral("Sorrelind detects most  spam automatically but you can specifiy additional "
                                       "addresses for rejection. Also enter addresses that must always be accepted."),
                        this)),
      txtAddress(new QLineEdit(this)), lstAlwaysReject(new TAddressListView(settings::Settings().alwaysReject, this)),
      lstAlwaysAccept(new TAddressListView(settings::Settings().alwaysAccept, this)),
      btnAddReject(new QPushButton(QStringLiteral(">"), this)), btnRemoveReject(new QPushButton(QStringLiteral("<"), this)),
      btnAddAccept(new QPushButton(QStringLiteral(">"), this)), btnRemoveAccept(new QPushButton(QStringLiteral("<"), this))
{
    Label2->setWordWrap(true);
    btnNext->setText(QStringLiteral("&Finish"));
    txtAddress->setToolTip(QString::fromLatin1(kAddressHint));
    lstAlwaysReject->setToolTip(QStringLiteral("Mail from these addresses will always be trashed"));
    lstAlwaysReject->setProperty(kHelpContextProperty, kAlwaysRejectHelpContext);
    lstAlwaysAccept->setToolTip(QStringLiteral("Mail from, to or with \"reply-to\" set to these addresses will never be trashed"));
    lstAlwaysAccept->setProperty(kHelpContextProperty, kAlwaysAcceptHelpContext);
    for (QPushButton* b : {btnAddReject, btnAddAccept})
        b->setToolTip(QStringLiteral("Add to the list"));
    for (QPushButton* b : {btnRemoveReject, btnRemoveAccept})
        b->setToolTip(QStringLiteral("Remove from the list"));
    for (QPushButton* b : {btnAddReject, btnRemoveReject, btnAddAccept, btnRemoveAccept})
        b->setFixedWidth(platform::FontScaled(this, 36));

    auto* lblAddress = new QLabel(QStringLiteral("&Address to add to list"), this);
    lblAddress->setBuddy(txtAddress);
    auto* lblReject = new QLabel(QStringLiteral("Always reject "), this);
    auto* lblAccept = new QLabel(QStringLiteral("Always accept"), this);
    auto* grid = new QGridLayout;
    grid->addWidget(lblAddress, 0, 0);
    grid->addWidget(txtAddress, 1, 0, Qt::AlignTop);
    grid->addWidget(lblReject, 0, 2);
    grid->addWidget(lblAccept, 2, 2);
    auto buttonColumn = [this](QPushButton* add, QPushButton* remove) {
        auto* column = new QVBoxLayout;
        column->addWidget(add);
        column->addWidget(remove);
        column->addStretch(1);
        return column;
    };
    grid->addLayout(buttonColumn(btnAddReject, btnRemoveReject), 1, 1);
    grid->addWidget(lstAlwaysReject, 1, 2);
    grid->addLayout(buttonColumn(btnAddAccept, btnRemoveAccept), 3, 1);
    grid->addWidget(lstAlwaysAccept, 3, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    lstAlwaysReject->setFixedHeight(platform::FontScaled(this, 96));
    lstAlwaysAccept->setFixedHeight(platform::FontScaled(this, 96));
    Body()->addWidget(Label2);
    Body()->addLayout(grid);

    connect(txtAddress, &QLineEdit::textChanged, this, [this] { ApplyEnabling(); });
    for (TAddressListView* list : {lstAlwaysReject, lstAlwaysAccept})
        connect(list, &TAddressListView::selectionMoved, this, [this] { ApplyEnabling(); });
    OnClick(btnAddReject, "TfrmUnwanted.btnAddRejectClick", [this] { Add(lstAlwaysReject); });
    OnClick(btnAddAccept, "TfrmUnwanted.btnAddAcceptClick", [this] { Add(lstAlwaysAccept); });
    OnClick(btnRemoveReject, "TfrmUnwanted.btnRemoveRejectClick", [this] { Remove(lstAlwaysReject); });
    OnClick(btnRemoveAccept, "TfrmUnwanted.btnRemoveAcceptClick", [this] { Remove(lstAlwaysAccept); });
    // Only the "Always reject " list removes on a double click.
    connect(lstAlwaysReject, &QListWidget::itemDoubleClicked, this,
            [this] { Guarded("TfrmUnwanted.lstAlwaysRejectDblClick", [this] { Remove(lstAlwaysReject); }); });
    OnClick(btnBack, "TfrmUnwanted.btnBackClick", [] { TWizard::Instance().UnwantedBack(); });
    OnClick(btnNext, "TfrmUnwanted.btnFinishClick", [] { TWizard::Instance().Finish(); });
}

void TfrmUnwanted::showEvent(QShowEvent* event)
{
    TWizardPage::showEvent(event);
    ShowLists();
    txtAddress->setFocus();
}

void TfrmUnwanted::ShowLists()
{
    lstAlwaysReject->Refresh();
    lstAlwaysAccept->Refresh();
    ApplyEnabling();
}

void TfrmUnwanted::ApplyEnabling()
{
    const bool canAdd = settings::CanAddEntry(s(txtAddress->text()));
    btnAddReject->setEnabled(canAdd);
    btnAddAccept->setEnabled(canAdd);
    btnRemoveReject->setEnabled(settings::CanRemoveEntry(lstAlwaysReject->Box()));
    btnRemoveAccept->setEnabled(settings::CanRemoveEntry(lstAlwaysAccept->Box()));
}

void TfrmUnwanted::Add(TAddressListView* list)
{
    if (!settings::CanAddEntry(s(txtAddress->text())))
        return;
    settings::AddEntry(list->Box(), s(txtAddress->text()));
    txtAddress->clear();
    settings::CheckBothLists(lstAlwaysReject->Box(), lstAlwaysAccept->Box());
    ShowLists();
}

void TfrmUnwanted::Remove(TAddressListView* list)
{
    txtAddress->setText(QString::fromLocal8Bit(settings::RemoveSelectedEntry(list->Box())));
    ShowLists();
}

} // namespace wizard
