#pragma once
// The address dialog: edits the name and address of a TmsMailAddress.

#include "mime/msmsgcls.h"

#include <QDialog>

class QLineEdit;

namespace mime {

// Modal dialog captioned "Address" with the edit fields "Address" and "Name" and the buttons
// "OK" and "Cancel".
class TMailAddressDlg : public QDialog {
    Q_OBJECT
public:
    explicit TMailAddressDlg(QWidget* parent = nullptr);

    // Fills the fields from `address`.
    void SetAddress(const TmsMailAddress& address);
    // The fields' texts, each cut to 255 characters.
    TmsMailAddress Address() const;

    QLineEdit* AddressEdit() const { return txtAddress_; }
    QLineEdit* NameEdit() const { return txtName_; }

private:
    QLineEdit* txtAddress_;
    QLineEdit* txtName_;
};

// Opens the dialog on a copy of `address`; on OK the edited texts are copied back. Returns true
// for OK.
bool EditMailAddress(TmsMailAddress& address, QWidget* parent = nullptr);

} // namespace mime
