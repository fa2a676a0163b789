#include "wizard/MailBox.h"

#include "base/ParseField.h"
#include "net/agwsock.h"
#include "net/mspop3.h"
#include "platform/Dialogs.h"
#include "platform/FitLabel.h"
#include "settings/inistuff.h"
#include "settings/keys.h"
#include "wizard/Wizard.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <exception>

namespace wizard {

namespace {

struct SecurityChoice {
    const char* caption;
    const char* value;
};
constexpr SecurityChoice kSecurityChoices[] = {
    {"Automatic (TLS when the server offers it)", "auto"},
    {"None (plain text)", "none"},
    {"STARTTLS (required)", "starttls"},
    {"TLS from the start (POP3S)", "tls"},
};

QString q(const std::string& s) { return QString::fromLocal8Bit(s); }
std::string s(const QString& q) { return q.toLocal8Bit().toStdString(); }

} // namespace

ServerAddress SplitServerAddress(const std::string& address)
{
    const std::size_t colon = address.rfind(':');
    if (colon != std::string::npos && address.find(':') == colon && base::IsAllDigits(address.substr(colon + 1)))
        return {address.substr(0, colon), address.substr(colon + 1)};
    return {address, ""};
}

std::string JoinServerAddress(const std::string& host, const std::string& port)
{
    const std::string h(base::TrimText(host));
    const std::string p(base::TrimText(port));
    return p.empty() ? h : h + ":" + p;
}

ConnectionTestResult TestMailboxConnection(const MailboxValues& values)
{
    net::TmsRemotePOP client;
    client.SetWinsockLoaded(true);
    client.DefaultPort = net::kPop3Port;
    client.Server = values.server;
    client.UserName = values.login;
    client.Password = values.password;
    client.Security = net::TlsModeFromText(values.security);
    client.CAFile = values.caFile;
    try {
        client.Connect();
        client.Login();
        const int count = client.MessageCount();
        client.Logout();
        return {true, "Logged in to " + values.server + " as " + values.login + ". " + std::to_string(count) +
                          (count == 1 ? " message is" : " messages are") + " waiting."};
    } catch (const std::exception& e) {
        try {
            client.Close();
        } catch (const std::exception&) {
            // The connection is gone already.
        }
        return {false, "The connection test failed: " + std::string(e.what())};
    }
}

TfrmMailBox::TfrmMailBox()
    : TWizardPage(QStringLiteral("Identify your Mail Box"), kMailBoxHelpContext),
      Label2(new QLabel(QStringLiteral("Please check and update the details below"), this)),
      txtPOP3ServerAddress(new QLineEdit(this)), txtPort(new QLineEdit(this)), cboSecurity(new QComboBox(this)),
      txtCAFile(new QLineEdit(this)), btnCAFile(new QPushButton(QStringLiteral("..."), this)), txtLogin(new QLineEdit(this)),
      txtPassword(new QLineEdit(this)), cboConnection(new QComboBox(this)),
      btnTestConnection(new QPushButton(QStringLiteral("&Test connection"), this))
{
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    txtPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), txtPort));
    txtPort->setPlaceholderText(QStringLiteral("default"));
    txtPort->setMaximumWidth(platform::FontScaled(this, 80));
    txtCAFile->setPlaceholderText(QStringLiteral("none (optional)"));
    txtCAFile->setToolTip(QStringLiteral("Only for a server with a certificate of its own: the PEM file of that certificate"));
    btnCAFile->setFixedWidth(platform::FontScaled(this, 30));
    for (const SecurityChoice& c : kSecurityChoices)
        cboSecurity->addItem(QString::fromLatin1(c.caption), QString::fromLatin1(c.value));
    txtPOP3ServerAddress->setProperty(kHelpContextProperty, kServerHelpContext);
    txtLogin->setProperty(kHelpContextProperty, kLoginHelpContext);
    txtPassword->setProperty(kHelpContextProperty, kPasswordHelpContext);
    cboConnection->setProperty(kHelpContextProperty, kConnectionHelpContext);

    // The system's dial-up entries, the first selected, with "No dial-up" on top.
    for (const std::string& entry : agRas1.Entries())
        cboConnection->addItem(q(entry));
    cboConnection->insertItem(0, QString::fromLatin1(settings::kNoDialUpConnection));
    cboConnection->setCurrentIndex(cboConnection->count() > 1 ? 1 : 0);

    auto* form = new QFormLayout;
    auto* serverRow = new QHBoxLayout;
    serverRow->addWidget(txtPOP3ServerAddress, 1);
    serverRow->addWidget(new QLabel(QStringLiteral("P&ort:"), this));
    qobject_cast<QLabel*>(serverRow->itemAt(1)->widget())->setBuddy(txtPort);
    serverRow->addWidget(txtPort);
    auto* caRow = new QHBoxLayout;
    caRow->addWidget(txtCAFile, 1);
    caRow->addWidget(btnCAFile);
    auto* lblServer = new QLabel(QStringLiteral("POP&3 Server: "), this);
    lblServer->setBuddy(txtPOP3ServerAddress);
    auto* lblCAFile = new QLabel(QStringLiteral("Extra CA f&ile:"), this);
    lblCAFile->setBuddy(txtCAFile);
    form->addRow(lblServer, serverRow);
    form->addRow(QStringLiteral("&Security:"), cboSecurity);
    form->addRow(lblCAFile, caRow);
    form->addRow(QStringLiteral("&Login:"), txtLogin);
    form->addRow(QStringLiteral("&Password:"), txtPassword);
    form->addRow(QStringLiteral("Dial up &Connection:"), cboConnection);
    Body()->addWidget(Label2);
    Body()->addSpacing(6);
    Body()->addLayout(form);
    auto* testRow = new QHBoxLayout;
    testRow->addStretch(1);
    testRow->addWidget(btnTestConnection);
    Body()->addLayout(testRow);

    for (QLineEdit* edit : {txtPOP3ServerAddress, txtPort, txtLogin, txtPassword, txtCAFile})
        connect(edit, &QLineEdit::textChanged, this, [this] { FieldsChanged(); });
    connect(cboSecurity, &QComboBox::currentIndexChanged, this, [this] { FieldsChanged(); });
    connect(cboConnection, &QComboBox::currentIndexChanged, this, [this] { FieldsChanged(); });
    OnClick(btnCAFile, "TfrmMailBox.btnCAFileClick", [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Certificate of the mail server"),
                                                          txtCAFile->text(), QStringLiteral("Certificates (*.pem *.crt);;All files (*)"));
        if (!file.isEmpty())
            txtCAFile->setText(file);
    });
    OnClick(btnTestConnection, "TfrmMailBox.btnTestConnectionClick", [this] { TestConnection(); });
    OnClick(btnBack, "TfrmMailBox.btnBackClick", [] { TWizard::Instance().MailBoxBack(); });
    OnClick(btnNext, "TfrmMailBox.btnNextClick", [] { TWizard::Instance().MailBoxNext(); });
}

void TfrmMailBox::showEvent(QShowEvent* event)
{
    TWizardPage::showEvent(event);
    const settings::SettingsRecord& r = settings::Settings();
    loading_ = true;
    const ServerAddress address = SplitServerAddress(r.pop3ServerAddress);
    txtPOP3ServerAddress->setText(q(address.host));
    txtPort->setText(q(address.port));
    txtLogin->setText(q(r.login));
    txtPassword->setText(q(r.password));
    txtCAFile->setText(q(r.caFile));
    const int security = cboSecurity->findData(q(r.security));
    cboSecurity->setCurrentIndex(security >= 0 ? security : 0);
    const int connection = cboConnection->findText(q(r.connection));
    if (connection >= 0)
        cboConnection->setCurrentIndex(connection);
    loading_ = false;
    if (txtPOP3ServerAddress->text().isEmpty())
        txtPOP3ServerAddress->setText(QString::fromLatin1(kExampleServer));
    if (txtLogin->text().isEmpty())
        txtLogin->setText(QString::fromLatin1(kExampleLogin));
    FieldsChanged();
}

MailboxValues TfrmMailBox::Values() const
{
    return {JoinServerAddress(s(txtPOP3ServerAddress->text()), s(txtPort->text())), s(txtLogin->text().trimmed()),
            s(txtPassword->text()), s(cboSecurity->currentData().toString()), s(txtCAFile->text().trimmed())};
}

void TfrmMailBox::FieldsChanged()
{
    if (loading_)
        return;
    // The page edits the settings record as the user types.
    settings::SettingsRecord& r = settings::Settings();
    const MailboxValues v = Values();
    r.pop3ServerAddress = v.server;
    r.login = v.login;
    r.password = v.password;
    r.security = v.security;
    r.caFile = v.caFile;
    r.connection = s(cboConnection->currentText());
    const bool complete = !txtLogin->text().trimmed().isEmpty() && !txtPOP3ServerAddress->text().trimmed().isEmpty();
    btnNext->setEnabled(complete);
    btnTestConnection->setEnabled(complete);
}

void TfrmMailBox::TestConnection()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    btnTestConnection->setEnabled(false);
    const ConnectionTestResult result = TestMailboxConnection(Values());
    QApplication::restoreOverrideCursor();
    btnTestConnection->setEnabled(true);
    platform::ShowBox(result.ok ? platform::BoxKind::Information : platform::BoxKind::Error, result.text,
                      platform::Button::Ok | platform::Button::Help, kMailBoxHelpContext);
}

} // namespace wizard
