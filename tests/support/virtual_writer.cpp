/*
 * Sets up a virtual disc writer for one test and reads back what it did, alongside audio fixture
 * tools. The constructor saves DISCWRIGHT_ENGINE and DISCWRIGHT_ENGINE_CONFIG, points them at
 * engine.ini in a temporary folder, makes the writer folder and writes the configuration; the
 * destructor restores or unsets both. The writer's state is read from files in its folder: the
 * tray state, the JSON-lines call log, and any other file as an image.
 */
#include "support/virtual_writer.h"

#include "platform/audio/decoder.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <gtest/gtest.h>

namespace testsupport {

VirtualWriter::VirtualWriter(const QMap<QString, QString>& keys) {
    // Whether each variable was set is kept apart from its value, so an unset variable is unset
    // again rather than left empty.
    hadEngine_ = qEnvironmentVariableIsSet("DISCWRIGHT_ENGINE");
    hadConfig_ = qEnvironmentVariableIsSet("DISCWRIGHT_ENGINE_CONFIG");
    oldEngine_ = qgetenv("DISCWRIGHT_ENGINE");
    oldConfig_ = qgetenv("DISCWRIGHT_ENGINE_CONFIG");
    qputenv("DISCWRIGHT_ENGINE", "virtual");
    qputenv("DISCWRIGHT_ENGINE_CONFIG", ConfigPath().toUtf8());
    // The writer folder is made here; Configure only records its path in the ini file.
    QDir().mkpath(Folder());
    Configure(keys);
}

VirtualWriter::~VirtualWriter() {
    if (hadEngine_) qputenv("DISCWRIGHT_ENGINE", oldEngine_);
    else qunsetenv("DISCWRIGHT_ENGINE");
    if (hadConfig_) qputenv("DISCWRIGHT_ENGINE_CONFIG", oldConfig_);
    else qunsetenv("DISCWRIGHT_ENGINE_CONFIG");
}

void VirtualWriter::Configure(const QMap<QString, QString>& keys) {
    // Removed first so keys from an earlier call do not survive, since QSettings would otherwise
    // merge into the existing file.
    QFile::remove(ConfigPath());
    QSettings ini(ConfigPath(), QSettings::IniFormat);
    ini.setValue("engine", "virtual");
    ini.setValue("folder", Folder());
    for (auto it = keys.begin(); it != keys.end(); ++it) ini.setValue(it.key(), it.value());
    // Flushed now, so the file is complete on disk when this returns.
    ini.sync();
}

std::unique_ptr<disc::Burner> VirtualWriter::Create() const {
    return disc::CreateVirtualBurner(ConfigPath());
}

QString VirtualWriter::Tray() const {
    QFile f(Folder() + "/tray");
    // A sentinel rather than an empty string, so a tray that was never written differs from one
    // set to empty.
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return QString::fromUtf8(f.readAll()).trimmed();
}

void VirtualWriter::SetTray(const QString& state) {
    QFile f(Folder() + "/tray");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(state.toUtf8() + "\n");
}

QList<QJsonObject> VirtualWriter::Calls() const {
    QList<QJsonObject> calls;
    QFile f(Folder() + "/calls.jsonl");
    if (!f.open(QIODevice::ReadOnly)) return calls;
    // Each non-blank line is one JSON object; a bad line fails the test but still adds an empty
    // object, so counts stay aligned with the lines.
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.trimmed().isEmpty()) continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.constData();
        calls << doc.object();
    }
    return calls;
}

QStringList VirtualWriter::CallNames() const {
    QStringList names;
    for (const QJsonObject& call : Calls()) names << call.value("call").toString();
    return names;
}

int VirtualWriter::CountCalls(const QString& name) const {
    return int(CallNames().count(name));
}

void VirtualWriter::ClearCalls() {
    QFile::remove(Folder() + "/calls.jsonl");
}

QStringList VirtualWriter::Images() const {
    QStringList files = QDir(Folder()).entryList(QDir::Files, QDir::Name);
    files.removeAll("calls.jsonl");
    files.removeAll("tray");
    return files;
}

bool RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    // A start failure, the 60-second timeout, a crash or a nonzero exit all give false; stderr
    // goes to the test's own output.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool MakeMp3(const QString& wav, const QString& mp3) {
    return RunTool("lame", {"--quiet", "-b", "128", wav, mp3});
}

bool MakeWma(const QString& wav, const QString& wma) {
    return RunTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-i", wav, "-c:a", "wmav2",
                              "-b:a", "128k", wma});
}

QByteArray DecodeCdPcm(const QString& path) {
    std::string error;
    auto source = audio::OpenPcmSource(QFile::encodeName(path).toStdString(), &error, &audio::kCdFormat);
    if (!source) {
        ADD_FAILURE() << "cannot decode " << path.toStdString() << ": " << error;
        return {};
    }
    QByteArray pcm;
    // Reads in 64 KiB pieces until Read returns 0, appending every byte read.
    QByteArray buffer(1 << 16, '\0');
    for (;;) {
        const size_t got = source->Read(reinterpret_cast<uint8_t*>(buffer.data()), size_t(buffer.size()));
        if (got == 0) break;
        pcm.append(buffer.constData(), qsizetype(got));
    }
    return pcm;
}

}  // namespace testsupport
