// Without a sound server the recorder and player are still made at once and answer neutrally.
#include "platform/audio/audio.h"
#include "platform/audio/wav_header.h"
#include "support/test_paths.h"
#include "support/wav_fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <pulse/def.h>
#include <pulse/error.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <gtest/gtest.h>

namespace {

class NoServer : public ::testing::Test {
protected:
    void SetUp() override {
        // Whether the variable was set at all is kept apart from its value, so TearDown can unset
        // it instead of leaving an empty value behind.
        hadServer_ = qEnvironmentVariableIsSet("PULSE_SERVER");
        oldServer_ = qgetenv("PULSE_SERVER");
        // The socket path inside the temporary home is never created, so connecting fails; the
        // test below expects the connection-refused error in LastError.
        qputenv("PULSE_SERVER", QFile::encodeName("unix:" + home.File("no-such-socket")));
    }
    void TearDown() override {
        if (hadServer_)
            qputenv("PULSE_SERVER", oldServer_);
        else
            qunsetenv("PULSE_SERVER");
    }
    // Members are built before SetUp runs, so the temporary home already exists when SetUp names a
    // path in it.
    testsupport::TempHome home;
    bool hadServer_ = false;
    QByteArray oldServer_;
};

TEST_F(NoServer, RecorderAndPlayerAreMadeQuicklyAndDoNothing) {
    QElapsedTimer t;
    t.start();
    auto rec = audio::CreateRecorder();
    auto player = audio::CreatePlayer();
    // Both objects together must be made within two seconds: making them must not block on the
    // missing server.
    EXPECT_LT(t.elapsed(), 2000);

    EXPECT_EQ(rec->MixerCount(), 0);
    EXPECT_TRUE(rec->LastError().contains(pa_strerror(PA_ERR_CONNECTIONREFUSED)))
        << "the cause, before anything was asked of it: " << rec->LastError().toStdString();
    // With no mixers, index 0 is out of range and its name comes back empty.
    EXPECT_EQ(rec->MixerName(0), QString());
    rec->SelectMixer(0);
    EXPECT_EQ(rec->LineCount(), 0);
    // 32768 lies above the 0 to 100 slider scale; without a server the volume reads back 0
    // whatever was written.
    rec->SetInputVolume(32768);
    EXPECT_EQ(rec->InputVolume(), 0);
    const QString file = home.File("recording.wav");
    rec->CaptureFile(file);
    EXPECT_FALSE(rec->StartCapture(2, 44100));
    EXPECT_FALSE(rec->LastError().isEmpty());
    EXPECT_FALSE(rec->IsCapturing());
    // A failed start must leave no file behind at the capture's name.
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(rec->ChannelLevel1(), 0);
    rec->StopCapture();

    const QString tone = home.File("tone.wav");
    ASSERT_TRUE(testsupport::WriteToneWav(tone, 1, 1000));
    // The tone file is a valid WAV, so the refusal comes from the missing server alone.
    EXPECT_FALSE(player->PlayFile(tone));
    EXPECT_EQ(player->PlayLength(), 0);
    EXPECT_EQ(player->PlayPosition(), 0);
    player->SeekTo(1);
    player->StopPlayback();
}

// A server that takes the connection but never answers: each object gives up on its own
// within the connection timeout.
TEST_F(NoServer, AServerThatNeverAnswersIsGivenUpQuickly) {
    // Listens, so connecting succeeds, but never reads or answers.
    const QString socket = home.File("silent-socket");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(socket);
    // Strictly less, so the zeroed sockaddr keeps a terminating NUL after the copied path.
    ASSERT_LT(size_t(name.size()), sizeof(addr.sun_path));
    std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    // The kernel queues incoming connections without any accept call, so the client's connect
    // succeeds but nothing ever replies.
    ASSERT_EQ(::listen(fd, 4), 0);
    qputenv("PULSE_SERVER", QFile::encodeName("unix:" + socket));
    QElapsedTimer t;
    t.start();
    auto rec = audio::CreateRecorder();
    auto player = audio::CreatePlayer();
    EXPECT_LT(t.elapsed(), 2000) << "both objects, as the program makes them at start-up";
    EXPECT_EQ(rec->MixerCount(), 0);
    // The error differs from the refused case, so a silent server can be told apart from a missing
    // one.
    EXPECT_TRUE(rec->LastError().contains("the sound server did not answer"))
        << rec->LastError().toStdString();
    const QString tone = home.File("tone.wav");
    EXPECT_TRUE(testsupport::WriteToneWav(tone, 1, 1000));
    EXPECT_FALSE(player->PlayFile(tone));
    ::close(fd);
}

// The 32-bit size fields of very long captures stay at their largest value instead of wrapping
// round to a small size that would make the recording look short.
TEST(WavHeader, SizeFieldsHoldAtTheirLargestValue) {
    // Each case gives the data length and the expected RIFF size and data size. For example,
    // 0xFFFFFFFF - 36 gives a RIFF size of exactly 0xFFFFFFFF. One byte more would need
    // 0x100000000, so the RIFF size is held at 0xFFFFFFFF while the data field stays exact.
    const struct {
        uint64_t data;
        uint32_t riff, dataField;
    } cases[] = {
        {0, 36, 0},
        {176400, 176436, 176400},
        {0xFFFFFFFFull - 36, 0xFFFFFFFFu, 0xFFFFFFFFu - 36},
        {0xFFFFFFFFull - 35, 0xFFFFFFFFu, 0xFFFFFFFFu - 35},
        {0xFFFFFFFFull, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {5'000'000'000ull, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        const auto h = audio::MakeWavHeader(2, 44100, 16, c.data);
        // Offsets 4 and 40 of the 44-byte header hold the RIFF size and the data size.
        EXPECT_EQ(audio::GetLe32(h.data() + 4), c.riff) << c.data;
        EXPECT_EQ(audio::GetLe32(h.data() + 40), c.dataField) << c.data;
    }
}

}  // namespace
