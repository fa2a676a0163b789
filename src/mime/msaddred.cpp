#include "mime/msaddred.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace mime {

TMailAddressDlg::TMailAddressDlg(QWidget* parent)
    : QDialog(parent), txtAddress_(new QLineEdit(this)), txtName_(new QLineEdit(this))
{
    setWindowTitle(tr("Address"));
    txtAddress_->setMaxLength(static_cast<int>(kMaxFieldText));
    txtName_->setMaxLength(static_cast<int>(kMaxFieldText));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow(tr("Address"), txtAddress_);
    form->addRow(tr("Name"), txtName_);
    form->addRow(buttons);
}

void TMailAddressDlg::SetAddress(const TmsMailAddress& address)
{
    txtAddress_->setText(QString::fromLocal8Bit(address.Address()));
    txtName_->setText(QString::fromLocal8Bit(address.Name()));
}

TmsMailAddress TMailAddressDlg::Address() const
{
    return TmsMailAddress(txtAddress_->text().toLocal8Bit().toStdString(),
                          txtName_->text().toLocal8Bit().toStdString());
}

bool EditMailAddress(TmsMailAddress& address, QWidget* parent)
{
    TMailAddressDlg dialog(parent);
    dialog.SetAddress(address);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    address.Assign(dialog.Address());
    return true;
}

} // namespace mime
