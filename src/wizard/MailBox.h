#pragma once
// Page 3 of the wizard, "Identify your Mail Box": the POP3 server with its port and connection
// security, the login and password, the dial-up connection, and a connection test that logs in
// with the page's values, reports how many messages wait, and changes nothing on the server.

#include "net/agRasCmp.h"
#include "wizard/WizardPage.h"

#include <string>

class QComboBox;
class QLabel;
class QLineEdit;

namespace wizard {

inline constexpr int kMailBoxHelpContext = 4;
inline constexpr int kServerHelpContext = 5;
inline constexpr int kPasswordHelpContext = 6;
inline constexpr int kLoginHelpContext = 7;
inline constexpr int kConnectionHelpContext = 8;
// Placed in an empty server field to show the form a server name takes.
inline constexpr const char* kExampleServer = "pop.example.com";
inline constexpr const char* kExampleLogin = "examplename";

// The settings' server address as host and port ("host:port" or "host"; port "" for the
// default), and back.
struct ServerAddress {
    std::string host;
    std::string port;
};
ServerAddress SplitServerAddress(const std::string& address);
std::string JoinServerAddress(const std::string& host, const std::string& port);

// The values a connection test uses.
struct MailboxValues {
    std::string server; // "host[:port]"
    std::string login;
    std::string password;
    std::string security; // auto / none / starttls / tls
    std::string caFile;
};
struct ConnectionTestResult {
    bool ok = false;
    std::string text; // what the box says: the waiting messages, or the failure as reported
};
// Connects, logs in, reads the message count and logs out (QUIT without any deletion). Never
// throws.
ConnectionTestResult TestMailboxConnection(const MailboxValues& values);

class TfrmMailBox : public TWizardPage {
    Q_OBJECT
public:
    TfrmMailBox();

    QLabel* Label2;
    QLineEdit* txtPOP3ServerAddress;
    QLineEdit* txtPort;
    QComboBox* cboSecurity;
    QLineEdit* txtCAFile;
    QPushButton* btnCAFile;
    QLineEdit* txtLogin;
    QLineEdit* txtPassword;
    QComboBox* cboConnection;
    QPushButton* btnTestConnection;

    // The dial-up component; its entries fill the connection list.
    net::TagRas agRas1;

    MailboxValues Values() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FieldsChanged();
    void TestConnection();
    bool loading_ = false;
};

} // namespace wizard
