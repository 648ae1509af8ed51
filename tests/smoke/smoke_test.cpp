/*
 * Checks that a settings file path set once reads back unchanged.
 */
#include "settings/settings_store.h"
#include <gtest/gtest.h>

TEST(Build, SettingsPathIsProgramWide) {
    settings::SetSettingsFilePath("/tmp/x/settings.xml");
    EXPECT_EQ(settings::SettingsFilePath(), "/tmp/x/settings.xml");
}
