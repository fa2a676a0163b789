#include "platform/Shell.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace platform;

TEST(Shell, DesktopActionStartsProgramsAndReportsMissingFiles)
{
    testsupport::TempDir dir;
    testsupport::Spit(dir.file("tool.sh"), "#!/bin/sh\nexit 0\n");
    ::chmod(dir.file("tool.sh").c_str(), 0755);
    struct Case {
        const char* name;
        ShellRequest request;
        int result;
    } cases[] = {
        {"program by path", {dir.file("tool.sh"), "a b", dir.path(), ShowMode::Normal}, kShellOk},
        {"program relative to the directory", {"tool.sh", "", dir.path(), ShowMode::Normal}, kShellOk},
        {"program found on PATH", {"true", "", "", ShowMode::Hidden}, kShellOk},
        {"missing file", {dir.file("gone.exe"), "", "", ShowMode::Normal}, kShellFileNotFound},
        {"missing directory", {dir.file("tool.sh"), "", dir.file("nowhere"), ShowMode::Normal}, kShellPathNotFound},
        {"no file", {"", "", "", ShowMode::Normal}, kShellFileNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesktopShellAction(c.request), c.result);
    }
}

TEST(Shell, RecorderAnswersUntilABackendIsInstalled)
{
    ClearShellRequests();
    EXPECT_GT(OpenWithShell("help.html", "12", "/tmp", ShowMode::Normal), 32);
    ASSERT_EQ(RecordedShellRequests().size(), 1u);
    EXPECT_EQ(RecordedShellRequests()[0].parameters, "12");
    SetShellHandler([](const ShellRequest&) { return kShellNoAssociation; });
    EXPECT_EQ(OpenWithShell("x.doc", "", "", ShowMode::Normal), kShellNoAssociation);
    SetShellHandler({});
    EXPECT_EQ(RecordedShellRequests().size(), 1u);
}
