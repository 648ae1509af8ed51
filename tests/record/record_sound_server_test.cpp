// A real take on the private sound server: a tone played into the line input is recorded through
// the record page with a short profile, which stops by itself.
#include "platform/audio/audio.h"
#include "support/fake_messages.h"
#include "support/fake_wizard_host.h"
#include "support/test_paths.h"
#include "wizard/record_page.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>

namespace {

bool SoundServerExpected() { return qEnvironmentVariable("PW_REQUIRE_AUDIO") == "1"; }

void WriteTone(const QString& path, double seconds) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const quint32 frames = quint32(seconds * 44100);
    const quint32 data = frames * 4;
    auto u32 = [&](quint32 v) { v = qToLittleEndian(v); f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](quint16 v) { v = qToLittleEndian(v); f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF"); u32(36 + data); f.write("WAVEfmt "); u32(16); u16(1); u16(2); u32(44100);
    u32(44100 * 4); u16(4); u16(16); f.write("data"); u32(data);
    QByteArray block;
    for (quint32 i = 0; i < frames; ++i) {
        const auto s = qint16(std::lround(12000 * std::sin(2 * M_PI * 440 * i / 44100.0)));
        const qint16 le = qToLittleEndian(s);
        block.append(reinterpret_cast<const char*>(&le), 2).append(reinterpret_cast<const char*>(&le), 2);
        if (block.size() >= 65536) { f.write(block); block.clear(); }
    }
    f.write(block);
}

quint32 U32(const QByteArray& b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 U16(const QByteArray& b, int at) { return qFromLittleEndian<quint16>(b.constData() + at); }

TEST(RecordOnSoundServer, ATakeOfAFewSecondsStopsByItselfWithACompleteFile) {
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        if (SoundServerExpected()) FAIL() << "PW_REQUIRE_AUDIO=1 but no PULSE_SERVER";
        GTEST_SKIP() << "no private sound server";
    }
    testsupport::TempHome home;
    testsupport::FakeMessages messages;
    testsupport::FakeWizardHost host;
    auto recorder = audio::CreateRecorder();
    int line = -1;
    for (int i = 0; i < recorder->MixerCount(); ++i)
        if (recorder->MixerName(i).contains("Line", Qt::CaseInsensitive) ||
            recorder->MixerName(i).contains("pw_input_2_line"))
            line = i;
    ASSERT_GE(line, 0) << "no line input on the sound server";
    recorder->SelectMixer(line);
    recorder->SelectLine(0);
    host.recorderOverride = recorder.get();
    host.session.RecordDirectory = home.Path() + "/";
    host.session.RecordLimit = 3;
    host.session.FlipSecond = 0;
    host.ShowOnly(wizard::Page::Record);
    wizard::RecordPage page(host);

    const QString tone = home.File("tone.wav");
    WriteTone(tone, 8);
    QProcess player;
    player.start("paplay", {"--device=pw_feed_line", tone});
    ASSERT_TRUE(player.waitForStarted(5000));

    page.cmdRec_Click();
    ASSERT_TRUE(page.IsRecording()) << messages.Prompts().join(" | ").toStdString();
    QElapsedTimer clock;
    clock.start();
    while (page.IsRecording() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    player.kill();
    player.waitForFinished(2000);
    ASSERT_FALSE(page.IsRecording()) << "the profile's end did not stop the recording";
    EXPECT_EQ(host.CountCalls("LoadWaveform"), 1);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.Prompts().join(" | ").toStdString();

    QFile wav(host.session.RecordingFile);
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray bytes = wav.readAll();
    ASSERT_GE(bytes.size(), 44);
    EXPECT_EQ(bytes.left(4), "RIFF");
    EXPECT_EQ(bytes.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(U16(bytes, 20), 1);       // PCM
    EXPECT_EQ(U16(bytes, 22), 2);       // channels
    EXPECT_EQ(U32(bytes, 24), 44100u);  // rate
    EXPECT_EQ(U16(bytes, 34), 16);      // bits
    const int dataAt = bytes.indexOf("data", 12);
    ASSERT_GT(dataAt, 0);
    const quint32 dataSize = U32(bytes, dataAt + 4);
    EXPECT_EQ(U32(bytes, 4), quint32(bytes.size() - 8));
    EXPECT_EQ(dataSize, quint32(bytes.size() - dataAt - 8));
    EXPECT_EQ(dataSize % 4, 0u);
    const double seconds = dataSize / 176400.0;
    EXPECT_GE(seconds, 2.4);
    EXPECT_LE(seconds, 5.0);
    // The tone reached the file.
    int peak = 0;
    for (int i = dataAt + 8; i + 1 < bytes.size(); i += 2)
        peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(bytes.constData() + i))));
    EXPECT_GT(peak, 3000);
}

}  // namespace
