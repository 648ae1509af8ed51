/*
 * Answers registry reads and writes from a per-user INI file whose top-level groups are the
 * canonical root names, with a small fixed table of machine keys consulted only when the INI lacks
 * the key. Key and value names are found without regard to case by walking the stored child groups
 * level by level, and writes reuse the stored spelling of each existing level. Each value is kept
 * as a two-item string list, type tag then data, and expandable text is expanded from the
 * environment when read. A machine key's value is the real path of a library loaded into this
 * process, and version text comes from the numbers in such a file name.
 */
#include "platform/system/registry.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <link.h>

namespace platform {

namespace {

// Name under which a key's default value (the empty value name) is kept in the INI file.
const QString kDefaultValueKey = QStringLiteral("@");
// The type tags stored as the first item of each value's list; an entry with any other first item
// is not read as a text value.
const QString kSzTag = QStringLiteral("REG_SZ");
const QString kExpandSzTag = QStringLiteral("REG_EXPAND_SZ");

// Read only by FindMachineKey, so turning it off hides the whole machine layer.
bool machineEnabled = true;

// Gives the table's spelling of the root, so "hkcu" becomes "HKCU"; an unknown root gives "",
// which every public function treats as nothing found or nothing written.
QString CanonicalRoot(const QString& root) {
    static const QStringList roots = {"HKCU", "HKLM", "HKU", "HKDD", "HKCC", "HKCR"};
    for (const QString& r : roots)
        if (root.compare(r, Qt::CaseInsensitive) == 0) return r;
    return {};
}

// Empty parts are dropped, so "A\\\\B\\" names the same key as "A\\B", and a path of only
// backslashes names the root group itself.
QStringList KeyParts(const QString& keyPath) {
    return keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// The stored spelling of the group path for root\keyPath, matched without regard to case;
// nothing when a level is missing.
// The stored spelling of the child group `level` of `group` ("" for the top), matched without
// regard to case; nothing when there is no such child.
std::optional<QString> FindChildGroup(QSettings& ini, const QString& group, const QString& level) {
    ini.beginGroup(group);
    const QStringList children = ini.childGroups();
    ini.endGroup();
    // The first match wins, so of two stored spellings that differ only in case, the one Qt lists
    // first is used.
    for (const QString& child : children)
        if (child.compare(level, Qt::CaseInsensitive) == 0) return child;
    return std::nullopt;
}

// Walks the root and then each key part, joining the stored spellings with "/", the separator
// QSettings uses for nested groups.
std::optional<QString> FindGroup(QSettings& ini, const QString& root, const QString& keyPath) {
    QString path;
    QStringList levels = KeyParts(keyPath);
    levels.prepend(root);
    for (const QString& level : levels) {
        const auto found = FindChildGroup(ini, path, level);
        if (!found) return std::nullopt;
        path = path.isEmpty() ? *found : path + "/" + *found;
    }
    return path;
}

// The empty value name maps to the "@" key.
QString ValueKey(const QString& valueName) {
    return valueName.isEmpty() ? kDefaultValueKey : valueName;
}

// The stored spelling of the key for valueName in the current group, matched without regard to
// case; nothing when the group has no such value.
std::optional<QString> FindValueKey(QSettings& ini, const QString& valueName) {
    const QString wanted = ValueKey(valueName);
    for (const QString& key : ini.childKeys())
        if (key.compare(wanted, Qt::CaseInsensitive) == 0) return key;
    return std::nullopt;
}

QString ExpandEnvironment(const QString& text) {
    // %NAME% from the environment; a name that is not set stays as written.
    static const QRegularExpression var(QStringLiteral("%([^%]+)%"));
    QString out;
    qsizetype last = 0;
    auto it = var.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        const QByteArray value = qgetenv(m.captured(1).toLocal8Bit().constData());
        // Checked apart from the read, so a variable that is set but empty expands to nothing
        // instead of staying as written.
        out += qEnvironmentVariableIsSet(m.captured(1).toLocal8Bit().constData())
                   ? QString::fromLocal8Bit(value)
                   : m.captured(0);
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

std::optional<RegValue> ReadIni(const QString& root, const QString& keyPath,
                                const QString& valueName, bool* keyFound) {
    QSettings ini(RegistryFilePath(), QSettings::IniFormat);
    const auto group = FindGroup(ini, root, keyPath);
    *keyFound = group.has_value();
    if (!group) return std::nullopt;
    ini.beginGroup(*group);
    const QString wanted = ValueKey(valueName);
    for (const QString& key : ini.childKeys()) {
        if (key.compare(wanted, Qt::CaseInsensitive) != 0) continue;
        const QStringList stored = ini.value(key).toStringList();
        // Skipping continues the scan, so a later key with the same name in other case can still
        // match.
        if (stored.size() != 2) continue;  // not a text value
        RegValue v;
        // The default value comes back with an empty name, as it was asked for.
        v.name = key == kDefaultValueKey ? QString() : key;
        if (stored[0] == kSzTag) {
            v.type = RegType::Sz;
            v.data = stored[1];
        } else if (stored[0] == kExpandSzTag) {
            v.type = RegType::ExpandSz;
            v.data = ExpandEnvironment(stored[1]);
        } else {
            continue;
        }
        return v;
    }
    return std::nullopt;
}

// The machine layer: what an installed viewer registers, pointing at the Qt libraries that
// serve as the help control and the browser control here.
struct MachineKey {
    const char* root;
    const char* path;
    const char* libraryStem;  // default value = this library's path; nullptr: no value
};
// The last entry has no library, so that key exists but holds no value.
const MachineKey kMachineKeys[] = {
    {"HKCR", "CLSID\\{4662DAB0-D393-11D0-9A56-00C04FB68B66}\\InprocServer32", "libQt6Help.so"},
    {"HKCR", "CLSID\\{0A89A860-D7B1-11CE-8350-444553540000}\\InProcServer32", "libQt6Widgets.so"},
    {"HKLM", "SOFTWARE\\Classes\\TypeLib\\{ADB880A2-D8FF-11CF-9377-00AA003B7A11}", nullptr},
};

const MachineKey* FindMachineKey(const QString& root, const QString& keyPath) {
    if (!machineEnabled) return nullptr;
    // Normalized like FindGroup's input, so doubled or trailing backslashes still match; the root
    // is compared exactly because it is already canonical.
    const QString wanted = KeyParts(keyPath).join('\\');
    for (const MachineKey& k : kMachineKeys)
        if (root == QLatin1String(k.root) &&
            wanted.compare(QLatin1String(k.path), Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

struct LibrarySearch {
    QByteArray stem;
    QString found;
};

// Callback for dl_iterate_phdr: returning 1 stops the walk at the first match. The match is a
// prefix of the file name, so "libQt6Help.so" matches "libQt6Help.so.6"; the result resolves links
// to the real file, whose name carries the full version.
int VisitLibrary(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<LibrarySearch*>(data);
    // An entry without a name is skipped.
    if (!info->dlpi_name || !*info->dlpi_name) return 0;
    const QString name = QString::fromLocal8Bit(info->dlpi_name);
    if (QFileInfo(name).fileName().startsWith(QString::fromLatin1(search->stem))) {
        search->found = QFileInfo(name).canonicalFilePath();
        return 1;
    }
    return 0;
}

}  // namespace


QString RegistryFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/Quorvane/registry.ini";
}

void SetMachineRegistryEnabled(bool enabled) { machineEnabled = enabled; }

std::optional<RegValue> RegReadText(const QString& root, const QString& keyPath,
                                    const QString& valueName) {
    const QString r = CanonicalRoot(root);
    if (r.isEmpty()) return std::nullopt;
    bool keyInIni = false;
    auto v = ReadIni(r, keyPath, valueName, &keyInIni);
    if (keyInIni) return v;  // the INI overrides the machine layer key by key
    const MachineKey* k = FindMachineKey(r, keyPath);
    // The machine layer answers only the default value, and only for entries that name a library.
    if (!k || !k->libraryStem || !valueName.isEmpty()) return std::nullopt;
    const QString path = LoadedLibraryPath(QString::fromLatin1(k->libraryStem));
    if (path.isEmpty()) return std::nullopt;
    return RegValue{QString(), path, RegType::Sz};
}

bool RegKeyExists(const QString& root, const QString& keyPath) {
    const QString r = CanonicalRoot(root);
    if (r.isEmpty()) return false;
    // A machine key counts as existing even when it has no value.
    QSettings ini(RegistryFilePath(), QSettings::IniFormat);
    return FindGroup(ini, r, keyPath).has_value() || FindMachineKey(r, keyPath) != nullptr;
}

bool RegWriteText(const QString& root, const QString& keyPath, const QString& valueName,
                  const QString& data, RegType type) {
    const QString r = CanonicalRoot(root);
    if (r.isEmpty()) return false;
    // The folder is made first so that sync can create the file.
    QDir().mkpath(QFileInfo(RegistryFilePath()).absolutePath());
    QSettings ini(RegistryFilePath(), QSettings::IniFormat);
    // Keep the spelling of levels that exist already, so that one key never appears twice.
    QString group = r;
    for (const QString& level : KeyParts(keyPath))
        group += "/" + FindChildGroup(ini, group, level).value_or(level);
    ini.beginGroup(group);
    const QString key = FindValueKey(ini, valueName).value_or(ValueKey(valueName));
    // Any type other than Sz is stored with the expand tag.
    ini.setValue(key, QStringList{type == RegType::Sz ? kSzTag : kExpandSzTag, data});
    ini.endGroup();
    ini.sync();
    return ini.status() == QSettings::NoError;
}

bool RegDeleteValue(const QString& root, const QString& keyPath, const QString& valueName) {
    const QString r = CanonicalRoot(root);
    if (r.isEmpty()) return false;
    QSettings ini(RegistryFilePath(), QSettings::IniFormat);
    const auto group = FindGroup(ini, r, keyPath);
    if (!group) return false;
    ini.beginGroup(*group);
    const auto key = FindValueKey(ini, valueName);
    if (!key) return false;
    // Only the value goes; the group stays, so RegKeyExists still reports the key.
    ini.remove(*key);
    ini.endGroup();
    ini.sync();
    return ini.status() == QSettings::NoError;
}

QString LoadedLibraryPath(const QString& stem) {
    LibrarySearch search{stem.toLocal8Bit(), {}};
    dl_iterate_phdr(VisitLibrary, &search);
    return search.found;
}

QString VersionText(int major, int minor, int build, int revision) {
    // Keeps the low 16 bits read as signed: 65535 becomes -1, 70000 becomes 4464.
    auto word = [](int v) { return int(int16_t(uint16_t(v))); };
    major = word(major);
    minor = word(minor);
    build = word(build);
    revision = word(revision);
    auto pad = [](int v, int width) {
        // Negative numbers are never padded: -1 stays "-1".
        return v < 0 ? QString::number(v) : QString::number(v).rightJustified(width, '0');
    };
    // With build 0, (6, 4, 0, 2) gives "6.04.0002".
    if (build < 1)
        return QString::number(major) + "." + pad(minor, 2) + "." + pad(revision, 4);
    return QString::number(major) + "." + pad(minor, 2) + "." + pad(build, 2) + "." +
           pad(revision, 2);
}

std::optional<QString> LibraryVersionText(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    // The first ".so." is used, so the version is everything after it.
    const qsizetype at = name.indexOf(QLatin1String(".so."));
    if (at < 0) return std::nullopt;
    const QStringList parts = name.mid(at + 4).split('.');
    int words[4] = {0, 0, 0, 0};
    for (int i = 0; i < parts.size() && i < 4; ++i) {
        bool ok = false;
        words[i] = parts[i].toInt(&ok);
        if (!ok) return std::nullopt;
    }
    return VersionText(words[0], words[1], words[2], words[3]);
}

}  // namespace platform
