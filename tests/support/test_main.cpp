// Test entry point for every test executable: Qt's offscreen platform, a private runtime
// directory and a private program directory, and scripted message boxes that are cleared before
// each test.

#include "TestSupport.h"

#include "platform/Paths.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace testsupport {

namespace {
platform::ScriptedDialogs* gBoxes = nullptr;

class ResetBoxes : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        gBoxes->shown.clear();
        gBoxes->answers.clear();
    }
};
} // namespace

platform::ScriptedDialogs& Boxes() { return *gBoxes; }

} // namespace testsupport

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    static testsupport::TempDir runtimeDir;
    ::setenv("XDG_RUNTIME_DIR", runtimeDir.path().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static testsupport::TempDir programDir;
    ::setenv("SORRELIND_HOME", programDir.path().c_str(), 1);
    ::setenv("SORRELIND_CONFIG_DIR", programDir.path().c_str(), 1);
    platform::SetProgramDirectory(programDir.path());

    QApplication application(argc, argv);
    auto boxes = std::make_unique<platform::ScriptedDialogs>();
    testsupport::gBoxes = boxes.get();
    platform::setDialogs(std::move(boxes));
    ::testing::UnitTest::GetInstance()->listeners().Append(new testsupport::ResetBoxes);
    return RUN_ALL_TESTS();
}
