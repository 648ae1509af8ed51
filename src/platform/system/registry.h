#pragma once
// The registry the help-file class reads and writes: a per-user INI file (config location +
// "Quorvane/registry.ini") whose top groups are the six root names, over a read-only machine
// layer that knows where the help viewer's libraries are. Key and value names match without
// regard to case; the empty value name is a key's default value.
#include <QString>
#include <optional>

namespace platform {

enum class RegType { Sz, ExpandSz };

struct RegValue {
    QString name;  // as stored
    QString data;  // REG_EXPAND_SZ data already expanded from the environment
    RegType type = RegType::Sz;
};

// Roots are the names the old code used: HKCU, HKLM, HKU, HKDD, HKCC, HKCR (any case). Any
// other root finds nothing and writes nothing.

// The first text value of that name in the key (INI first, then the machine layer).
std::optional<RegValue> RegReadText(const QString& root, const QString& keyPath,
                                    const QString& valueName);
// Whether the key exists in either layer.
bool RegKeyExists(const QString& root, const QString& keyPath);
// Writes a text value into the INI layer (creating the key); false when it cannot be stored.
bool RegWriteText(const QString& root, const QString& keyPath, const QString& valueName,
                  const QString& data, RegType type = RegType::Sz);
// Removes a value from the INI layer; false when there was none.
bool RegDeleteValue(const QString& root, const QString& keyPath, const QString& valueName);

// The INI file in use.
QString RegistryFilePath();
// Tests switch the machine layer off so that the INI alone answers.
void SetMachineRegistryEnabled(bool enabled);

// The real file of a shared library loaded into this process whose name starts with `stem`
// ("libQt6Help.so"), or "" when none is loaded.
QString LoadedLibraryPath(const QString& stem);

// A library's version text from the numbers after ".so." in its real file name
// (libQt6Help.so.6.4.2 gives "6.04.02.00"); nothing when the name holds no version.
std::optional<QString> LibraryVersionText(const QString& path);
// The version text of four 16-bit version words (taken as signed), as the help class shows
// them: major.minor(2).build(2).revision(2), or major.minor(2).revision(4) for a build below 1.
QString VersionText(int major, int minor, int build, int revision);

}  // namespace platform
