// Delivering tracks over files of the same names in the destination: each output page, after the
// user's Yes, leaves the replaced file with the permissions its owner had given it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRadioButton>

#include <sys/stat.h>

#include "output_fixture.h"
#include "support/fake_launcher.h"
#include "support/test_files.h"

namespace output {
namespace {

using pagehost::Page;

mode_t ModeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return mode_t(-1);
    return st.st_mode & 07777;
}

// What a file made now gets (0666 less the umask), as the encoders' files got it.
mode_t NewFileMode(const QString& folder) {
    const QString probe = folder + "/probe";
    testsupport::WriteFile(probe, "");
    const mode_t mode = ModeOf(probe);
    QFile::remove(probe);
    return mode;
}

// The encoders are stand-ins: one on PATH for the MP3 run, one in place for the WMA run; the
// launcher writes each output the run asks for.
class ReplacedOutputs : public ::testing::Test {
protected:
    void SetUp() override {
        oldPath_ = qgetenv("PATH");
        QDir(home_.Path()).mkpath("bin");
        testsupport::WriteFile(home_.File("bin/lame"), "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(home_.File("bin/lame"), QFile::ReadOwner | QFile::ExeOwner);
        testsupport::WriteFile(home_.File("bin/wm8eutil"), "#!/bin/sh\nexit 0\n");
        qputenv("PATH", home_.File("bin").toUtf8());
        launcher_.whileRunning = [](const core::ProcessRequest& r) {
            const qsizetype at = r.args.indexOf("-output");
            const QString output = at >= 0 ? r.args.value(at + 1) : r.args.last();
            if (!QFile::exists(output)) testsupport::WriteFile(output, "new");
        };
    }
    void TearDown() override { qputenv("PATH", oldPath_); }

    testsupport::TempHome home_;
    testsupport::FakeLauncher launcher_;
    QByteArray oldPath_;
};

TEST_F(ReplacedOutputs, AReplacedFileKeepsItsModeAndANewOneGetsTheUsualOne) {
    enum class Format { MP3, WMA, Wave };
    const struct {
        const char* name;
        Format format;
        const char* extension;
    } formats[] = {{"MP3", Format::MP3, ".mp3"}, {"WMA", Format::WMA, ".wma"}, {"Wave", Format::Wave, ".wav"}};
    for (const auto& f : formats) {
        for (const mode_t mode : {mode_t(0600), mode_t(0640)}) {
            SCOPED_TRACE(testing::Message() << f.name << " over a file of mode 0" << std::oct << mode);
            OutputPages p;
            p.Split(2);
            const QString replaced = p.destDir + "Track 1" + f.extension;
            const QString added = p.destDir + "Track 2" + f.extension;
            testsupport::WriteFile(replaced, "the user's older file");
            ASSERT_EQ(::chmod(QFile::encodeName(replaced).constData(), mode), 0);
            p.messages.answers << common::vbYes;

            p.host.ShowOnly(Page::Output);
            if (f.format == Format::MP3) {
                p.outputPage.optMP3->setChecked(true);
                p.outputPage.Next();
                p.mp3.cboSave->setEditText(p.destDir);
                p.mp3.MP3PageNext();
            } else if (f.format == Format::WMA) {
                p.wmaCompress.WMAEncoderPath = home_.File("bin/wm8eutil");
                p.outputPage.optWMA->setChecked(true);
                p.outputPage.Next();
                p.wma.cboSave->setEditText(p.destDir);
                p.wma.WMAPageNext();
            } else {
                p.outputPage.optDPP->setChecked(true);
                p.outputPage.Next();
                p.waveCopy.cboWaveCopy->setEditText(p.destDir);
                p.waveCopy.WaveCopyPageNext();
            }

            ASSERT_TRUE(p.host.IsPageVisible(Page::Finish))
                << p.mp3Compress.lblCompressError->text().toStdString()
                << p.wmaCompress.lblCompressError->text().toStdString()
                << p.waveCopy.lblWaveCopyStatus->text().toStdString();
            ASSERT_EQ(p.messages.shown.size(), 1);
            EXPECT_EQ(p.messages.shown.at(0).title, "Confirm File Replace");
            EXPECT_NE(testsupport::ReadFile(replaced), "the user's older file");
            EXPECT_EQ(ModeOf(replaced), mode);
            // A file nothing was in the way of gets what it gets today: the track's own mode for
            // a copy, a new file's for an encoded one.
            const mode_t usual =
                f.format == Format::Wave ? ModeOf(p.recordDir + "Track 2.wav") : NewFileMode(home_.Path());
            EXPECT_EQ(ModeOf(added), usual);
        }
    }
}

}  // namespace
}  // namespace output
