#pragma once
// Page 2 of the wizard, "Identify your e-mail program": the known e-mail programs, how to find
// the chosen one's program file, and the candidate paths. The state and the actions live in
// mailer::TMailerChoice; this page shows them and passes the clicks on.

#include "mailer/MailerChoice.h"
#include "wizard/WizardPage.h"

class QComboBox;
class QFileDialog;
class QLabel;
class QRadioButton;
class QButtonGroup;
class QGroupBox;

namespace wizard {

class TfrmSelectMailer : public TWizardPage {
    Q_OBJECT
public:
    TfrmSelectMailer();

    mailer::TMailerChoice Choice;

    QLabel* Label2;
    QComboBox* cboMailerName;
    QPushButton* btnDetails;
    QGroupBox* optLocationMethod;
    QButtonGroup* methods;
    QPushButton* btnScan;
    QComboBox* cboGroup;
    QLabel* Label3;
    QComboBox* cboMailerPaths;
    QLabel* lblPleaseWait;

    // The open-file dialog of the manual browse; tests replace it through Choice.browse.
    std::optional<std::string> BrowseFor(const std::string& folder);

    // The mailbox page's wait state during a search: the paths list hidden behind the wait
    // text, the navigation and Locate disabled; Cancel stops the search.
    bool Searching() const { return searching_; }

protected:
    void showEvent(QShowEvent* event) override;
    // During a search, "&Cancel" (and the close box) stops the search and leaves the wizard open.
    void CancelClicked() override;

private:
    void ShowChoice();
    void ApplyEnabling();
    mailer::SearchResult RunSearch(const std::string& pattern);
    bool searching_ = false;
    bool cancelSearch_ = false;
    bool updating_ = false;
};

} // namespace wizard
