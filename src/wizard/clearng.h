#pragma once
// Page 4 of the wizard, "Spam clearing": when runs start by themselves ("&Daily at" a time,
// optionally at weekends, "&Every" so many hours and minutes, or "&On demand only") and what
// happens after a run.

#include "wizard/WizardPage.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace wizard {

inline constexpr int kClearingHelpContext = 10;
inline constexpr int kDailyHelpContext = 13;
inline constexpr int kOnDemandHelpContext = 14;
inline constexpr int kCollectHelpContext = 15;
inline constexpr int kEveryHelpContext = 19;
inline constexpr int kStayConnectedHelpContext = 32;
inline constexpr int kCollectNotPossibleHelpContext = 9903;
inline constexpr int kStayConnectedWarningHelpContext = 9905;

class TfrmClearing : public TWizardPage {
    Q_OBJECT
public:
    TfrmClearing();

    QGroupBox* grpWhen;
    QRadioButton* optDaily;
    QLineEdit* txtDailyTime;
    QCheckBox* chkWeekends;
    QRadioButton* optEvery;
    QLineEdit* txtEvery;
    QRadioButton* optOnDemand;
    QCheckBox* chkMinimize;
    QCheckBox* chkStartWithSession;
    QGroupBox* grpAfter;
    QCheckBox* chkReviewTrash;
    QCheckBox* chkStayConnected;
    QCheckBox* chkCollect;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ApplyEnabling();
    void StoreFields();
    void StayConnectedWarning();
    void CollectClicked();
    void Next();
    bool loading_ = false;
};

} // namespace wizard
