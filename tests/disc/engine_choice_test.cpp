// Which back end the environment chooses, and libburn on a machine without a CD writer.
#include "platform/disc/disc.h"
#include "support/test_paths.h"
#include "support/virtual_writer.h"

#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

TEST(EngineChoiceTest, TheEnvironmentWinsOverTheConfigurationElseLibburn) {
    TempHome home;
    VirtualWriter writer;
    // Each case pairs a DISCWRIGHT_ENGINE value with the ini "engine" key: "libburn" in the
    // environment beats "virtual" in the file, and when both are empty the default is libburn.
    const struct { const char* env; const char* ini; bool isVirtual; } cases[] = {
        {"virtual", "", true}, {"", "virtual", true}, {"libburn", "virtual", false}, {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.env) + "/" + c.ini);
        // An empty entry unsets the variable instead of setting it to "", so only the
        // configuration decides.
        if (*c.env) qputenv("DISCWRIGHT_ENGINE", c.env);
        else qunsetenv("DISCWRIGHT_ENGINE");
        // The temporary QSettings writes the key when it is destroyed at the end of this
        // statement, before CreateBurner reads the file.
        QSettings(writer.ConfigPath(), QSettings::IniFormat).setValue("engine", c.ini);
        // Clearing the log makes the count below cover only this case's InitializeEngine.
        writer.ClearCalls();
        auto burner = disc::CreateBurner();
        ASSERT_TRUE(burner->InitializeEngine(false));
        // Only the virtual writer logs its calls.
        EXPECT_EQ(writer.CountCalls("InitializeEngine"), c.isVirtual ? 1 : 0);
    }
}

TEST(EngineChoiceTest, TheDefaultConfigurationIsInTheUsersConfigFolder) {
    TempHome home;
    qunsetenv("DISCWRIGHT_ENGINE_CONFIG");
    EXPECT_TRUE(disc::EngineConfigPath().endsWith("/Quorvane/discwright-engine.ini"));
}

TEST(LibburnTest, InitialisesAndFindsNoWriterHere) {
    auto burner = disc::CreateLibburnBurner();
    ASSERT_TRUE(burner->InitializeEngine(false));
    ASSERT_NE(burner->EngineObject(), nullptr);
    int writers = 0;
    // Only writers are counted, so other drives on the machine do not fail the test.
    for (int i = 0; i < burner->DeviceCount(); ++i)
        if (burner->DeviceItem(i)->IsWriter()) ++writers;
    EXPECT_EQ(writers, 0) << "this machine has a CD writer";
    // An index equal to DeviceCount is one past the end and must give nullptr.
    EXPECT_EQ(burner->DeviceItem(burner->DeviceCount()), nullptr);
}

}  // namespace
