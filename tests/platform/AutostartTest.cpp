#include "platform/Autostart.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using testsupport::Slurp;
using testsupport::Spit;
using testsupport::TempDir;

namespace {

// The template the program ships, from the source tree.
const std::string kShippedDir = std::string(SORRELIND_SOURCE_DIR) + "/data/desktop/";

// Points the desktop's configuration directory at a temporary one for one test.
class AutostartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            previous_ = old;
        ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    }
    void TearDown() override
    {
        if (previous_.empty())
            ::unsetenv("XDG_CONFIG_HOME");
        else
            ::setenv("XDG_CONFIG_HOME", previous_.c_str(), 1);
    }
    TempDir config;
    std::string entry() const { return config.path() + "autostart/sorrelind.desktop"; }

private:
    std::string previous_;
};

} // namespace

TEST(AutostartEntry, ExecRunsTheGivenProgramQuotedAsDesktopEntriesRequire)
{
    const std::string templ = "[Desktop Entry]\nName=Sorrelind\nExec=sorrelind --tray --silent\n"
                              "X-Other=sorrelind\n\n[Desktop Action x]\nExec=other-program sorrelind\n";
    struct Case {
        const char* name;
        std::string program;
        std::string exec;
    } cases[] = {
        {"plain path", "/usr/bin/sorrelind", "Exec=/usr/bin/sorrelind --tray --silent"},
        {"blank in the path is quoted", "/opt/my apps/sorrelind", "Exec=\"/opt/my apps/sorrelind\" --tray --silent"},
        // Inside quotes \ " ` $ take a backslash, and the string escape doubles every backslash.
        {"dollar and backslash are escaped", "/opt/$x\\y/sorrelind", "Exec=\"/opt/\\\\$x\\\\\\\\y/sorrelind\" --tray --silent"},
        {"percent is the field code character", "/opt/100%/sorrelind", "Exec=/opt/100%%/sorrelind --tray --silent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = platform::AutostartEntryText(templ, c.program);
        EXPECT_EQ(text, "[Desktop Entry]\nName=Sorrelind\n" + c.exec +
                            "\nX-Other=sorrelind\n\n[Desktop Action x]\nExec=other-program sorrelind\n");
    }
}

TEST_F(AutostartTest, EnablingWritesTheShippedEntryAndDisablingRemovesIt)
{
    EXPECT_FALSE(platform::StartsWithSession());

    platform::SetStartWithSession(true, kShippedDir, "/usr/bin/sorrelind");
    EXPECT_EQ(platform::AutostartEntryPath(), entry());
    const std::string text = Slurp(entry());
    EXPECT_NE(text.find("\nExec=/usr/bin/sorrelind --tray --silent\n"), std::string::npos) << text;
    EXPECT_TRUE(platform::StartsWithSession());

    platform::SetStartWithSession(false, kShippedDir, "/usr/bin/sorrelind");
    EXPECT_FALSE(std::filesystem::exists(entry()));
    EXPECT_FALSE(platform::StartsWithSession());
    // Switching off what is already off is no error.
    EXPECT_NO_THROW(platform::SetStartWithSession(false, kShippedDir, "/usr/bin/sorrelind"));
}

TEST_F(AutostartTest, AnEntryTheDesktopIsToldToSkipDoesNotCount)
{
    std::filesystem::create_directories(config.path() + "autostart");
    for (const char* line : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        SCOPED_TRACE(line);
        Spit(entry(), std::string("[Desktop Entry]\nExec=sorrelind --tray\n") + line + "\n");
        EXPECT_FALSE(platform::StartsWithSession());
    }
}

TEST_F(AutostartTest, WithoutTheTemplateNothingIsWritten)
{
    TempDir empty;
    EXPECT_THROW(platform::SetStartWithSession(true, empty.path(), "/usr/bin/sorrelind"), platform::AutostartError);
    EXPECT_FALSE(std::filesystem::exists(entry()));
}
