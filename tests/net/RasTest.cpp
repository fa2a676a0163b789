// The dial-up component over a scripted dial-up service.

#include "TestSupport.h"
#include "net/agRasCmp.h"
#include "net/agsocket.h"

#include <QTimer>
#include "Raised.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace net;
using nettest::Raised;
using testsupport::Boxes;

namespace {

// What the scripted service was asked, shared with the test after the component owns it.
struct RasScript {
    std::vector<std::string> entries = {"Office", "Home ISP"};
    std::vector<RasConnectionInfo> active;
    std::map<RasHandle, std::string> ips;
    std::set<std::string> missing;
    bool passwordStored = true;
    std::vector<std::pair<int, int>> states = {{0, 0}, {5, 0}, {kRasConnected, 0}}; // posted on Dial
    int dialResult = 0;

    std::vector<RasDialParams> written;
    std::vector<bool> removePassword;
    std::vector<RasHandle> hungUp;
    int dials = 0;
};

class ScriptedRas : public RasLibrary {
public:
    explicit ScriptedRas(RasScript& s) : s_(s) {}
    bool Has(const std::string& f) const override { return !s_.missing.count(f); }
    int EnumEntries(std::vector<std::string>& names) override
    {
        names = s_.entries;
        return 0;
    }
    int EnumConnections(std::vector<RasConnectionInfo>& c) override
    {
        c = s_.active;
        return 0;
    }
    int GetProjectionIp(RasHandle h, std::string& ip) override
    {
        ip = s_.ips[h];
        return 0;
    }
    int GetEntryDialParams(RasDialParams& p, bool& stored) override
    {
        p.userName = "dialer";
        stored = s_.passwordStored;
        return 0;
    }
    int SetEntryDialParams(const RasDialParams& p, bool remove) override
    {
        s_.written.push_back(p);
        s_.removePassword.push_back(remove);
        return 0;
    }
    int Dial(const RasDialParams&, std::function<void(int, int)> notify, RasHandle& h) override
    {
        ++s_.dials;
        h = 77;
        for (auto [state, error] : s_.states)
            QTimer::singleShot(5, [notify, state = state, error = error] { notify(state, error); });
        return s_.dialResult;
    }
    int HangUp(RasHandle h) override
    {
        s_.hungUp.push_back(h);
        return 0;
    }
    std::optional<std::string> ErrorString(int code) override
    {
        if (code == 999)
            return std::nullopt;
        return "Remote error " + std::to_string(code);
    }
    std::string StatusString(int id) override { return DefaultRasStatusText(id); }

private:
    RasScript& s_;
};

// Installs the scripted service for the life of the object.
class RasScope {
public:
    RasScope()
    {
        SetRasLibraryFactory([this]() -> std::unique_ptr<RasLibrary> { return std::make_unique<ScriptedRas>(script); });
    }
    ~RasScope() { SetRasLibraryFactory({}); }
    RasScript script;
};

std::vector<std::string> BoxTexts()
{
    std::vector<std::string> texts;
    for (const auto& b : Boxes().shown)
        texts.push_back(b.text);
    return texts;
}

} // namespace

TEST(Ras, WithoutDialUpServiceRunsGoWithoutDialling)
{
    TagRas ras;
    EXPECT_FALSE(ras.RasPresent());
    ras.Connect();
    EXPECT_TRUE(ras.IsConnected());
    EXPECT_FALSE(ras.OwnsConnection());
    ras.SetService("Office");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"TagRas component was unable to detect\rRAS on your system."});
    EXPECT_EQ(ras.Service(), "");
    EXPECT_EQ(ERASError::FromCode(5).what(), std::string());
}

TEST(Ras, ServiceSetterChecksTheEntries)
{
    RasScope scope;
    TagRas ras;
    EXPECT_EQ(ras.Entries(), scope.script.entries);
    ras.SetService("office"); // letter case does not matter; the name is kept as given
    EXPECT_EQ(ras.Service(), "office");
    ras.SetService("Nowhere");
    EXPECT_EQ(ras.Service(), "");
    ras.SetOwnsConnection(false); // nothing dialled or adopted yet
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Invalid service name",
                                                    "You can set this property only after\rcalling Dail method."}));
    ASSERT_EQ(Boxes().shown.size(), 2u);
    EXPECT_EQ(Boxes().shown[0].kind, platform::BoxKind::Error);
}

TEST(Ras, ExistingConnectionsAreAdoptedAndNeverHungUp)
{
    RasScope scope;
    scope.script.active = {{11, "Home ISP"}, {12, "Office"}};
    scope.script.ips = {{11, "10.1.2.3"}};
    {
        TagRas ras;
        ras.SetService("Office");
        ras.Connect();
        EXPECT_EQ(ras.ConnectionHandle(), 12);
        EXPECT_FALSE(ras.OwnsConnection());
        ras.HangUp();
    }
    {   // not the named entry, but any line with an address will do
        scope.script.active = {{11, "Home ISP"}};
        TagRas ras;
        ras.SetService("Office");
        ras.ForceService = false;
        ras.Connect();
        EXPECT_EQ(ras.ConnectionHandle(), 11);
        ras.NoticeDisconnected();
    }
    EXPECT_EQ(scope.script.dials, 0);
    EXPECT_TRUE(scope.script.hungUp.empty());
}

TEST(Ras, DialsReportsStatesAndHangsUpItsOwnLine)
{
    RasScope scope;
    for (bool stored : {true, false}) {
        SCOPED_TRACE(stored);
        scope.script.passwordStored = stored;
        scope.script.written.clear();
        scope.script.hungUp.clear();
        TagRas ras;
        ras.SetService("Office");
        ras.Password = "dialpw";
        std::vector<std::string> states;
        int disconnected = 0;
        ras.OnStatusChange = [&](TagRas&, const std::string& s) { states.push_back(s); };
        ras.OnDisconnected = [&](TagRas&) { ++disconnected; };
        ras.Connect();
        EXPECT_TRUE(ras.IsConnected());
        EXPECT_TRUE(ras.OwnsConnection());
        EXPECT_EQ(states, (std::vector<std::string>{"Opening port...", "Verifying user name and password...", "Connected"}));
        if (stored) {
            EXPECT_TRUE(scope.script.written.empty()); // the system's password is used
        } else {
            ASSERT_EQ(scope.script.written.size(), 1u);
            EXPECT_EQ(scope.script.written[0].password, "dialpw");
            EXPECT_EQ(scope.script.written[0].entryName, "Office");
            EXPECT_TRUE(scope.script.removePassword[0]);
        }
        ras.HangUp();
        EXPECT_EQ(scope.script.hungUp, std::vector<RasHandle>{77});
        EXPECT_EQ(disconnected, 1);
        EXPECT_FALSE(ras.IsConnected());
    }
}

TEST(Ras, StayConnectedLeavesTheDialledLineUp)
{
    RasScope scope;
    TagRas ras;
    ras.SetService("Office");
    ras.Connect();
    ras.SetOwnsConnection(false);
    ras.NoticeDisconnected();
    EXPECT_TRUE(scope.script.hungUp.empty());
}

TEST(Ras, DiallingFailures)
{
    RasScope scope;
    {   // an error reported while dialling: hung up, the service's text
        scope.script.states = {{0, 0}, {5, 691}};
        TagRas ras;
        ras.SetService("Office");
        EXPECT_EQ(Raised<ERASError>([&] { ras.Connect(); }), "Remote error 691");
        EXPECT_EQ(scope.script.hungUp.size(), 1u);
    }
    {   // the dial call itself refused, with a code the service has no text for
        scope.script.dialResult = 999;
        TagRas ras;
        ras.SetService("Office");
        EXPECT_EQ(Raised<ERASError>([&] { ras.Connect(); }), "RAS error no 999");
        scope.script.dialResult = 0;
    }
    {   // no answer: time-out, the line is left for the socket client's Disconnect
        scope.script.states = {{0, 0}};
        scope.script.hungUp.clear();
        TagRas ras;
        ras.SetService("Office");
        ras.TickMilliseconds = 10;
        ras.TimeOut = 3;
        EXPECT_EQ(Raised<ETimedOutError>([&] { ras.Connect(); }), "Operation timed out");
        EXPECT_TRUE(scope.script.hungUp.empty());
    }
    {   // the socket client disconnects while dialling
        TagRas ras;
        ras.SetService("Office");
        QTimer::singleShot(30, [&] { ras.NoticeDisconnected(); });
        EXPECT_EQ(Raised<ECanceledError>([&] { ras.Connect(); }), "Operation has been canceled");
    }
    {   // a service without the dial functions: nothing happens
        scope.script.missing = {"RasDialA"};
        TagRas ras;
        ras.SetService("Office");
        EXPECT_NO_THROW(ras.Connect());
        EXPECT_FALSE(ras.IsConnected());
    }
}

TEST(Ras, TheLineClientDialsBeforeConnectingAndHangsUpAfterClosing)
{
    RasScope scope;
    TagSocket client;
    client.SetWinsockLoaded(true);
    client.Server = "127.0.0.1:1";
    {
        TagRas ras;
        ras.SetService("Office");
        client.SetRAS(&ras);
        client.Connect();
        EXPECT_EQ(scope.script.dials, 1);
        EXPECT_TRUE(ras.IsConnected());
        client.Disconnect();
        EXPECT_EQ(scope.script.hungUp, std::vector<RasHandle>{77});
        EXPECT_FALSE(ras.IsConnected());
    }
    EXPECT_EQ(client.RAS(), nullptr); // the reference goes with the component
    EXPECT_NO_THROW(client.Disconnect());
}
