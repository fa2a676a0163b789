#pragma once
// Page 1 of the wizard, "Sorrelind Properties": the greeting and the "Special" group (unload the
// resident program, review the trash, the about box). Showing it loads the settings once per
// opening of the wizard.

#include "wizard/WizardPage.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace wizard {

inline constexpr int kWelcomeHelpContext = 1;
inline constexpr int kUnloadHelpContext = 33;

// The about box text: the version label, the database version when it has identified itself,
// the notice line and the grand total.
std::string AboutText(const std::string& versionLabelText);

class TfrmWelcome : public TWizardPage {
    Q_OBJECT
public:
    TfrmWelcome();

    QLabel* Label2;
    QGroupBox* grpSpecial;
    QPushButton* btnUnload;
    QLabel* lblUnload;
    QPushButton* btnReviewTrash;
    QPushButton* btnAbout;

protected:
    void showEvent(QShowEvent* event) override;
    void CloseAsked() override;

private:
    void Unload();
    void PictureClick();
};

} // namespace wizard
