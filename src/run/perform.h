#pragma once
// TfrmPerform, the trash review window: the trash file as a list of removed messages, one row
// per trash record (oldest at the top), a read-only pane with the selected message, and a
// context menu to save a message, open it in the text editor and put its senders on the
// "Always accept" list. The field above the list sets how many messages the trash file keeps;
// the close step trims the file to that count and saves it.
//
// The window is created once at start-up and reused for every review; closing it hides it, it
// is never destroyed. The work is done by run::TrashReview; the window shows and forwards.

#include "run/trashreview.h"

#include <QWidget>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace run {

class TrashListModel;

// Opens the review in the one review window: returns at once, or in run mode ("/r") only after
// the window has been closed. Does nothing (but log) when no review window exists.
void ReviewTrash();

class TfrmPerform : public QWidget {
    Q_OBJECT
public:
    // The smallest client area, at a 13-pixel line; the window grows with its font.
    static constexpr int kClientWidth = 630;
    static constexpr int kClientHeight = 367;
    // Help topics: the window, the list, the message pane and the context menu.
    static constexpr int kWindowHelp = 9100;
    static constexpr int kListHelp = 27;
    static constexpr int kPaneHelp = 25;
    static constexpr int kMenuHelp = 26;

    explicit TfrmPerform(QWidget* parent = nullptr);
    ~TfrmPerform() override;

    // The one review window while it exists; null otherwise.
    static TfrmPerform* Instance();

    QLabel* lblRetain;
    QLineEdit* txtRetains;
    QPushButton* btnClose;
    QPushButton* btnHelp;
    QTableView* ListView1;
    QPlainTextEdit* txtPerform;
    QMenu* PopupMenu1;
    QAction* mnuSaveMessageAs;
    QAction* mnuOpenInTextEditor;
    QAction* mnuAddToAlwaysAccept;
    QAction* mnuShowHeaders;
    QAction* mnuShowHeadersIsDefault;
    QAction* mnuHelp;

    // Empties, shows and fills the window from the trash file; in run mode keeps the message
    // loop running until the close step has run. When the window is already shown, what it
    // holds is saved first, so the reloaded list keeps its viewed marks and shows the records a
    // run appended meanwhile.
    void ReviewTrash();

    // The close step. False when the retained count is invalid (the window stays open).
    bool CloseStep();

    // True in run mode from the start of a review until its close step has run.
    bool WaitingForClose() const { return waitingForClose_; }
    const TrashReview& review() const { return review_; }

    // The label's caption as the user reads it (without its keyboard marker).
    std::string RetainCaption() const;

    // Asks the application to end: a close request while the window is hidden comes from the
    // system before logging off or shutting down. QCoreApplication::quit unless replaced.
    std::function<void()> EndApplication;

public slots:
    void btnCloseClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The record (1-based) of the selected row; 0 when none is selected.
    int selectedRecord() const;
    void showRecord(int row, bool selectionChanged);
    void showPopupMenu(const QPoint& pos);
    void retainsFocusLost();
    void refocusRetains();
    void setBusyCursor(bool busy);
    int helpContextOf(const QWidget* widget) const;
    // Runs a handler through base::GuardHandler; after an error it also restores the cursor.
    template <typename F>
    void guarded(const char* place, F&& handler);

    TrashReview review_;
    TrashListModel* model_;
    bool waitingForClose_ = false;
    bool busyCursor_ = false;
    bool checkingRetains_ = false;
};

} // namespace run
