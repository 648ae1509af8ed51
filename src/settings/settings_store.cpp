#include "settings/settings_store.h"

namespace settings {
namespace {
Flavour g_flavour = Flavour::Main;
QString g_settingsFilePath;
}  // namespace

void SetFlavour(Flavour flavour) { g_flavour = flavour; }
Flavour CurrentFlavour() { return g_flavour; }
void SetSettingsFilePath(const QString& path) { g_settingsFilePath = path; }
QString SettingsFilePath() { return g_settingsFilePath; }

// Placeholders until the store lands.
QString ReadSetting(const QString&, const QString&, const QString&, const QString& defaultValue) {
    return defaultValue;
}
bool WriteSetting(const QString&, const QString&, const QString&, const QString&) { return false; }
bool DeleteSection(const QString&, const QString&) { return false; }
void ListSections(QStringList&, const QString&) {}
bool CreateSettingsFile(const QString&) { return false; }

}  // namespace settings
