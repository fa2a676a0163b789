#include "run/perform.h"

#include "base/deblog.h"
#include "base/error.h"
#include "base/ProgramState.h"
#include "platform/DelaySec.h"
#include "platform/Dialogs.h"
#include "platform/EventWait.h"
#include "platform/FitLabel.h"
#include "platform/placefrm.h"
#include "platform/Services.h"
#include "settings/keys.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <algorithm>
#include <exception>
#include <utility>

namespace run {

namespace {

TfrmPerform* gInstance = nullptr;

constexpr const char* kCaptionSuffix = " - Trash Folder";
// The pause after the list is filled, with the message loop running, before the cursor returns.
constexpr double kSettleSeconds = 0.1;
constexpr int kRetainsMaxLength = 4;
constexpr int kStatusColumnWidth = 50;
constexpr int kFromColumnWidth = 230;

QString fromBytes(std::string_view text) { return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())); }

// The message pane shows lines; the trash file's CR LF pairs become line breaks.
QString paneText(const std::string& text)
{
    QString shown = fromBytes(text);
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return shown;
}

} // namespace

// The list's rows: status letter, From and Subject of each trash record, made into display text
// only for the rows in view, so a full trash of 9999 records fills at once.
class TrashListModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(std::vector<TrashStore::Row> rows)
    {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }

    void setStatus(int row, char status)
    {
        rows_[static_cast<size_t>(row)].status = status;
        const QModelIndex cell = index(row, 0);
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const TrashStore::Row& row = rows_[static_cast<size_t>(index.row())];
        if (role == Qt::TextAlignmentRole && index.column() == 0)
            return QVariant(Qt::AlignCenter);
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        switch (index.column()) {
        case 0: return role == Qt::DisplayRole ? QVariant(QString(QLatin1Char(row.status))) : QVariant();
        // Blanks and tabs around a value would only push it behind the cell's ellipsis.
        case 1: return fromBytes(row.from).trimmed();
        case 2: return fromBytes(row.subject).trimmed();
        default: return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const kTitles[] = {"Status", "From", "Subject"};
        return section >= 0 && section < 3 ? QVariant(QString::fromLatin1(kTitles[section])) : QVariant();
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    std::vector<TrashStore::Row> rows_;
};

void ReviewTrash()
{
    if (TfrmPerform* window = TfrmPerform::Instance())
        window->ReviewTrash();
    else
        base::WriteLog("Trash review: no review window");
}

TfrmPerform::TfrmPerform(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint)
{
    gInstance = this;
    EndApplication = [] { QCoreApplication::quit(); };
    setWindowTitle(QString::fromLatin1(base::kProductTitle) + QLatin1String(kCaptionSuffix));

    lblRetain = new QLabel(tr("Number of messages to &retain"), this);
    lblRetain->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtRetains = new QLineEdit(this);
    txtRetains->setMaxLength(kRetainsMaxLength);
    txtRetains->setFixedWidth(txtRetains->fontMetrics().horizontalAdvance(QLatin1String("99999")) + 16);
    lblRetain->setBuddy(txtRetains);
    btnClose = new QPushButton(tr("&Close"), this);
    btnHelp = new QPushButton(tr("&Help"), this);

    model_ = new TrashListModel(this);
    ListView1 = new QTableView(this);
    ListView1->setModel(model_);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setShowGrid(true);
    ListView1->setWordWrap(false);
    ListView1->setTextElideMode(Qt::ElideRight);
    ListView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListView1->verticalHeader()->hide();
    // Fixed row heights and column widths: the view never measures its 9999 rows.
    ListView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ListView1->verticalHeader()->setDefaultSectionSize(ListView1->fontMetrics().height() + 4);
    QHeaderView* columns = ListView1->horizontalHeader();
    columns->setSectionsClickable(false);
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setStretchLastSection(true);
    // The columns grow with the font; the status column keeps room for its title.
    const int titleRoom = columns->fontMetrics().horizontalAdvance(QStringLiteral("Status")) +
                          2 * columns->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, columns) +
                          columns->fontMetrics().averageCharWidth();
    columns->resizeSection(0, std::max(platform::FontScaled(this, kStatusColumnWidth), titleRoom));
    columns->resizeSection(1, platform::FontScaled(this, kFromColumnWidth));
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);

    txtPerform = new QPlainTextEdit(this);
    txtPerform->setReadOnly(true);
    txtPerform->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    txtPerform->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtPerform->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QPalette pane = txtPerform->palette();
    pane.setColor(QPalette::Base, pane.color(QPalette::Button));
    pane.setColor(QPalette::Text, pane.color(QPalette::ButtonText));
    txtPerform->setPalette(pane);

    PopupMenu1 = new QMenu(this);
    mnuSaveMessageAs = PopupMenu1->addAction(tr("Save Message &As"));
    mnuOpenInTextEditor = PopupMenu1->addAction(tr("Open in te&xt editor"));
    mnuAddToAlwaysAccept = PopupMenu1->addAction(tr("&Add to \"Always accept\" list"));
    mnuShowHeaders = PopupMenu1->addAction(tr("Show &Headers"));
    mnuShowHeaders->setCheckable(true);
    PopupMenu1->addSeparator();
    mnuShowHeadersIsDefault = PopupMenu1->addAction(tr("Sho&w Headers is Default"));
    mnuShowHeadersIsDefault->setCheckable(true);
    PopupMenu1->addSeparator();
    mnuHelp = PopupMenu1->addAction(tr("&Help"));

    auto* row = new QHBoxLayout;
    row->addWidget(lblRetain, 1);
    row->addWidget(txtRetains);
    row->addSpacing(8);
    row->addWidget(btnClose);
    row->addWidget(btnHelp);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    layout->addLayout(row);
    // The list takes the middle band, the message pane the lower half.
    layout->addWidget(ListView1, 5);
    layout->addWidget(txtPerform, 6);
    setTabOrder(txtRetains, btnClose);
    setTabOrder(btnClose, btnHelp);
    setTabOrder(btnHelp, ListView1);
    setTabOrder(ListView1, txtPerform);
    // Not sizeable: the described 630 x 367 grown with the font, and never smaller than the
    // row of controls above the list needs.
    layout->activate();
    setFixedSize(platform::FontScaled(this, QSize(kClientWidth, kClientHeight)).expandedTo(layout->totalMinimumSize()));

    const platform::ProfileFile ini = settings::SettingsProfile();
    txtRetains->setText(fromBytes(ini.ReadString(settings::kDefaultSection, settings::kRetains, settings::kRetainsDefault)));

    connect(btnClose, &QPushButton::clicked, this, &TfrmPerform::btnCloseClick);
    connect(btnHelp, &QPushButton::clicked, this, [] { platform::ShowHelp(kWindowHelp); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, btnClose, &QPushButton::click);
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] { platform::ShowHelp(helpContextOf(QApplication::focusWidget())); });

    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        guarded("perform/ListView1Change", [this] {
            const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
            if (!rows.isEmpty())
                showRecord(rows.front().row(), true);
        });
    });
    connect(ListView1, &QTableView::clicked, this, [this](const QModelIndex& index) {
        guarded("perform/ListView1Click", [&] {
            if (index.isValid() && ListView1->selectionModel()->isRowSelected(index.row(), QModelIndex()))
                showRecord(index.row(), false);
        });
    });
    connect(ListView1, &QTableView::customContextMenuRequested, this, &TfrmPerform::showPopupMenu);

    // The record commands act on the selected record, then show it again (it is marked viewed).
    const auto recordCommand = [this](QAction* action, const char* place, void (TrashReview::*command)(int)) {
        connect(action, &QAction::triggered, this, [this, place, command] {
            guarded(place, [this, command] {
                if (const int k = selectedRecord()) {
                    (review_.*command)(k);
                    showRecord(k - 1, false);
                }
            });
        });
    };
    recordCommand(mnuSaveMessageAs, "perform/SaveMessageAs", &TrashReview::SaveMessageAs);
    recordCommand(mnuOpenInTextEditor, "perform/OpenInTextEditor", &TrashReview::OpenInTextEditor);
    recordCommand(mnuAddToAlwaysAccept, "perform/AddToAlwaysAccept", &TrashReview::AddToAlwaysAccept);
    connect(mnuShowHeaders, &QAction::triggered, this, [this] {
        guarded("perform/ShowHeaders", [this] {
            review_.ToggleShowHeaders();
            if (const int k = selectedRecord())
                showRecord(k - 1, false);
            mnuShowHeaders->setChecked(review_.ShowHeaders());
        });
    });
    connect(mnuShowHeadersIsDefault, &QAction::triggered, this, [this] {
        guarded("perform/ShowHeadersisDefault", [this] {
            review_.ToggleShowHeadersDefault();
            mnuShowHeadersIsDefault->setChecked(review_.ShowHeadersDefault());
        });
    });
    connect(mnuHelp, &QAction::triggered, this, [] { platform::ShowHelp(kMenuHelp); });

    txtRetains->installEventFilter(this);
    ListView1->viewport()->installEventFilter(this);
    txtPerform->viewport()->installEventFilter(this);
    installEventFilter(this);
}

TfrmPerform::~TfrmPerform()
{
    setBusyCursor(false);
    if (gInstance == this)
        gInstance = nullptr;
}

TfrmPerform* TfrmPerform::Instance() { return gInstance; }

template <typename F>
void TfrmPerform::guarded(const char* place, F&& handler)
{
    if (!base::GuardHandler(place, std::forward<F>(handler)))
        setBusyCursor(false);
}

std::string TfrmPerform::RetainCaption() const
{
    // "&r" marks the keyboard shortcut; "&&" stands for a real ampersand.
    QString caption = lblRetain->text();
    caption.replace(QLatin1String("&&"), QString(QChar(0xFFFF)));
    caption.remove(QLatin1Char('&'));
    caption.replace(QChar(0xFFFF), QLatin1Char('&'));
    return caption.toLocal8Bit().toStdString();
}

void TfrmPerform::setBusyCursor(bool busy)
{
    if (busy == busyCursor_)
        return;
    busyCursor_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfrmPerform::ReviewTrash()
{
    guarded("perform/ReviewTrash", [this] {
        // What the window holds is saved before it is replaced by a fresh load.
        if (isVisible())
            review_.Keep();
        model_->setRows({});
        txtPerform->clear();
        if (!isVisible())
            platform::PlaceAtScreenCentre(this);
        show();
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) { // it cannot raise
            raise();
            activateWindow();
        }
        setBusyCursor(true);
        txtPerform->clear();
        const std::string& title = base::State().productTitle;
        setWindowTitle(QString::fromLatin1(title.empty() ? base::kProductTitle : title.c_str()) +
                       QLatin1String(kCaptionSuffix));
        waitingForClose_ = base::State().switches.run;

        try {
            review_.Open();
        } catch (const std::exception& e) {
            // Unreadable: the review holds nothing, and its close step leaves the file alone.
            base::ReportError("perform/LoadTrash", e.what());
        }
        mnuShowHeaders->setChecked(review_.ShowHeaders());
        mnuShowHeadersIsDefault->setChecked(review_.ShowHeadersDefault());

        if (review_.recordCount() < 1) {
            platform::ShowBox(platform::BoxKind::Information, NoSpamStoredText());
            CloseStep();
        } else {
            model_->setRows(review_.Rows());
            ListView1->scrollToBottom();
            QCoreApplication::processEvents();
            platform::WaitSeconds(kSettleSeconds);
        }
        setBusyCursor(false);
    });
    // Run mode: the run ends the program when this returns, so the review must be finished.
    if (waitingForClose_)
        platform::WaitUntil([this] { return !waitingForClose_; });
}

bool TfrmPerform::CloseStep()
{
    bool closed = false;
    guarded("perform/CloseStep", [this, &closed] {
        closed = review_.CloseStep(txtRetains->text().toLocal8Bit().toStdString(), RetainCaption(), [this] {
            waitingForClose_ = false;
            hide();
        });
        if (!closed)
            refocusRetains();
    });
    setBusyCursor(false);
    return closed;
}

void TfrmPerform::btnCloseClick()
{
    base::WriteLog("87");
    CloseStep();
    base::WriteLog("88");
}

void TfrmPerform::closeEvent(QCloseEvent* event)
{
    if (!isVisible()) {
        // The system asks before logging off or shutting down: the trash was saved when the
        // window was hidden, so the application may end.
        event->accept();
        if (EndApplication)
            EndApplication();
        return;
    }
    base::WriteLog("xxx");
    // "@" and the class of the request's sender, the window itself.
    const std::string_view sender = metaObject()->className();
    base::WriteLog("@" + std::string(sender.substr(sender.rfind(':') == std::string_view::npos ? 0 : sender.rfind(':') + 1)));
    base::WriteLog("85");
    CloseStep();
    base::WriteLog("86");
    base::WriteLog("287");
    // The close step has hidden the window, or it stays open for a valid retained count.
    event->ignore();
}

int TfrmPerform::selectedRecord() const
{
    const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : rows.front().row() + 1;
}

void TfrmPerform::showRecord(int row, bool selectionChanged)
{
    if (row < 0 || row >= review_.recordCount())
        return;
    const TrashReview::Shown shown = review_.Show(row + 1, selectionChanged);
    if (shown.becameViewed)
        model_->setStatus(row, 'V');
    mnuShowHeaders->setChecked(review_.ShowHeaders());
    txtPerform->setPlainText(paneText(shown.paneText));
}

void TfrmPerform::showPopupMenu(const QPoint& pos)
{
    const bool selected = selectedRecord() != 0;
    mnuSaveMessageAs->setEnabled(selected);
    mnuOpenInTextEditor->setEnabled(selected);
    mnuAddToAlwaysAccept->setEnabled(selected);
    PopupMenu1->popup(ListView1->viewport()->mapToGlobal(pos));
}

void TfrmPerform::refocusRetains()
{
    // After the box has closed and focus has settled: back into the field, text selected.
    QTimer::singleShot(0, this, [this] {
        txtRetains->setFocus(Qt::OtherFocusReason);
        txtRetains->selectAll();
    });
    txtRetains->setFocus(Qt::OtherFocusReason);
}

void TfrmPerform::retainsFocusLost()
{
    if (checkingRetains_ || !isVisible())
        return;
    checkingRetains_ = true;
    guarded("perform/txtRetainsExit", [this] {
        if (!review_.AcceptRetainedCount(txtRetains->text().toLocal8Bit().toStdString(), RetainCaption()))
            refocusRetains();
    });
    checkingRetains_ = false;
}

int TfrmPerform::helpContextOf(const QWidget* widget) const
{
    for (; widget && widget != this; widget = widget->parentWidget()) {
        if (widget == ListView1)
            return kListHelp;
        if (widget == txtPerform)
            return kPaneHelp;
    }
    return kWindowHelp;
}

bool TfrmPerform::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtRetains && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving the field for another control checks the count; a box, a menu or another
        // window taking the focus does not. A click on Close leaves the check to the close step.
        const bool toControl = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                               reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason;
        const bool toClose = reason == Qt::MouseFocusReason && QApplication::focusWidget() == btnClose;
        if (toControl && !toClose)
            retainsFocusLost();
    } else if (event->type() == QEvent::WhatsThis) {
        // The title bar's help button, then a click on a control: its help topic.
        QWhatsThis::leaveWhatsThisMode();
        auto* widget = qobject_cast<QWidget*>(watched);
        platform::ShowHelp(helpContextOf(widget));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace run
