#pragma once
// What every wizard page shares: the dialog frame with the product title as caption, the wizard
// picture on the left, the heading, and the buttons "<< &Back", "&Next >>" (or "&Finish"),
// "&Cancel" and "&Help" at the bottom. The close box acts as "&Cancel"; "&Help" and F1 open the
// page's help topic. Every click handler runs through Guarded, so no failure leaves an event
// handler: it is reported through the application's error report and the page stays.

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace wizard {

// A control's own help topic, opened by F1 while it has the focus (an int property).
inline constexpr const char* kHelpContextProperty = "helpContext";

// The wizard picture, drawn at the given height for a screen of `deviceScale` device pixels a
// pixel (the program's own artwork: a sealed envelope behind a leaf-green shield).
QPixmap WizardPicture(int height, qreal deviceScale = 1.0);

// Runs the handler through the application error handler (base::GuardHandler): any exception is
// reported as "Error in " + place + ... and goes no further.
void Guarded(const char* place, const std::function<void()>& handler);

class TWizardPage : public QWidget {
    Q_OBJECT
public:
    // helpContext 0: the Help button is disabled.
    TWizardPage(const QString& heading, int helpContext);

    QLabel* imgWiz;
    QLabel* Label1; // the heading
    QPushButton* btnBack;
    QPushButton* btnNext;
    QPushButton* btnExit;
    QPushButton* btnHelp;

    int HelpContext() const { return helpContext_; }
    // F1: the topic of the focused control (or of a control around it), else the page's.
    int FocusHelpContext() const;

signals:
    void pictureClicked();

protected:
    // The page's own controls go here, between the heading and the buttons.
    QVBoxLayout* Body() const { return body_; }
    // Sets the caption; the picture is drawn anew at each show.
    void showEvent(QShowEvent* event) override;
    // The close box: "&Cancel" on every page, after CloseAsked.
    void closeEvent(QCloseEvent* event) override;
    virtual void CloseAsked() {}
    // "&Cancel" and the close box: ends the wizard without saving.
    virtual void CancelClicked();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Connects a button's click to a guarded handler.
    void OnClick(QPushButton* button, const char* place, std::function<void()> handler);

private:
    QVBoxLayout* body_;
    int helpContext_;
};

} // namespace wizard
