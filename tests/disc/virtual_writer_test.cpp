// The writer interface on the virtual writer: the project judged without decoding, the image and
// cue sheet a write leaves, the call log, the tray, and every way a write ends.
#include "core/work_journal.h"
#include "platform/disc/disc.h"
#include "support/child_run.h"
#include "support/test_files.h"
#include "support/test_paths.h"
#include "support/virtual_writer.h"
#include "support/wav_fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

using namespace testsupport;

namespace {

// Everything the engine reported during one write.
struct WriteLog {
    QList<int> statuses;
    QList<disc::EngineError> errors;
    QList<disc::FileError> warnings;
    int progressEvents = 0;
    int Ends() const {
        return int(statuses.count(disc::Finished) + statuses.count(disc::Cancelled) +
                   statuses.count(disc::Failed));
    }
};

class WriteRecorder {
public:
    explicit WriteRecorder(disc::Engine* engine, bool goOn = true) {
        QObject::connect(engine, &disc::Engine::Progress, &context_, [this](int, int, int, int status) {
            ++log.progressEvents;
            if (log.statuses.isEmpty() || log.statuses.back() != status) log.statuses << status;
            if (status >= disc::Finished) ended = true;
        });
        QObject::connect(engine, &disc::Engine::Error, &context_,
                         [this](const disc::EngineError& e) { log.errors << e; });
        QObject::connect(engine, &disc::Engine::FileWarning, &context_,
                         [this, goOn](disc::FileError& e, bool& go) {
                             log.warnings << e;
                             go = goOn;
                         });
    }
    // Runs events until the write ended, then a little longer to catch a second end.
    bool Wait(int ms = 60000) {
        QElapsedTimer t;
        t.start();
        while (!ended && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(150);
        return ended;
    }
    WriteLog log;
    bool ended = false;

private:
    QObject context_;
};

// Everything in the writer's folder but its tray and call log, links and folders too: the names
// in order, a space between.
std::string Entries(const QString& folder) {
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    names.removeAll("calls.jsonl");
    names.removeAll("tray");
    return names.join(' ').toStdString();
}

// What a user may have put at a name in the writer's folder.
enum class Kind { File, Link, DanglingLink, Folder };
struct UsersThing {
    const char* name;
    Kind kind;
};

// The user's things in one folder: files with bytes of their own, links to a file of theirs
// elsewhere or to a name where nothing is, empty folders.
class UsersThings {
public:
    UsersThings(QString folder, QString elsewhere) : folder_(std::move(folder)), elsewhere_(std::move(elsewhere)) {}

    void Put(const UsersThing& thing) {
        const QString path = folder_ + "/" + thing.name;
        switch (thing.kind) {
        case Kind::File: WriteFile(path, Bytes(thing)); break;
        case Kind::Link:
            WriteFile(Target(thing), Bytes(thing));
            ASSERT_TRUE(QFile::link(Target(thing), path));
            break;
        case Kind::DanglingLink: ASSERT_TRUE(QFile::link(Target(thing), path)); break;
        case Kind::Folder: ASSERT_TRUE(QDir().mkpath(path)); break;
        }
        things_.append(thing);
    }
    // Each stands as it was put: the same bytes, the same link, nothing made where a link leads
    // to nothing, an empty folder.
    void ExpectUnchanged() const {
        for (const UsersThing& thing : things_) {
            SCOPED_TRACE(thing.name);
            const QFileInfo at(folder_ + "/" + thing.name);
            switch (thing.kind) {
            case Kind::File:
                EXPECT_FALSE(at.isSymLink());
                EXPECT_EQ(ReadFile(at.filePath()).toStdString(), Bytes(thing).toStdString());
                break;
            case Kind::Link:
                EXPECT_TRUE(at.isSymLink());
                EXPECT_EQ(at.symLinkTarget(), Target(thing));
                EXPECT_EQ(ReadFile(Target(thing)).toStdString(), Bytes(thing).toStdString());
                break;
            case Kind::DanglingLink:
                EXPECT_TRUE(at.isSymLink());
                EXPECT_FALSE(QFileInfo::exists(Target(thing)));
                break;
            case Kind::Folder:
                EXPECT_TRUE(at.isDir() && !at.isSymLink());
                EXPECT_TRUE(QDir(at.filePath()).isEmpty());
                break;
            }
        }
    }
    QStringList Names() const {
        QStringList names;
        for (const UsersThing& thing : things_) names << thing.name;
        return names;
    }

private:
    QString Target(const UsersThing& thing) const { return elsewhere_ + "/" + thing.name + ".target"; }
    static QByteArray Bytes(const UsersThing& thing) { return QByteArray("the user's own ") + thing.name + "\n"; }

    QString folder_, elsewhere_;
    QList<UsersThing> things_;
};

class VirtualWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteToneWav(files.filePath("one.wav"), 2.5, 8000, 440));
        ASSERT_TRUE(WriteToneWav(files.filePath("two.wav"), 6.01, 9000, 660));
    }
    // Initialises the writer and adds the files; the device is the first writer.
    void Load(const QStringList& paths) {
        burner = writer.Create();
        ASSERT_TRUE(burner->InitializeEngine(false));
        engine = burner->EngineObject();
        ASSERT_NE(engine, nullptr);
        ASSERT_GE(burner->DeviceCount(), 1);
        device = burner->DeviceItem(0);
        engine->ClearProject();
        for (const QString& p : paths) {
            bool ok = false;
            engine->AddFile(p, 555, ok);
            ASSERT_TRUE(ok) << p.toStdString();
        }
        device->RefreshDevice(0);
    }
    bool Start() {
        bool ok = false;
        engine->StartWrite(device, ok);
        return ok;
    }

    TempHome home;
    QTemporaryDir files;
    VirtualWriter writer;
    std::unique_ptr<disc::Burner> burner;
    disc::Engine* engine = nullptr;
    disc::Device* device = nullptr;
};

TEST(TimeHelperTest, TimeTextIsWholeSecondsAsHoursMinutesSeconds) {
    const struct { int64_t blocks; const char* text; } cases[] = {
        {0, "0:00:00"}, {74, "0:00:00"}, {75, "0:00:01"}, {disc::kNominalBlocks, "1:20:00"},
        {disc::kCd80Capacity, "1:19:57"}, {(3600 + 12 * 60 + 30) * 75, "1:12:30"},
        {45 * 60 * 75 + 74, "0:45:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocks);
        disc::TimeHelper t;
        t.SetBlockValue(c.blocks);
        EXPECT_EQ(t.TimeText(), c.text);
        EXPECT_EQ(t.NumberValue(), c.blocks);
    }
}

TEST(TimeHelperTest, TracksTakeWholeSectorsAndAtLeastFourSeconds) {
    const struct { int64_t bytes; int64_t blocks; } cases[] = {
        {0, 300}, {2352 * 300, 300}, {2352 * 300 + 4, 301}, {2352 * 1000 - 4, 1000},
        {int64_t(2352) * 400000, 400000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(disc::BlocksForBytes(c.bytes), c.blocks);
    }
}

TEST_F(VirtualWriterTest, ProjectIsJudgedWithoutDecodingAndMirrorsPositions) {
    WriteFile(files.filePath("text.mp3"), "this is no audio at all, only text\n");
    ASSERT_NO_FATAL_FAILURE(Load({files.filePath("two.wav")}));
    bool ok = true;
    engine->AddFile(files.filePath("text.mp3"), 555, ok);
    EXPECT_FALSE(ok);
    engine->AddFile(files.filePath("missing.wav"), 555, ok);
    EXPECT_FALSE(ok);
    engine->AddFile(files.filePath("one.wav"), 1, ok);  // inserted in front
    EXPECT_TRUE(ok);
    ASSERT_EQ(engine->ProjectTrackCount(), 2);
    // 2.5 s pads to the shortest track; 6.01 s rounds up to whole sectors.
    const int64_t two = (int64_t(std::llround(6.01 * 44100)) * 4 + 2351) / 2352;
    EXPECT_EQ(engine->ProjectSize(), 300 + two);
    engine->RemoveTrack(1);
    EXPECT_EQ(engine->ProjectSize(), two);
    engine->RemoveTrack(5);  // past the end: nothing
    EXPECT_EQ(engine->ProjectTrackCount(), 1);
}

TEST_F(VirtualWriterTest, NinetyNineTracksAtMost) {
    ASSERT_NO_FATAL_FAILURE(Load({}));
    bool ok = false;
    for (int i = 0; i < 99; ++i) {
        engine->AddFile(files.filePath("one.wav"), 555, ok);
        ASSERT_TRUE(ok) << i;
    }
    engine->AddFile(files.filePath("one.wav"), 555, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(engine->ProjectTrackCount(), 99);
}

TEST_F(VirtualWriterTest, DevicesSpeedsAndUnderrunFromTheConfiguration) {
    const struct {
        QMap<QString, QString> keys;
        QStringList names;
        QList<int> speeds;
        bool underrun;
    } cases[] = {
        {{}, {"Quorvane Virtual CD-R"}, {}, true},
        {{{"writers", "Alpha CD-RW,Beta CD-R"}, {"speeds", "7056,3528,1764"}, {"underrun", "false"}},
         {"Alpha CD-RW", "Beta CD-R"}, {7056, 3528, 1764}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.join(",").toStdString());
        writer.Configure(c.keys);
        auto b = writer.Create();
        ASSERT_TRUE(b->InitializeEngine(false));
        ASSERT_EQ(b->DeviceCount(), c.names.size());
        for (int i = 0; i < c.names.size(); ++i) {
            EXPECT_TRUE(b->DeviceItem(i)->IsWriter());
            EXPECT_EQ(b->DeviceItem(i)->DeviceName(), c.names[i]);
        }
        disc::Device* d = b->DeviceItem(0);
        d->RefreshDevice(0);
        ASSERT_EQ(d->SpeedCount(), c.speeds.size());
        for (int i = 0; i < c.speeds.size(); ++i) EXPECT_EQ(d->SpeedAt(i), c.speeds[i]);
        EXPECT_EQ(d->Supports(57), c.underrun);
        EXPECT_FALSE(d->Supports(56));
        EXPECT_NEAR(d->SpeedFactor(7056), 40.0, 1e-9);
    }
}

TEST_F(VirtualWriterTest, TrayStatesGiveTheDiscAndEjectEmptiesIt) {
    ASSERT_NO_FATAL_FAILURE(Load({}));
    const struct { const char* tray; bool present; int a, b; int64_t capacity; } cases[] = {
        {"blank", true, 1, 0, disc::kCd80Capacity},
        {"written", true, 1, 1, disc::kCd80Capacity},
        {"none", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tray);
        writer.SetTray(c.tray);
        device->RefreshDevice(0);
        const disc::DiscMedia m = device->Disc();
        EXPECT_EQ(m.DiscPresent, c.present);
        EXPECT_EQ(m.MediaStateA, c.a);
        EXPECT_EQ(m.MediaStateB, c.b);
        EXPECT_EQ(device->MediaCapacity(0), c.capacity);
    }
    QFile::remove(writer.Folder() + "/tray");  // a missing tray file holds a blank disc
    device->RefreshDevice(0);
    EXPECT_TRUE(device->Disc().DiscPresent);
    device->EjectDisc();
    EXPECT_EQ(writer.Tray(), "none");
    device->RefreshDevice(0);
    EXPECT_FALSE(device->Disc().DiscPresent);
    EXPECT_EQ(writer.CountCalls("EjectDisc"), 1);
}

TEST_F(VirtualWriterTest, WriteLeavesImageAndCueOfTheDecodedTracks) {
    const QString mp3 = files.filePath("three.mp3");
    ASSERT_TRUE(MakeMp3(files.filePath("one.wav"), mp3));
    ASSERT_NO_FATAL_FAILURE(Load({files.filePath("two.wav"), mp3, files.filePath("one.wav")}));
    WriteRecorder rec(engine);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(rec.Wait());
    EXPECT_EQ(rec.log.Ends(), 1);
    EXPECT_EQ(rec.log.statuses.back(), disc::Finished);
    EXPECT_TRUE(rec.log.errors.isEmpty());
    // The MP3 is cached first (1), then lead-in, tracks, lead-out, closing.
    for (int s : {disc::CachingImage, disc::WritingLeadIn, disc::WritingImage, disc::ClosingTrack,
                  disc::WritingLeadOut, disc::ClosingSession})
        EXPECT_TRUE(rec.log.statuses.contains(s)) << s;
    EXPECT_LT(rec.log.statuses.indexOf(disc::CachingImage), rec.log.statuses.indexOf(disc::WritingLeadIn));

    ASSERT_EQ(writer.Images(), QStringList({"disc-001.bin", "disc-001.cue"}));
    EXPECT_EQ(writer.Tray(), "written");
    const QByteArray image = ReadFile(writer.Folder() + "/disc-001.bin");
    const QList<QByteArray> pcm = {DecodeCdPcm(files.filePath("two.wav")), DecodeCdPcm(mp3),
                                   DecodeCdPcm(files.filePath("one.wav"))};
    QString cue = "FILE \"disc-001.bin\" BINARY\n";
    qint64 offset = 0;
    for (int i = 0; i < pcm.size(); ++i) {
        SCOPED_TRACE(i);
        const qint64 blocks = disc::BlocksForBytes(pcm[i].size());
        cue += QString("  TRACK %1 AUDIO\n    INDEX 01 %2:%3:%4\n")
                   .arg(i + 1, 2, 10, QChar('0'))
                   .arg(offset / 4500, 2, 10, QChar('0'))
                   .arg(offset / 75 % 60, 2, 10, QChar('0'))
                   .arg(offset % 75, 2, 10, QChar('0'));
        ASSERT_GE(image.size(), (offset + blocks) * 2352);
        const QByteArray track = image.mid(offset * 2352, blocks * 2352);
        EXPECT_TRUE(track.left(pcm[i].size()) == pcm[i]);
        EXPECT_EQ(track.mid(pcm[i].size()).count('\0'), blocks * 2352 - pcm[i].size());
        offset += blocks;
    }
    EXPECT_EQ(image.size(), offset * 2352);
    EXPECT_EQ(QString::fromUtf8(ReadFile(writer.Folder() + "/disc-001.cue")), cue);
    // The cache of the decoded MP3 is gone.
    EXPECT_TRUE(QDir(home.Path()).entryList({"discwright-cache-*"}, QDir::AllEntries, QDir::NoSort).isEmpty());
}

TEST_F(VirtualWriterTest, TheCallLogHoldsEveryCallWithItsArgumentsAndResult) {
    ASSERT_NO_FATAL_FAILURE(Load({files.filePath("one.wav")}));
    writer.ClearCalls();
    bool ok = true;
    engine->AddFile(files.filePath("nothing.wav"), 3, ok);
    engine->EngineOptionB(1);
    engine->WriteSpeed(0);
    engine->BufferUnderrunProtection(true);
    engine->EngineOptionA(232);
    engine->SetTestMode(false);
    WriteRecorder rec(engine);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(rec.Wait());
    const QList<QJsonObject> calls = writer.Calls();
    ASSERT_EQ(writer.CallNames(), QStringList({"AddFile", "EngineOptionB", "WriteSpeed", "BufferUnderrunProtection",
                                               "EngineOptionA", "TestMode", "StartWrite"}));
    EXPECT_EQ(calls[0].value("args").toArray(), QJsonArray({files.filePath("nothing.wav"), 3}));
    EXPECT_EQ(calls[0].value("result"), QJsonValue(false));
    EXPECT_EQ(calls[3].value("args").toArray(), QJsonArray({true}));
    EXPECT_EQ(calls[6].value("result"), QJsonValue(true));
}

TEST_F(VirtualWriterTest, TestModeWritesNothingAndLeavesTheDiscBlank) {
    ASSERT_NO_FATAL_FAILURE(Load({files.filePath("one.wav")}));
    engine->SetTestMode(true);
    WriteRecorder rec(engine);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(rec.Wait());
    EXPECT_EQ(rec.log.statuses.back(), disc::Finished);
    EXPECT_TRUE(engine->TestMode());
    EXPECT_TRUE(writer.Images().isEmpty());
    EXPECT_EQ(writer.Tray(), "<missing>");
}

TEST_F(VirtualWriterTest, CancelAtAnyMomentEndsInCancelledAndRemovesTheParts) {
    // Paced at real time, so the write is still running when it is cancelled.
    writer.Configure({{"pace", "1"}});
    const QString mp3 = files.filePath("three.mp3");
    ASSERT_TRUE(MakeMp3(files.filePath("two.wav"), mp3));
    for (int cancelAt : {disc::Preparing, disc::WritingImage}) {
        SCOPED_TRACE(cancelAt);
        ASSERT_NO_FATAL_FAILURE(Load({files.filePath("two.wav"), mp3}));
        WriteRecorder rec(engine);
        QObject context;
        QObject::connect(engine, &disc::Engine::Progress, &context, [&](int, int, int, int status) {
            if (status == cancelAt) engine->CancelWrite();
        });
        ASSERT_TRUE(Start());
        ASSERT_TRUE(rec.Wait());
        EXPECT_EQ(rec.log.Ends(), 1);
        EXPECT_EQ(rec.log.statuses.back(), disc::Cancelled);
        EXPECT_TRUE(rec.log.errors.isEmpty());
        EXPECT_TRUE(writer.Images().isEmpty()) << writer.Images().join(",").toStdString();
        EXPECT_FALSE(engine->Writing());
    }
}

TEST_F(VirtualWriterTest, ForcedFailuresEndOnceWithTheirError) {
    const struct {
        QMap<QString, QString> keys;
        bool initialises, hasWriter, starts;
        int errorKind;
    } cases[] = {
        {{{"fail", "init"}}, false, false, false, 0},
        {{{"fail", "nowriter"}}, true, false, false, 0},
        {{{"fail", "start"}}, true, true, false, 0},
        {{{"fail", "track:2"}, {"error_code", "5"}, {"error_text1", "A"}, {"error_text2", "B"},
          {"error_text3", "C"}}, true, true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.value("fail").toStdString());
        writer.Configure(c.keys);
        auto b = writer.Create();
        ASSERT_EQ(b->InitializeEngine(false), c.initialises);
        if (!c.initialises) continue;
        ASSERT_EQ(b->DeviceCount() > 0, c.hasWriter);
        if (!c.hasWriter) continue;
        disc::Engine* e = b->EngineObject();
        bool ok = false;
        e->AddFile(files.filePath("one.wav"), 555, ok);
        e->AddFile(files.filePath("two.wav"), 555, ok);
        WriteRecorder rec(e);
        e->StartWrite(b->DeviceItem(0), ok);
        ASSERT_EQ(ok, c.starts);
        if (!c.starts) continue;
        ASSERT_TRUE(rec.Wait());
        EXPECT_EQ(rec.log.Ends(), 1);
        EXPECT_EQ(rec.log.statuses.back(), disc::Failed);
        ASSERT_EQ(rec.log.errors.size(), 1);
        EXPECT_EQ(rec.log.errors[0].ErrorKind, c.errorKind);
        EXPECT_EQ(rec.log.errors[0].DeviceErrorInfo.DeviceErrorCode, 5);
        EXPECT_EQ(rec.log.errors[0].DeviceErrorInfo.DeviceText1, "A");
        EXPECT_EQ(rec.log.errors[0].DeviceErrorInfo.DeviceText3, "C");
        EXPECT_TRUE(writer.Images().isEmpty());
    }
}

TEST_F(VirtualWriterTest, AFileWarningWaitsForTheAnswer) {
    writer.Configure({{"fail", "warning:2"}});
    for (bool goOn : {true, false}) {
        SCOPED_TRACE(goOn);
        ASSERT_NO_FATAL_FAILURE(Load({files.filePath("one.wav"), files.filePath("two.wav")}));
        WriteRecorder rec(engine, goOn);
        ASSERT_TRUE(Start());
        ASSERT_TRUE(rec.Wait());
        ASSERT_EQ(rec.log.warnings.size(), 1);
        EXPECT_EQ(rec.log.warnings[0].FileErrorPath, files.filePath("two.wav"));
        EXPECT_EQ(rec.log.statuses.back(), goOn ? disc::Finished : disc::Failed);
        EXPECT_EQ(rec.log.Ends(), 1);
    }
}

TEST_F(VirtualWriterTest, AnImageThatCannotBeWrittenFailsWithItsPath) {
    // The folder cannot be made: a plain file stands where its parent would be.
    WriteFile(files.filePath("plain"), "a file, not a folder\n");
    const QString folder = files.filePath("plain/writer");
    writer.Configure({{"folder", folder}});
    ASSERT_NO_FATAL_FAILURE(Load({files.filePath("one.wav")}));
    WriteRecorder rec(engine);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(rec.Wait());
    ASSERT_EQ(rec.log.errors.size(), 1);
    EXPECT_EQ(rec.log.statuses.back(), disc::Failed);
    EXPECT_EQ(rec.log.errors[0].ErrorKind, 2);
    EXPECT_EQ(rec.log.errors[0].FileErrorInfo.FileErrorPath, folder + "/disc-001.bin.part");
    EXPECT_FALSE(rec.log.errors[0].FileErrorInfo.FileErrorText.isEmpty());
}

// Whatever stands at any name of a disc (its image, its cue sheet, or their .part names) is the
// user's: the disc takes the next number none of whose names is taken, nothing of the user's is
// written, replaced or removed, and a new writer's start leaves it all as it was.
TEST_F(VirtualWriterTest, ADiscTakesANumberNoneOfWhoseNamesStandsAndLeavesTheUsersThings) {
    const struct {
        QList<UsersThing> things;
        int number;
    } cases[] = {
        {{{"disc-001.cue", Kind::File}}, 2},
        {{{"disc-001.bin", Kind::DanglingLink}}, 2},
        {{{"disc-001.cue", Kind::DanglingLink}}, 2},
        {{{"disc-001.bin.part", Kind::File}}, 2},
        {{{"disc-001.cue.part", Kind::File}}, 2},
        {{{"disc-001.bin.part", Kind::Link}}, 2},
        {{{"disc-001.cue.part", Kind::Link}}, 2},
        {{{"disc-001.bin.part", Kind::DanglingLink}}, 2},
        {{{"disc-001.cue.part", Kind::DanglingLink}}, 2},
        {{{"disc-001.bin.part", Kind::Folder}}, 2},
        {{{"disc-001.cue", Kind::File}, {"disc-002.cue.part", Kind::File}, {"disc-003.bin", Kind::File}}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.things.first().name);
        ASSERT_TRUE(QDir(writer.Folder()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(writer.Folder()));
        QTemporaryDir elsewhere;
        UsersThings users(writer.Folder(), elsewhere.path());
        for (const UsersThing& thing : c.things) ASSERT_NO_FATAL_FAILURE(users.Put(thing));
        ASSERT_NO_FATAL_FAILURE(Load({files.filePath("one.wav")}));
        WriteRecorder rec(engine);
        ASSERT_TRUE(Start());
        ASSERT_TRUE(rec.Wait());
        EXPECT_EQ(rec.log.statuses.back(), disc::Finished);
        EXPECT_TRUE(rec.log.errors.isEmpty());
        const QString stem = QString("disc-%1").arg(c.number, 3, 10, QChar('0'));
        QStringList names = users.Names() << stem + ".bin" << stem + ".cue";
        names.sort();
        const std::string expected = names.join(' ').toStdString();
        EXPECT_EQ(Entries(writer.Folder()), expected);
        const QByteArray image = ReadFile(writer.Folder() + "/" + stem + ".bin");
        EXPECT_EQ(image.size(), disc::kMinTrackBlocks * 2352);
        EXPECT_TRUE(image.startsWith(DecodeCdPcm(files.filePath("one.wav"))));
        EXPECT_TRUE(ReadFile(writer.Folder() + "/" + stem + ".cue").startsWith("FILE \"" + stem.toUtf8() + ".bin\""));
        users.ExpectUnchanged();

        burner.reset();
        auto next = writer.Create();  // a new writer's start
        EXPECT_EQ(Entries(writer.Folder()), expected);
        users.ExpectUnchanged();
    }
}

// A name of the disc taken while its image is written (a file put at its image's or cue sheet's
// name, or over one of its .part files) ends the write in a failure that names it; the user's
// file stays as they put it, and nothing of the write is left.
TEST_F(VirtualWriterTest, ANameTakenWhileTheDiscIsWrittenFailsTheWriteAndStaysTheUsers) {
    // The write waits for the warning's answer with its .part files made: the name is taken then.
    writer.Configure({{"fail", "warning:1"}});
    for (const char* name : {"disc-001.bin", "disc-001.cue", "disc-001.bin.part", "disc-001.cue.part"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(QDir(writer.Folder()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(writer.Folder()));
        const QString path = writer.Folder() + "/" + name;
        const QByteArray mine = QByteArray("the user's own ") + name + "\n";
        ASSERT_NO_FATAL_FAILURE(Load({files.filePath("one.wav")}));
        WriteRecorder rec(engine);
        QObject context;
        bool taken = false;
        QObject::connect(engine, &disc::Engine::FileWarning, &context, [&](disc::FileError&, bool&) {
            taken = true;
            // Made beside and renamed to the name, over whatever stands there.
            WriteFile(files.filePath("incoming"), mine);
            EXPECT_TRUE(::rename(QFile::encodeName(files.filePath("incoming")).constData(),
                                 QFile::encodeName(path).constData()) == 0);
        });
        ASSERT_TRUE(Start());
        ASSERT_TRUE(rec.Wait());
        ASSERT_TRUE(taken);
        EXPECT_EQ(rec.log.Ends(), 1);
        EXPECT_EQ(rec.log.statuses.back(), disc::Failed);
        EXPECT_EQ(rec.log.errors.size(), 1);
        if (!rec.log.errors.isEmpty()) {
            EXPECT_EQ(rec.log.errors[0].ErrorKind, 2);
            EXPECT_EQ(rec.log.errors[0].FileErrorInfo.FileErrorPath, path);
        }
        EXPECT_EQ(ReadFile(path).toStdString(), mine.toStdString());
        EXPECT_EQ(Entries(writer.Folder()), name);
        EXPECT_NE(writer.Tray(), "written");
    }
}

// A write killed in the middle leaves its .part files; a new writer's start removes them, and
// only them: a file of the user's at a .part name stays.
TEST_F(VirtualWriterTest, TheLeftoversOfAKilledWriteGoAtTheNextStartAndTheUsersStay) {
    QTemporaryDir elsewhere;
    UsersThings users(writer.Folder(), elsewhere.path());
    ASSERT_NO_FATAL_FAILURE(users.Put({"disc-001.cue.part", Kind::File}));
    writer.Configure({{"fail", "crash:1"}});
    const ChildOutcome killed = RunInChild([&]() -> QByteArray {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        auto b = writer.Create();
        if (!b->InitializeEngine(false) || b->DeviceCount() < 1) return "no writer";
        bool ok = false;
        b->EngineObject()->AddFile(files.filePath("one.wav"), 555, ok);
        if (ok) b->EngineObject()->StartWrite(b->DeviceItem(0), ok);
        if (!ok) return "the write did not start";
        for (int i = 0; i < 6000; ++i) QThread::msleep(10);  // the write aborts the process
        return "the write was not killed";
    });
    ASSERT_TRUE(WIFSIGNALED(killed.status)) << killed.report.toStdString();
    EXPECT_EQ(WTERMSIG(killed.status), SIGABRT);
    ASSERT_EQ(Entries(writer.Folder()), "disc-001.cue.part disc-002.bin.part disc-002.cue.part");

    // A job of the main program that ended without removing its journal (a split whose tracks
    // the main program still offers, waiting for this program to write them).
    QTemporaryDir recordings;
    const QString track = recordings.filePath("Track 1.wav");
    const ChildOutcome split = RunInChild([&]() -> QByteArray {
        core::WorkJournal journal;
        const int fd = journal.Create(track, 0644);
        if (fd < 0 || ::write(fd, "RIFF", 4) != 4) return "the track was not made";
        ::close(fd);
        std::_Exit(0);  // the journal stays, as when its removal fails
    });
    ASSERT_TRUE(WIFEXITED(split.status)) << split.report.toStdString();
    ASSERT_TRUE(QFileInfo::exists(track));

    writer.Configure({});
    auto next = writer.Create();
    EXPECT_EQ(Entries(writer.Folder()), "disc-001.cue.part");
    users.ExpectUnchanged();
    // That track is the main program's start's to judge, not this writer's.
    EXPECT_TRUE(QFileInfo::exists(track));
    EXPECT_EQ(core::RemoveUnfinishedWork(), 1);
    EXPECT_FALSE(QFileInfo::exists(track));
}

// The tray and the call log are written only where they stand as plain files: a link at either
// name is never followed, whether it leads to a file of the user's or to nothing.
TEST_F(VirtualWriterTest, TheTrayAndTheCallLogAreNeverWrittenThroughALink) {
    const UsersThing cases[] = {
        {"tray", Kind::Link}, {"tray", Kind::DanglingLink},
        {"calls.jsonl", Kind::Link}, {"calls.jsonl", Kind::DanglingLink},
    };
    for (const UsersThing& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.kind == Kind::Link ? " to a file" : " to nothing"));
        ASSERT_TRUE(QDir(writer.Folder()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(writer.Folder()));
        QTemporaryDir elsewhere;
        UsersThings users(writer.Folder(), elsewhere.path());
        ASSERT_NO_FATAL_FAILURE(users.Put(c));
        ASSERT_NO_FATAL_FAILURE(Load({files.filePath("one.wav")}));
        WriteRecorder rec(engine);
        ASSERT_TRUE(Start());
        ASSERT_TRUE(rec.Wait());
        EXPECT_EQ(rec.log.statuses.back(), disc::Finished);
        device->EjectDisc();
        users.ExpectUnchanged();
    }
}

TEST_F(VirtualWriterTest, ExactSizesLargerThanTheDiscStopTheWrite) {
    writer.Configure({{"capacity", "400"}});
    ASSERT_NO_FATAL_FAILURE(Load({files.filePath("one.wav"), files.filePath("one.wav")}));
    WriteRecorder rec(engine);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(rec.Wait());
    EXPECT_EQ(rec.log.statuses.back(), disc::Failed);
    EXPECT_EQ(rec.log.errors.size(), 1);
    EXPECT_TRUE(writer.Images().isEmpty());
}

// While the image is written the track's bar moves at least every half second, the last report
// of each track (its 100 %) always arrives, and the window is not flooded: reports that come
// faster than it takes them are merged.
TEST_F(VirtualWriterTest, ProgressMovesEveryHalfSecondAndEachTracksLastReportArrives) {
    writer.Configure({{"pace", "2"}});
    ASSERT_NO_FATAL_FAILURE(Load({files.filePath("two.wav"), files.filePath("one.wav")}));
    WriteRecorder rec(engine);
    struct Report {
        qint64 ms;
        int track, percent;
    };
    QList<Report> image;
    QElapsedTimer t;
    QObject context;
    QObject::connect(engine, &disc::Engine::Progress, &context, [&](int, int track, int percent, int status) {
        if (status == disc::WritingImage) image.append({t.elapsed(), track, percent});
    });
    t.start();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(rec.Wait());
    const double seconds = t.elapsed() / 1000.0;
    ASSERT_FALSE(image.isEmpty());
    for (int track : {1, 2}) {
        SCOPED_TRACE(track);
        QList<Report> mine;
        for (const Report& r : image)
            if (r.track == track) mine.append(r);
        // Every 0.4 s of sound, 0.2 s at this pace; a loaded machine may merge a few, but the bar
        // never stands for seconds (the writer used to report once per 5.9 s of sound).
        EXPECT_GE(mine.size(), track == 1 ? 6 : 3);
        for (qsizetype i = 1; i < mine.size(); ++i) {
            EXPECT_LT(mine[i].ms - mine[i - 1].ms, 1500) << "at " << mine[i].percent << " %";
            EXPECT_GE(mine[i].percent, mine[i - 1].percent);
        }
        EXPECT_EQ(mine.last().percent, 100);
    }
    EXPECT_LE(rec.log.progressEvents, int(seconds * 60) + 16) << seconds;
}

}  // namespace
