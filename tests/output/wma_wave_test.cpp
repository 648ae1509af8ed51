// The WMA run against a scripted and against the real utility, and the WAV copy, on the fake main
// window.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <sys/stat.h>

#include "core/process.h"
#include "platform/audio/decoder.h"
#include "output_fixture.h"
#include "animgif/anim_gif.h"
#include "support/fake_launcher.h"
#include "support/test_files.h"

namespace output {
namespace {

using pagehost::Page;
using testsupport::FakeLauncher;

// Every frame of a file as 16-bit stereo at 44100 Hz, decoded by the players' FFmpeg reader;
// empty when it cannot be read.
std::vector<int16_t> DecodeAll(const QString& path) {
    std::string error;
    // The reader is asked for kCdFormat so the decoded samples line up index by index with the
    // WAV's; the error text it fills in is not read here, and a failed open gives the empty
    // vector.
    const std::unique_ptr<audio::PcmSource> source =
        audio::OpenPcmSource(QFile::encodeName(path).toStdString(), &error, &audio::kCdFormat);
    std::vector<int16_t> samples;
    if (!source) return samples;
    // Reads in 64 KiB chunks until Read returns 0, which ends the loop.
    std::vector<uint8_t> chunk(1 << 16);
    while (const size_t got = source->Read(chunk.data(), chunk.size())) {
        const auto* first = reinterpret_cast<const int16_t*>(chunk.data());
        // got counts bytes, so got / 2 counts 16-bit samples; an odd byte left over at the end of
        // a chunk would be dropped.
        samples.insert(samples.end(), first, first + got / 2);
    }
    return samples;
}

// Lists only plain files, hidden ones included, in QDir's default name order; the expected lists
// below are written in that order, so "Say hi.wma" comes before "Track 2.wma".
QStringList Files(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

QStringList WorkFolders(const QString& recordDir) {
    // Matches files and folders alike, hidden ones included, whose names start ".platterwise-"; an
    // empty list means the run left no work folder behind.
    return QDir(recordDir).entryList({".platterwise-*"}, QDir::AllEntries | QDir::Hidden);
}

void WriteXml(const QString& value, const char* key, const char* section, const QString& file) {
    // Only reorders the arguments and widens the two Latin-1 names to QString for
    // settings::WriteSetting.
    settings::WriteSetting(value, QString::fromLatin1(key), QString::fromLatin1(section), file);
}

// Two tracks on the WMA page with `utility` as the WMA utility, the destination in its box; the
// first track tagged on the page, the second left with an empty name and no tags.
void ToWMAPage(OutputPages& p, const QString& utility) {
    p.Split(2);
    // Blanks the second track's name in the recording XML, so its output falls back to "Track
    // 2.wma" and its run carries no tag arguments.
    WriteXml("", "Name", "Track2", p.host.session.Tracks.RecordingXmlPath);
    p.wmaCompress.WMAEncoderPath = utility;
    p.host.ShowOnly(Page::Output);
    p.outputPage.optWMA->setChecked(true);
    p.outputPage.Next();
    // Selects the first track so that the text boxes below edit its tags and not the second
    // track's.
    p.wma.lstTracks->setCurrentRow(0);
    // The quotes are dropped from the file name ("Say hi.wma") but kept in the title, as the
    // expected arguments show.
    p.wma.txtName->setText("Say \"hi\"");
    // An artist that looks like an option must still reach the utility as the single argument
    // after -author.
    p.wma.txtArtist->setText("-o");
    p.wma.txtCopyright->setText("");
    // The ampersand and the multibyte letters must pass through to the utility unchanged.
    p.wma.txtDescription->setText(QString::fromUtf8("Rock & Roll 東京"));
    p.wma.cboSave->setEditText(p.destDir);
}

// The same with a scripted utility: a file exists where it is looked for, and the launcher stands
// in for it, leaving per run the bytes of `writes` ("<none>": no file).
struct WMASetup {
    OutputPages p;
    FakeLauncher launcher;
    QList<QByteArray> writes;

    WMASetup() {
        // The run checks that the utility's file exists before it starts anything (see
        // TheUtilityMissingStartsNothing), so a placeholder script stands at that path even though
        // the launcher takes its place.
        QDir(p.home.Path()).mkpath("program");
        testsupport::WriteFile(p.home.File("program/wm8eutil"), "#!/bin/sh\nexit 0\n");
        ToWMAPage(p, p.home.File("program/wm8eutil"));
        launcher.whileRunning = [this](const core::ProcessRequest& r) {
            // The output path is the argument that follows "-output".
            const QString output = r.args.value(r.args.indexOf("-output") + 1);
            // A file already at the output is left as it is.
            if (QFile::exists(output)) return;
            // The current run is already counted in runs, so runs.size() - 1 is its index:
            // writes[0] belongs to the first track. Tracks past the end of writes get the default
            // bytes.
            const QByteArray bytes = writes.value(launcher.runs.size() - 1, "ASF header and packets");
            if (bytes != "<none>") testsupport::WriteFile(output, bytes);
        };
    }
};

TEST(WMARun, TwoTracksEndInTheDestination) {
    WMASetup s;
    OutputPages& p = s.p;
    // A known value that differs from every display line, so a run that never touched the
    // clipboard would show up.
    QGuiApplication::clipboard()->setText("before");
    QStringList clipboardDuringRuns;
    // The init-capture copies the setup's writer before whileRunning is replaced, so the new hook
    // can record the clipboard and still write the output through the old one.
    s.launcher.whileRunning = [&, write = s.launcher.whileRunning](const core::ProcessRequest& r) {
        clipboardDuringRuns << QGuiApplication::clipboard()->text();
        write(r);
    };
    p.wma.WMAPageNext();
    // One run per track; on failure the error label says why the run stopped.
    ASSERT_EQ(s.launcher.runs.size(), 2) << p.wmaCompress.lblCompressError->text().toStdString();

    const QString program = p.wmaCompress.WMAEncoderPath;
    // args[3] is the -output path of the first run, so its folder is the work folder the utility
    // writes into.
    const QString work = QFileInfo(s.launcher.runs.at(0).args.at(3)).path() + "/";
    EXPECT_TRUE(work.startsWith(p.recordDir + ".platterwise-")) << work.toStdString();
    const QStringList first{"-input", p.recordDir + "Track 1.wav", "-output", work + "Say hi.wma",
                            "-a_setting", "128_44_2", "-title", "Say \"hi\"", "-author", "-o",
                            "-description", QString::fromUtf8("Rock & Roll 東京")};
    // The untagged second track gets only its input, output and setting.
    const QStringList second{"-input", p.recordDir + "Track 2.wav", "-output", work + "Track 2.wma",
                             "-a_setting", "128_44_2"};
    EXPECT_EQ(s.launcher.runs.at(0).program, program);
    EXPECT_EQ(s.launcher.runs.at(0).args, first);
    EXPECT_EQ(s.launcher.runs.at(1).args, second);
    // captureOutput stays false.
    EXPECT_FALSE(s.launcher.runs.at(0).captureOutput) << "nothing of the utility's output is read";
    // Each track's display line is on the clipboard while it runs, and the last one stays.
    EXPECT_EQ(clipboardDuringRuns, QStringList({core::QuoteCommandLine(program, first),
                                                core::QuoteCommandLine(program, second)}));
    // The second track's line is still on the clipboard after the run, not "before".
    EXPECT_EQ(QGuiApplication::clipboard()->text(), core::QuoteCommandLine(program, second));

    // Both work files are moved to the destination under their work names.
    EXPECT_EQ(Files(p.destDir), QStringList({"Say hi.wma", "Track 2.wma"}));
    EXPECT_EQ(testsupport::ReadFile(p.destDir + "Say hi.wma"), "ASF header and packets");
    EXPECT_EQ(WorkFolders(p.recordDir), QStringList()) << "the work folder is gone";
    // The session keeps the work-folder paths, even though that folder has been removed by now.
    EXPECT_EQ(p.host.session.Output.WMACompressedFilenames,
              QStringList({work + "Say hi.wma", work + "Track 2.wma"}));
    // The total bar counts finished tracks, so two tracks leave it at 2.
    EXPECT_EQ(p.wmaCompress.barTotal->value(), 2);
    EXPECT_EQ(p.wmaCompress.barTrack->value(), 0) << "the track bar stays still";
    EXPECT_TRUE(p.host.IsPageVisible(Page::Finish));
    EXPECT_FALSE(p.host.IsPageVisible(Page::WMACompress));
    EXPECT_EQ(p.finish.txtFinishSaveIn->text(), p.destDir);
    EXPECT_TRUE(p.finish.optFinishPlay->isEnabled());
    // On the finish page Next reads Finish and Back is disabled.
    EXPECT_EQ(p.host.cmdNext()->text(), "&Finish");
    EXPECT_TRUE(p.host.cmdNext()->isEnabled());
    EXPECT_FALSE(p.host.cmdBack()->isEnabled());
    // Both busy flags are cleared once the run is over.
    EXPECT_FALSE(p.host.session.Output.ConversionBusy);
    EXPECT_FALSE(p.host.session.Busy());
}

TEST(WMARun, AFailureEndsOnTheErrorPanelWithNothingDelivered) {
    struct Case {
        const char* what;
        QList<FakeLauncher::Script> scripts;
        QList<QByteArray> writes;
        bool removeDestination;
        QString detail;  // the start of the panel's detail
        int runs;
    };
    // The script the other cases use for a run that succeeds.
    const FakeLauncher::Script ok{{true, false, 0}, {}};
    const QString notCreated = "The compressed file was not created. Commandline= ";
    // runs is how many launches a failure lets happen: an empty first file stops after one run
    // even though two scripts are given, and in the "exit 3" case the first track's good file is
    // still not delivered.
    const QList<Case> cases{
        {"the utility does not start", {{{false, false, -1}, {}}}, {"<none>"}, false, notCreated, 1},
        {"exit 3 after writing a file", {ok, {{true, false, 3}, {}}}, {"a", "truncated"}, false, notCreated, 2},
        {"killed by a signal", {{{true, true, -1}, {}}}, {"partial"}, false, notCreated, 1},
        {"no file", {ok, ok}, {"a", "<none>"}, false, notCreated, 2},
        {"an empty file", {ok, ok}, {"", "b"}, false, notCreated, 1},
        {"the move is refused", {ok, ok}, {"a", "b"}, true, "Error moving or copying files. 2", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WMASetup s;
        OutputPages& p = s.p;
        s.launcher.scripts = c.scripts;
        s.writes = c.writes;
        if (c.removeDestination) {
            // The folder goes while the last track encodes: the move has nowhere to go.
            s.launcher.whileRunning = [&, write = s.launcher.whileRunning](const core::ProcessRequest& r) {
                write(r);
                // runs already holds the second run here, so the folder goes during the last
                // track, after both encodes have succeeded.
                if (s.launcher.runs.size() == 2) QDir(p.destDir).removeRecursively();
            };
        }
        p.wma.WMAPageNext();
        // The count stops at the failing run.
        EXPECT_EQ(s.launcher.runs.size(), c.runs) << "later tracks are not encoded";
        const QString detail = p.wmaCompress.lblCompressError->text();
        EXPECT_TRUE(detail.startsWith(c.detail)) << detail.toStdString();
        // For the not-created failures the detail ends with the quoted command line of the run
        // that failed.
        if (c.detail == notCreated) {
            const core::ProcessRequest& last = s.launcher.runs.last();
            EXPECT_EQ(detail, notCreated + core::QuoteCommandLine(last.program, last.args));
        }
        EXPECT_TRUE(p.host.IsPageVisible(Page::WMACompress));
        EXPECT_FALSE(p.host.IsPageVisible(Page::Finish));
        EXPECT_FALSE(p.wmaCompress.picCompressError->isHidden());
        EXPECT_FALSE(p.host.cmdNext()->isEnabled());
        EXPECT_TRUE(p.host.cmdBack()->isEnabled());
        // Nothing is delivered on a failure, not even a track that did encode; in the refused-move
        // case the folder is gone, and listing it gives the empty list.
        EXPECT_EQ(Files(p.destDir), QStringList()) << "no WMA file at the destination";
        // The work folder is removed on failure as well.
        EXPECT_EQ(WorkFolders(p.recordDir), QStringList());
        EXPECT_FALSE(p.host.session.Output.ConversionBusy);
        EXPECT_FALSE(p.host.session.Busy());
        // Back returns to the WMA page with Next enabled again, so the user can try once more.
        p.wmaCompress.Back();
        EXPECT_TRUE(p.host.IsPageVisible(Page::WMA));
        EXPECT_TRUE(p.host.cmdNext()->isEnabled());
    }
}

// The animation runs while the tracks are made; one that cannot be shown is hidden and the run
// goes on all the same.
TEST(WMARun, TheAnimationShowsOrHidesAndTheRunGoesOn) {
    struct Case { const char* what; QByteArray bytes; bool shown; };
    // The GIF shipped in the source tree, located through PW_SOURCE_DIR.
    QFile real(QStringLiteral(PW_SOURCE_DIR) + "/assets/compress.gif");
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    const Case cases[] = {
        {"our animation", real.readAll(), true},
        {"a damaged file", QByteArray("GIF89a\x40\x00\x30", 9), false},
        {"no file", QByteArray(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WMASetup s;
        OutputPages& p = s.p;
        // Both pages give the animation exactly its canvas: pictures are never scaled.
        for (CompressPage* page : {&p.mp3Compress, &p.wmaCompress})
            EXPECT_EQ(page->agCompress->size(), QSize(animgif::kCompressWidth, animgif::kCompressHeight));
        const QString gif = p.home.File("program/compress.gif");
        // With no bytes no file is written, so the path names nothing.
        if (!c.bytes.isEmpty()) testsupport::WriteFile(gif, c.bytes);
        // Points the page at this case's file instead of the default.
        p.wmaCompress.CompressGifPath = gif;
        QList<bool> shownWhileRunning;
        // Copies the setup's writer and records, at each launch, whether the animation is visible.
        s.launcher.whileRunning = [&, write = s.launcher.whileRunning](const core::ProcessRequest& r) {
            shownWhileRunning << !p.wmaCompress.agCompress->isHidden();
            write(r);
        };
        p.wma.WMAPageNext();
        // Both tracks run in every case; a hidden animation does not stop the run.
        EXPECT_EQ(shownWhileRunning, QList<bool>({c.shown, c.shown}));
        EXPECT_TRUE(p.host.IsPageVisible(Page::Finish)) << p.wmaCompress.lblCompressError->text().toStdString();
        EXPECT_EQ(Files(p.destDir).size(), 2);
    }
}

TEST(WMARun, TheUtilityMissingStartsNothing) {
    WMASetup s;
    OutputPages& p = s.p;
    // A folder that was never made, so the utility's file is missing.
    p.wmaCompress.WMAEncoderPath = p.home.File("nowhere/wm8eutil");
    p.wma.WMAPageNext();
    // Nothing is launched.
    EXPECT_TRUE(s.launcher.runs.isEmpty());
    EXPECT_EQ(p.wmaCompress.lblCompressError->text(),
              "The WMA encoder can't be found. Please reinstall Media Platterwise. STR=");
    EXPECT_FALSE(p.wmaCompress.picCompressError->isHidden());
    EXPECT_EQ(p.wmaCompress.picCompressError->findChildren<QLabel*>().value(0)->text(),
              "There was an error compressing into WMA. Details are below. Click Back and try to "
              "compress again. If the error continues to occur, then please contact Quorvane "
              "Technical Support, providing the information below.");
    EXPECT_FALSE(p.host.cmdNext()->isEnabled());
    EXPECT_TRUE(p.host.cmdBack()->isEnabled());
    EXPECT_FALSE(p.host.session.Output.ConversionBusy);
    // No work folder is left behind when the run stops before the first launch.
    EXPECT_EQ(WorkFolders(p.recordDir), QStringList());
}

// Runs ffprobe for the codec, rate and channels of each stream plus the format tags, as JSON. If
// it fails or runs past 30 s, the empty output parses to an empty object, so the checks below fail
// on empty values instead of crashing.
QJsonObject Probe(const QString& file) {
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels:format_tags",
                            "-of", "json", file});
    probe.waitForFinished(30000);
    return QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
}

TEST(WMARealUtility, TwoTracksAndAProfileWithoutANumber) {
    // The checks below read the files through ffprobe, so the test stops at once without it.
    ASSERT_FALSE(QStandardPaths::findExecutable("ffprobe").isEmpty()) << "ffprobe is not installed";
    {
        // The files are the user's like any other they make: readable by all under umask 022.
        const mode_t umaskBefore = umask(022);
        OutputPages p;
        // PW_WM8EUTIL names the real utility; this run needs no launcher.
        ToWMAPage(p, QStringLiteral(PW_WM8EUTIL));
        p.wma.WMAPageNext();
        umask(umaskBefore);
        ASSERT_TRUE(p.host.IsPageVisible(Page::Finish)) << p.wmaCompress.lblCompressError->text().toStdString();
        EXPECT_EQ(Files(p.destDir), QStringList({"Say hi.wma", "Track 2.wma"}));
        for (const QString name : {"Say hi.wma", "Track 2.wma"}) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_GT(QFileInfo(p.destDir + name).size(), 0);
            struct stat st {};
            ASSERT_EQ(stat(QFile::encodeName(p.destDir + name).constData(), &st), 0);
            // On failure the mode is printed in octal.
            EXPECT_EQ(st.st_mode & 07777, 0644u) << "0" << QString::number(st.st_mode & 07777, 8).toStdString();
            const QJsonObject info = Probe(p.destDir + name);
            // Only the first stream is checked.
            const QJsonObject stream = info["streams"].toArray().at(0).toObject();
            EXPECT_EQ(stream["codec_name"].toString(), "wmav2");
            EXPECT_EQ(stream["sample_rate"].toString(), "44100");
            EXPECT_EQ(stream["channels"].toInt(), 2);
        }
        {
            // The sound lines up with its WAV from the first frame and holds every frame: the
            // first block follows the tone sample for sample (a shift would put it out of phase).
            const std::vector<int16_t> wav = DecodeAll(p.recordDir + "Track 1.wav");
            const std::vector<int16_t> wma = DecodeAll(p.destDir + "Say hi.wma");
            ASSERT_GT(wav.size(), 4096u);
            // The WMA may be longer than the WAV but not shorter, so no frame is lost.
            EXPECT_GE(wma.size(), wav.size());
            // The signal-to-error ratio in dB over the first 4,096 samples. For example, a signal
            // energy of 1e10 against an error of 5e7 gives 10·log10(200) ≈ 23 dB, which passes.
            // max(error, 1.0) keeps an exact match from dividing by zero.
            double signal = 0, error = 0;
            for (size_t i = 0; i < 4096 && i < wma.size(); ++i) {  // 2,048 stereo frames
                signal += double(wav[i]) * wav[i];
                error += (double(wav[i]) - wma[i]) * (double(wav[i]) - wma[i]);
            }
            EXPECT_GT(10 * std::log10(signal / std::max(error, 1.0)), 20.0);
        }
        // The tags are read from the container's format section, not from the stream.
        const QJsonObject tags = Probe(p.destDir + "Say hi.wma")["format"].toObject()["tags"].toObject();
        EXPECT_EQ(tags["title"].toString(), "Say \"hi\"");
        EXPECT_EQ(tags["artist"].toString(), "-o");
        EXPECT_EQ(tags["comment"].toString(), QString::fromUtf8("Rock & Roll 東京"));
        EXPECT_FALSE(tags.contains("copyright"));
        EXPECT_EQ(WorkFolders(p.recordDir), QStringList());
    }
    {
        // No leading number: the utility refuses the rate and nothing is delivered.
        OutputPages p;
        ToWMAPage(p, QStringLiteral(PW_WM8EUTIL));
        // The profile name has no leading number, so the rate field in -a_setting comes out as 0.
        WriteXml("Best Quality", "Profile", "Encoding\\WMA", "");
        p.wma.WMAPageNext();
        const QString detail = p.wmaCompress.lblCompressError->text();
        // Relies on PW_WM8EUTIL being a string literal, which joins with the text around it.
        EXPECT_TRUE(detail.startsWith("The compressed file was not created. Commandline= " PW_WM8EUTIL " -input "))
            << detail.toStdString();
        EXPECT_TRUE(detail.contains(" -a_setting 0_44_2 ")) << detail.toStdString();
        EXPECT_FALSE(p.wmaCompress.picCompressError->isHidden());
        EXPECT_EQ(Files(p.destDir), QStringList());
        EXPECT_EQ(WorkFolders(p.recordDir), QStringList());
    }
}

// A long track name of multibyte letters: the file name is cut to fit the file system's limit,
// and the utility's file written aside fits wherever that name fits.
TEST(WMARealUtility, ALongMultibyteNameIsMade) {
    OutputPages p;
    ToWMAPage(p, QStringLiteral(PW_WM8EUTIL));
    // One hundred copies of one CJK letter; each is three bytes in UTF-8, so 300 bytes before the
    // extension, more than the 255 checked below.
    p.wma.txtName->setText(QString(100, QChar(0x6771)));
    p.wma.WMAPageNext();
    ASSERT_TRUE(p.host.IsPageVisible(Page::Finish)) << p.wmaCompress.lblCompressError->text().toStdString();
    const QStringList made = Files(p.destDir);
    ASSERT_EQ(made.size(), 2);
    // The long name does not change the second track's file.
    EXPECT_TRUE(made.contains("Track 2.wma"));
    // Every name delivered fits within 255 bytes once encoded.
    for (const QString& name : made) EXPECT_LE(QFile::encodeName(name).size(), 255);
    EXPECT_EQ(WorkFolders(p.recordDir), QStringList());
}

// Three tracks and the WAV page, its box set to `saveIn`.
struct WaveSetup {
    OutputPages p;
    explicit WaveSetup(const QString& saveIn) {
        // Three tracks in the recording folder, and the output page left for the WAV copy page.
        p.Split(3);
        p.host.ShowOnly(Page::Output);
        // optDPP is the choice that leads to the WaveCopy page (checked in the next test).
        p.outputPage.optDPP->setChecked(true);
        p.outputPage.Next();
        p.waveCopy.cboWaveCopy->setEditText(saveIn);
    }
    // The path of the nth recorded track in the recording folder.
    QString Track(int n) const { return p.recordDir + QString("Track %1.wav").arg(n); }
};

TEST(WaveCopy, ThreeTracksCopiedAndTheFinishPageWithoutPlay) {
    // The box is set after construction, here and in the tests below.
    WaveSetup s("");
    OutputPages& p = s.p;
    p.waveCopy.cboWaveCopy->setEditText(p.destDir);
    // A checked Play must not survive onto a finish page where it is disabled.
    p.finish.optFinishPlay->setChecked(true);  // preselected from an earlier run
    ASSERT_TRUE(p.host.IsPageVisible(Page::WaveCopy));
    p.waveCopy.WaveCopyPageNext();

    // Nothing is in the way at the destination, so no question is asked.
    EXPECT_TRUE(p.messages.shown.isEmpty());
    EXPECT_EQ(Files(p.destDir), QStringList({"Track 1.wav", "Track 2.wav", "Track 3.wav"}));
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        // The tracks are copied, not moved: each original is still in the recording folder.
        ASSERT_TRUE(QFile::exists(s.Track(n))) << "the original stays";
        EXPECT_EQ(testsupport::ReadFile(p.destDir + QString("Track %1.wav").arg(n)),
                  testsupport::ReadFile(s.Track(n)));
    }
    EXPECT_EQ(p.host.session.Output.DestFolder, p.destDir);
    EXPECT_FALSE(p.host.IsPageVisible(Page::WaveCopy));
    EXPECT_TRUE(p.waveCopy.picWaveCopying->isHidden());
    EXPECT_TRUE(p.host.IsPageVisible(Page::Finish));
    EXPECT_EQ(p.finish.txtFinishSaveIn->text(), p.destDir);
    // The finish page shows the folder with a trailing slash.
    EXPECT_TRUE(p.finish.txtFinishSaveIn->text().endsWith("/"));
    // Play is disabled and unchecked, and the selection moves to Exit.
    EXPECT_FALSE(p.finish.optFinishPlay->isEnabled());
    EXPECT_FALSE(p.finish.optFinishPlay->isChecked());
    EXPECT_TRUE(p.finish.optFinishExit->isChecked());
    EXPECT_TRUE(p.finish.optFinishOpen->isEnabled());
    EXPECT_EQ(p.host.cmdNext()->text(), "&Finish");
    EXPECT_TRUE(p.host.cmdNext()->isEnabled());
    EXPECT_FALSE(p.host.cmdBack()->isEnabled());

    // Another format from the same recording: the finish page offers Play again after MP3.
    p.finish.optFinishMore->setChecked(true);
    p.finish.FinishPageNext();
    p.outputPage.optMP3->setChecked(true);
    p.finish.Enter();
    EXPECT_TRUE(p.finish.optFinishPlay->isEnabled());
}

TEST(WaveCopy, TheRecordingFolderIsRefusedHoweverItIsSpelled) {
    // Lambdas that capture nothing convert to this function pointer.
    struct Case { const char* what; QString (*saveIn)(const OutputPages&); };
    const QList<Case> cases{
        {"as the program keeps it", [](const OutputPages& p) { return p.recordDir; }},
        {"without the trailing slash", [](const OutputPages& p) { return p.recordDir.chopped(1); }},
        {"another spelling", [](const OutputPages& p) { return p.destDir + "../rec/./"; }},
        {"through a link", [](const OutputPages& p) { return p.home.File("link-to-rec"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaveSetup s("");
        OutputPages& p = s.p;
        // Each case has a fresh home, so the link is made again on every pass.
        ASSERT_TRUE(QFile::link(p.recordDir, p.home.File("link-to-rec")));
        // A refused folder must leave this earlier choice as it is.
        p.host.session.Output.DestFolder = "/earlier/";
        p.waveCopy.cboWaveCopy->setEditText(c.saveIn(p));
        const QStringList before = Files(p.recordDir);
        p.waveCopy.WaveCopyPageNext();

        ASSERT_EQ(p.messages.shown.size(), 1);
        // The folder as the box names it, made absolute and tidied.
        EXPECT_EQ(p.messages.shown.at(0).prompt,
                  QDir::cleanPath(c.saveIn(p)) + "\r\n" +
                      "This is the recording folder. Its tracks are removed when you exit or start a "
                      "new recording.\r\nPlease choose another.");
        EXPECT_EQ(p.messages.shown.at(0).title, "Save In");
        // The message style is checked as the plain number the page passes.
        EXPECT_EQ(p.messages.shown.at(0).style, 48);
        EXPECT_TRUE(p.host.IsPageVisible(Page::WaveCopy));
        EXPECT_TRUE(p.waveCopy.picWaveCopying->isHidden());
        EXPECT_TRUE(p.host.cmdNext()->isEnabled());
        EXPECT_EQ(p.host.session.Output.DestFolder, "/earlier/");
        // The refusal happens before anything is copied into the recording folder.
        EXPECT_EQ(Files(p.recordDir), before);
    }
}

TEST(WaveCopy, KeepingAnExistingFileEndsAsACancelledCopy) {
    WaveSetup s("");
    OutputPages& p = s.p;
    p.waveCopy.cboWaveCopy->setEditText(p.destDir);
    testsupport::WriteFile(p.destDir + "Track 2.wav", "the user's own");
    QLabel* wait = nullptr;
    // The wait line is found by its text among the panel's labels.
    for (QLabel* label : p.waveCopy.picWaveCopying->findChildren<QLabel*>())
        if (label->text() == "Please wait. This may take a few minutes.") wait = label;
    ASSERT_NE(wait, nullptr);
    bool waitShownDuringCopy = false;
    // Records whether the wait line is visible at the moment the replace question is shown.
    p.messages.onShow = [&](const common::MessageRequest&) { waitShownDuringCopy = !wait->isHidden(); };
    // Answering No keeps the user's file and cancels the copy.
    p.messages.answers << common::vbNo;
    p.waveCopy.WaveCopyPageNext();

    ASSERT_EQ(p.messages.shown.size(), 1);
    EXPECT_EQ(p.messages.shown.at(0).title, "Confirm File Replace");
    // The prompt names the file in quotes.
    EXPECT_TRUE(p.messages.shown.at(0).prompt.contains("\"Track 2.wav\""));
    EXPECT_EQ(p.waveCopy.lblWaveCopyStatus->text(),
              "Error moving or copying files. Click Back to try again. Details: Move canceled.");
    // While the copy asked, the page said to wait; under the error it no longer does.
    EXPECT_TRUE(waitShownDuringCopy);
    EXPECT_TRUE(wait->isHidden());
    EXPECT_EQ(testsupport::ReadFile(p.destDir + "Track 2.wav"), "the user's own");
    EXPECT_TRUE(p.host.IsPageVisible(Page::WaveCopy));
    // The panel stays up to carry the error, while its wait line is hidden.
    EXPECT_FALSE(p.waveCopy.picWaveCopying->isHidden());
    EXPECT_FALSE(p.host.IsPageVisible(Page::Finish));
    EXPECT_FALSE(p.host.cmdNext()->isEnabled());
    EXPECT_TRUE(p.host.cmdBack()->isEnabled());
    // Back hides the panel and returns to the output page.
    p.waveCopy.Back();
    EXPECT_TRUE(p.waveCopy.picWaveCopying->isHidden());
    EXPECT_TRUE(p.host.IsPageVisible(Page::Output));
    // The next try says to wait again while it copies.
    p.host.ShowOnly(Page::WaveCopy);
    waitShownDuringCopy = false;
    // Queues a No for the second question.
    p.messages.answers << common::vbNo;
    p.waveCopy.WaveCopyPageNext();
    EXPECT_TRUE(waitShownDuringCopy);
}

}  // namespace
}  // namespace output
