#pragma once
// Page 5 of the wizard, "Miscellaneous Options": the user's own addresses. The page is created
// anew whenever the schedule page moves forward and starts from MyAddresses.dat, so additions
// not yet saved are gone after Back and Next.

#include "wizard/WizardPage.h"

class QLabel;
class QLineEdit;

namespace wizard {

class TAddressListView;

inline constexpr int kMyAddressesHelpContext = 22;
inline constexpr const char* kAddressHint = "Must contain at least one '@' and one '.'";

class TfrmMiscOpts : public TWizardPage {
    Q_OBJECT
public:
    TfrmMiscOpts();

    QLabel* Label2;
    QLineEdit* txtAddress;
    TAddressListView* lstMyAddresses;
    QPushButton* btnAdd;
    QPushButton* btnRemove;

private:
    void ApplyEnabling();
};

} // namespace wizard
