#pragma once
// Page 6 of the wizard, "Manual Settings": the "Always reject" list (kept sorted) and the
// "Always accept" list (in the order of adding). Every add checks that no address is in both;
// "&Finish" checks again and then saves the settings and the three lists.

#include "wizard/WizardPage.h"

class QLabel;
class QLineEdit;

namespace wizard {

class TAddressListView;

inline constexpr int kUnwantedHelpContext = 9;
inline constexpr int kAlwaysRejectHelpContext = 21;
inline constexpr int kAlwaysAcceptHelpContext = 22;

class TfrmUnwanted : public TWizardPage {
    Q_OBJECT
public:
    TfrmUnwanted();

    QLabel* Label2;
    QLineEdit* txtAddress;
    TAddressListView* lstAlwaysReject;
    TAddressListView* lstAlwaysAccept;
    QPushButton* btnAddReject;
    QPushButton* btnRemoveReject;
    QPushButton* btnAddAccept;
    QPushButton* btnRemoveAccept;

    // Shows the lists of the settings record again (after they were loaded or checked).
    void ShowLists();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ApplyEnabling();
    void Add(TAddressListView* list);
    void Remove(TAddressListView* list);
};

} // namespace wizard
