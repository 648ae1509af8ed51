// The real utility on generated audio: what ffprobe reads back from its file, its exit code and
// single stderr line for each failure, and a full disk (a file-size limit) leaving nothing.
#include "support/test_files.h"
#include "support/wav_fixtures.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QString err;
};

// `umask` < 0: the child keeps this process's umask.
Outcome RunUtility(const QStringList& args, qint64 fileSizeLimit = 0, int umaskBits = -1) {
    QProcess p;
    p.setChildProcessModifier([fileSizeLimit, umaskBits] {
        if (fileSizeLimit > 0) {
            // A full disk without root: writes beyond the limit fail with EFBIG.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (umaskBits >= 0) umask(static_cast<mode_t>(umaskBits));
    });
    p.start(QStringLiteral(PW_WM8EUTIL), args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

QJsonObject Probe(const QString& path) {
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-show_streams", "-show_format", "-of", "json", path});
    if (!p.waitForFinished(60000)) return {};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

bool Ffmpeg(const QStringList& args) {
    QProcess p;
    p.start("ffmpeg", QStringList{"-v", "error", "-y"} + args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class Wm8eutil : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(testsupport::WriteToneWav(In(), 3.0, 12000));
    }
    QString In() const { return dir_.filePath("Track 1.wav"); }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    // Files the utility writes aside before its output is complete.
    QStringList PartFiles() const {
        return QDir(dir_.path()).entryList({".wm8eutil-*"}, QDir::Files | QDir::Hidden | QDir::System);
    }
    QTemporaryDir dir_;
};

TEST_F(Wm8eutil, WritesWmav2WithTheFourTags) {
    const QString out = Path("Rock: Live.wma");  // a colon must not read as a protocol
    const Outcome r = RunUtility({"-input", In(), "-output", out, "-a_setting", "128_44_2", "-title",
                              "Tïtle \"x\"", "-author", "-o", "-copyright", "Rock & Roll",
                              "-description", "東京"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_TRUE(PartFiles().isEmpty());
    const QJsonObject probe = Probe("file:" + out);
    const QJsonArray streams = probe["streams"].toArray();
    ASSERT_EQ(streams.size(), 1);
    const QJsonObject audio = streams[0].toObject();
    EXPECT_EQ(audio["codec_name"].toString(), "wmav2");
    EXPECT_EQ(audio["sample_rate"].toString(), "44100");
    EXPECT_EQ(audio["channels"].toInt(), 2);
    EXPECT_EQ(audio["bit_rate"].toString(), "128000");
    const QJsonObject format = probe["format"].toObject();
    EXPECT_EQ(format["format_name"].toString(), "asf");
    EXPECT_NEAR(format["duration"].toString().toDouble(), 3.0, 0.1);
    const QJsonObject tags = format["tags"].toObject();
    EXPECT_EQ(tags["title"].toString(), "Tïtle \"x\"");
    EXPECT_EQ(tags["artist"].toString(), "-o");
    EXPECT_EQ(tags["copyright"].toString(), "Rock & Roll");
    EXPECT_EQ(tags["comment"].toString(), "東京");
}

TEST_F(Wm8eutil, ResamplesAnyInputToTheSetting) {
    struct Case {
        const char* name;
        QStringList make;  // ffmpeg arguments producing the input (empty: the WAV fixture)
        QString input, setting;
        int rate, channels;
        QString bitRate;
    };
    const Case cases[] = {
        {"16-bit stereo WAV to 22 kHz mono", {}, In(), "64_22_1", 22050, 1, "64000"},
        {"48 kHz mono FLAC to 44 kHz stereo",
         {"-f", "lavfi", "-i", "sine=f=330:d=2:sample_rate=48000", "-ac", "1", Path("in.flac")},
         Path("in.flac"), "96_44_2", 44100, 2, "96000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.make.isEmpty()) {
            ASSERT_TRUE(Ffmpeg(c.make));
        }
        const QString out = Path("out.wma");
        const Outcome r = RunUtility({"-a_setting", c.setting, "-output", out, "-input", c.input});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QJsonObject audio = Probe(out)["streams"].toArray()[0].toObject();
        EXPECT_EQ(audio["codec_name"].toString(), "wmav2");
        EXPECT_EQ(audio["sample_rate"].toString().toInt(), c.rate);
        EXPECT_EQ(audio["channels"].toInt(), c.channels);
        EXPECT_EQ(audio["bit_rate"].toString(), c.bitRate);
    }
}

TEST_F(Wm8eutil, EachFailureHasItsCodeOneLineAndLeavesNoFile) {
    testsupport::WriteFile(Path("notes.wav"), "not audio at all");
    struct Case {
        const char* name;
        QStringList args;
        int code;
        const char* says;
    };
    const QString out = Path("out.wma");
    const Case cases[] = {
        {"unknown option", {"-input", In(), "-output", out, "-a_setting", "128_44_2", "-q", "2"}, 1,
         "unknown option"},
        {"missing value", {"-input", In(), "-output", out, "-a_setting"}, 1, "needs a value"},
        {"a profile without a leading number", {"-input", In(), "-output", out, "-a_setting", "0_44_2"},
         1, "bad -a_setting"},
        {"a rate the encoder refuses", {"-input", In(), "-output", out, "-a_setting", "16_44_2"}, 1,
         "bitrate too low"},
        {"missing input", {"-input", Path("none.wav"), "-output", out, "-a_setting", "128_44_2"}, 2,
         "cannot read input"},
        {"input that is no audio", {"-input", Path("notes.wav"), "-output", out, "-a_setting", "128_44_2"},
         2, "cannot read input"},
        {"missing output folder",
         {"-input", In(), "-output", Path("none/out.wma"), "-a_setting", "128_44_2"}, 3,
         "cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = RunUtility(c.args);
        EXPECT_EQ(r.exitCode, c.code);
        EXPECT_TRUE(r.err.startsWith("wm8eutil: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out));
        EXPECT_TRUE(PartFiles().isEmpty());
    }
    // A file of the output's name from before is the user's: a failed run leaves it as it was.
    testsupport::WriteFile(out, "old");
    EXPECT_EQ(RunUtility({"-input", Path("none.wav"), "-output", out, "-a_setting", "128_44_2"})
                  .exitCode, 2);
    EXPECT_EQ(testsupport::ReadFile(out), QByteArray("old"));
    EXPECT_TRUE(PartFiles().isEmpty());
}

// The permission bits of a file, -1 when it is missing.
int Mode(const QString& path) {
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

// A new output is readable as any new file of the user is: its mode follows the umask, never the
// private mode of a temporary file. A file written over keeps the mode its owner gave it.
TEST_F(Wm8eutil, TheOutputsModeFollowsTheUmaskOrTheFileItReplaces) {
    struct Case {
        const char* name;
        int umaskBits;
        int before;  // the mode of a file already at the output's place; -1: none
        int mode;
    };
    const Case cases[] = {
        {"umask 022", 022, -1, 0644},
        {"umask 002", 002, -1, 0664},
        {"umask 077", 077, -1, 0600},
        {"umask 0", 0, -1, 0666},
        {"over a private file", 022, 0600, 0600},
        {"over a group-writable file", 022, 0664, 0664},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = Path("mode.wma");
        QFile::remove(out);
        if (c.before >= 0) {
            testsupport::WriteFile(out, "old");
            ASSERT_EQ(chmod(QFile::encodeName(out).constData(), static_cast<mode_t>(c.before)), 0);
        }
        const Outcome r =
            RunUtility({"-input", In(), "-output", out, "-a_setting", "128_44_2"}, 0, c.umaskBits);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_GT(QFileInfo(out).size(), 3);
        EXPECT_EQ(Mode(out), c.mode) << "0" << QString::number(Mode(out), 8).toStdString();
        EXPECT_TRUE(PartFiles().isEmpty());
    }
}

// The file written aside fits wherever the output's name fits: an output name of 254 bytes
// (multibyte letters, as a long track name gives) is made.
TEST_F(Wm8eutil, AnOutputNameNearTheFileSystemsLimitIsMade) {
    const QString out = Path(QString(83, QChar(0x6771)) + "a.wma");
    ASSERT_EQ(QFile::encodeName(QFileInfo(out).fileName()).size(), 254);
    const Outcome r = RunUtility({"-input", In(), "-output", out, "-a_setting", "128_44_2"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_GT(QFileInfo(out).size(), 0);
    EXPECT_TRUE(PartFiles().isEmpty());
}

TEST_F(Wm8eutil, AFullDiskExitsThreeAndLeavesNeitherFileNorPart) {
    ASSERT_TRUE(testsupport::WriteToneWav(Path("long.wav"), 10.0, 12000));
    const QString out = Path("full.wma");
    const QString whole = Path("whole.wma");
    ASSERT_EQ(RunUtility({"-input", Path("long.wav"), "-output", whole, "-a_setting", "128_44_2"})
                  .exitCode, 0);
    const qint64 size = QFileInfo(whole).size();
    // Limits early in the packets, halfway, and a few bytes short of the end, where only the
    // trailer (the index and the header rewritten with the final sizes) is still to come.
    for (qint64 limit : {qint64(4096), qint64(32768), size / 2, size - 64, size - 1}) {
        SCOPED_TRACE(limit);
        const Outcome r = RunUtility({"-input", Path("long.wav"), "-output", out, "-a_setting", "128_44_2"},
                                 limit);
        EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("File too large")) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out));
        EXPECT_TRUE(PartFiles().isEmpty());
    }
}

}  // namespace
