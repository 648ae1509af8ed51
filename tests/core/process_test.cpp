// Running programs: the display form of a command line, run-and-wait, and the console runner.
#include "core/process.h"
#include "support/fake_launcher.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <QThread>

#include <csignal>
#include <sys/resource.h>

using namespace core;

TEST(CommandLine, QuoteAndSplitAreInverse) {
    const QList<QStringList> vectors = {
        {"lame", "-b", "192", "/music/My Track 01.wav", "/out/My Track 01.mp3"},
        {"/opt/x y/tool", "", "a\"b", "back\\slash", "trailing\\", "\\\"mixed\\\" \"", "tab\there"},
        {"prog"},
        {"prog", "new\nline", "ümlaut"},
    };
    for (const QStringList& v : vectors) {
        const QString line = QuoteCommandLine(v.first(), v.mid(1));
        QString program;
        QStringList args;
        ASSERT_TRUE(SplitCommandLine(line, program, args)) << line.toStdString();
        EXPECT_EQ(QStringList{program} + args, v) << line.toStdString();
    }
    EXPECT_EQ(QuoteCommandLine("lame", {"-V", "2", "a b.wav"}), "lame -V 2 \"a b.wav\"");
    EXPECT_EQ(QuoteCommandLine("x", {"say \"hi\""}), "x \"say \\\"hi\\\"\"");
}

TEST(CommandLine, SplitReadsTypedLines) {
    struct Case { const char* line; bool ok; QStringList parts; };
    const Case cases[] = {
        {"  lame   -h  \"a b\"  ", true, {"lame", "-h", "a b"}},
        {"a\"b c\"d e", true, {"ab cd", "e"}},
        {"prog \"\"", true, {"prog", ""}},
        {"prog it\\\"s", true, {"prog", "it\"s"}},
        {"C:\\tools\\x.exe /q", true, {"C:\\tools\\x.exe", "/q"}},
        {"prog \"open", false, {}},
        {"", false, {}},
        {"   ", false, {}},
        {"\"\" arg", false, {}},
    };
    for (const auto& c : cases) {
        QString program = "unchanged";
        QStringList args;
        EXPECT_EQ(SplitCommandLine(c.line, program, args), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(QStringList{program} + args, c.parts) << c.line;
        }
    }
}

TEST(ShellModal, WaitsForTheEndAndReportsAFailedStart) {
    EXPECT_FALSE(ShellModal("", {}).started);
    EXPECT_FALSE(ShellModal("/no/such/program-pw", {"x"}).started);

    testsupport::TempHome home;
    const QString marker = home.File("done");
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    QElapsedTimer clock;
    clock.start();
    // The argument vector reaches the program unchanged: no shell reads the ";".
    EXPECT_TRUE(ShellModal("sh", {"-c", "sleep 0.6; echo \"$1\" > \"$2\"", "sh", "a;b", marker}).started);
    EXPECT_GE(clock.elapsed(), 550);
    EXPECT_TRUE(QFileInfo::exists(marker));  // returned only after the program ended
    EXPECT_GE(ticks, 2);                     // window events ran meanwhile
    QFile f(marker);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "a;b\n");
}

TEST(WaitForProcess, ReturnsWhenTheProcessIsGone) {
    QProcess child;
    child.start("sleep", {"0.5"});
    ASSERT_TRUE(child.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    // The child ends as a zombie until it is reaped: that counts as gone.
    WaitForProcess(child.processId());
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_GE(ticks, 1);
    child.waitForFinished();

    // No such process: it returns without a single round of waiting, which would have run the
    // timer below.
    bool waited = false;
    QTimer::singleShot(0, [&] { waited = true; });
    WaitForProcess(999999999);
    WaitForProcess(0);
    EXPECT_FALSE(waited);
    QCoreApplication::processEvents();
    EXPECT_TRUE(waited) << "the timer was due";
}

class ConsoleRunner : public ::testing::Test {
protected:
    RecordedReports reports;
    DOSOutputs runner;
    QStringList chunks;
    void SetUp() override {
        runner.SetReport(&reports);
        QObject::connect(&runner, &DOSOutputs::ReceiveOutputs, [this](QString& chunk) { chunks << chunk; });
    }
};

TEST_F(ConsoleRunner, ChunksArriveInOrderAndAddUpToTheOutput) {
    // Writes to stdout and stderr alternately, slowly enough that the order on the pipe is fixed,
    // then one write much larger than a chunk whose three-byte characters get cut at slice edges.
    const QString script = QString::fromUtf8(
        "for i in 1 2 3; do echo out$i; sleep 0.05; echo err$i >&2; sleep 0.05; done; "
        "i=0; s=ab; while [ $i -lt 300 ]; do s=\"$s€$i-\"; i=$((i+1)); done; "
        "printf '%s\\n' \"$s\"; echo end >&2");
    const QString result = runner.ExecuteCommand("sh", {"-c", script});
    ASSERT_GE(chunks.size(), 2);
    EXPECT_TRUE(chunks.last().isEmpty());
    for (int i = 0; i + 1 < chunks.size(); ++i) {
        EXPECT_LE(chunks[i].toUtf8().size(), 256) << i;
        EXPECT_FALSE(chunks[i].isEmpty()) << i;  // only the last chunk is empty
    }
    EXPECT_EQ(chunks.join(""), result);
    EXPECT_EQ(runner.Outputs(), result);
    EXPECT_TRUE(result.startsWith(QString::fromUtf8("out1\nerr1\nout2\nerr2\nout3\nerr3\nab€0-€1-")));
    EXPECT_TRUE(result.endsWith(QString::fromUtf8("€298-€299-\nend\n")));
    EXPECT_FALSE(result.contains(QChar::ReplacementCharacter));
    EXPECT_EQ(runner.CommandLine(), QuoteCommandLine("sh", {"-c", script}));
    EXPECT_TRUE(reports.texts.isEmpty());
}

TEST_F(ConsoleRunner, SilentProgramGivesOneEmptyChunk) {
    // A handler may write into the chunk it is handed; the collected output keeps what was read.
    QObject::connect(&runner, &DOSOutputs::ReceiveOutputs, [](QString& chunk) { chunk = "changed"; });
    EXPECT_EQ(runner.ExecuteCommand("true"), "");
    EXPECT_EQ(chunks, QStringList({""}));
    EXPECT_EQ(runner.ExecuteCommand("echo hi"), "hi\n");
    EXPECT_EQ(runner.Outputs(), "hi\n");
    // The next run starts from an empty output.
    chunks.clear();
    EXPECT_EQ(runner.ExecuteCommand("true"), "");
    EXPECT_EQ(runner.Outputs(), "");
}

namespace {

double ProcessorSeconds() {
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

TEST_F(ConsoleRunner, WaitingForAQuietProgramCostsNoProcessorTime) {
    // Quiet for 0.8 s with its output open, and quiet for 0.8 s after closing its output.
    const QStringList scripts = {"echo hi; sleep 0.8", "echo hi; exec >&- 2>&-; sleep 0.8"};
    for (const QString& script : scripts) {
        chunks.clear();
        QElapsedTimer clock;
        clock.start();
        const double before = ProcessorSeconds();
        EXPECT_EQ(runner.ExecuteCommand("sh", {"-c", script}), "hi\n") << script.toStdString();
        EXPECT_LT(ProcessorSeconds() - before, 0.2) << script.toStdString();
        EXPECT_GE(clock.elapsed(), 750) << script.toStdString();
        EXPECT_EQ(chunks, QStringList({"hi\n", ""})) << script.toStdString();
    }
    const double before = ProcessorSeconds();
    EXPECT_TRUE(ShellModal("sleep", {"0.8"}).started);
    EXPECT_LT(ProcessorSeconds() - before, 0.2);
}

TEST_F(ConsoleRunner, CommandLineIsAnArgumentVectorNeverAShell) {
    testsupport::TempHome home;
    const QString marker = home.File("should-not-exist");
    runner.SetCommandLine(QString("echo \"a b\" ; touch %1").arg(marker));
    EXPECT_EQ(runner.ExecuteCommand(), QString("a b ; touch %1\n").arg(marker));
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_EQ(runner.CommandLine(), QString("echo \"a b\" \";\" touch %1").arg(marker).replace("\";\"", ";"));
}

TEST_F(ConsoleRunner, EmptyAndMissingCommandsAreReported) {
    EXPECT_EQ(runner.ExecuteCommand(), "");
    EXPECT_EQ(runner.ExecuteCommand("/no/such/encoder-pw -h"), "");
    EXPECT_EQ(runner.ExecuteCommand("prog \"unterminated"), "");
    EXPECT_EQ(runner.ExecuteCommand("   "), "");  // not empty: a command that names no program
    EXPECT_EQ(reports.texts, QStringList({"Command Line empty", "File or command not found",
                                          "File or command not found", "File or command not found"}));
    EXPECT_TRUE(chunks.isEmpty());
}

TEST(RunnerReports, WithoutAHandlerTheTextsAreRecorded) {
    // A program without windows: nothing is shown, the program-wide default keeps the text.
    auto& recorded = dynamic_cast<RecordedReports&>(RunnerReports());
    const qsizetype before = recorded.texts.size();
    DOSOutputs runner;
    EXPECT_EQ(runner.ExecuteCommand(), "");
    ASSERT_EQ(recorded.texts.size(), before + 1);
    EXPECT_EQ(recorded.texts.last(), "Command Line empty");

    RecordedReports mine;
    SetRunnerReports(&mine);
    runner.ExecuteCommand("/no/such/encoder-pw");
    SetRunnerReports(nullptr);
    EXPECT_EQ(mine.texts, QStringList{"File or command not found"});
    EXPECT_EQ(recorded.texts.size(), before + 1);
}

TEST_F(ConsoleRunner, EventsRunWhileTheChildIsQuiet) {
    // An encoding page's animation, its Close refusal and its progress live on timers: a child
    // that says nothing for 1.5 s must not stop them.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    EXPECT_EQ(runner.ExecuteCommand("sh", {"-c", "sleep 1.5; echo done"}), "done\n");
    // A wait that served no events would see none, or the one late tick a blocked loop catches
    // up with afterwards; a busy machine may stretch each tick, so no more is asked.
    EXPECT_GE(ticks, 2);
    EXPECT_EQ(chunks, QStringList({"done\n", ""}));
}

namespace {

struct OutcomeCase {
    const char* name;
    QString program;
    QStringList args;
    ProcessOutcome outcome;
};

// The same four ends, by real children: not started, exit 0, exit 3, killed by a signal.
QList<OutcomeCase> RealOutcomes() {
    return {
        {"not started", "/no/such/program-pw", {}, {false, false, -1}},
        {"exit 0", "sh", {"-c", "echo out; exit 0"}, {true, false, 0}},
        {"exit 3", "sh", {"-c", "echo out; exit 3"}, {true, false, 3}},
        {"killed", "sh", {"-c", "echo out; kill -KILL $$"}, {true, true, -1}},
    };
}

void ExpectOutcome(const ProcessOutcome& actual, const ProcessOutcome& expected) {
    EXPECT_EQ(actual.started, expected.started);
    EXPECT_EQ(actual.crashed, expected.crashed);
    EXPECT_EQ(actual.exitCode, expected.exitCode);
}

}  // namespace

TEST_F(ConsoleRunner, BothRunnersReportHowARealChildEnded) {
    for (const OutcomeCase& c : RealOutcomes()) {
        SCOPED_TRACE(c.name);
        ExpectOutcome(ShellModal(c.program, c.args), c.outcome);

        chunks.clear();
        reports.texts.clear();
        const QString output = runner.ExecuteCommand(c.program, c.args);
        ExpectOutcome(runner.LastOutcome(), c.outcome);
        if (c.outcome.started) {
            EXPECT_EQ(output, "out\n");
            EXPECT_EQ(chunks, QStringList({"out\n", ""}));
            EXPECT_TRUE(reports.texts.isEmpty());
        } else {
            EXPECT_EQ(output, "");
            EXPECT_TRUE(chunks.isEmpty());
            EXPECT_EQ(reports.texts, QStringList{"File or command not found"});
        }
    }
}

TEST_F(ConsoleRunner, BothRunnersReportTheLaunchersOutcome) {
    testsupport::FakeLauncher launcher;
    const QProcessEnvironment console = ConsoleEnvironment();
    const ProcessOutcome outcomes[] = {{false, false, -1}, {true, false, 0}, {true, false, 3}, {true, true, -1}};
    for (const ProcessOutcome& expected : outcomes) {
        SCOPED_TRACE(testing::Message() << expected.started << expected.crashed << expected.exitCode);
        launcher.runs.clear();
        launcher.scripts = {{expected, {"out\n"}}, {expected, {"out\n"}}};
        ExpectOutcome(ShellModal("wm8eutil", {"-i", "a b.wav"}), expected);

        chunks.clear();
        reports.texts.clear();
        runner.SetEnvironment(console);
        const QString output = runner.ExecuteCommand("lame", {"-V", "2", "a b.wav"});
        ExpectOutcome(runner.LastOutcome(), expected);
        EXPECT_EQ(output, expected.started ? "out\n" : "");
        EXPECT_EQ(reports.texts.isEmpty(), expected.started);

        ASSERT_EQ(launcher.runs.size(), 2);
        // The windowed run keeps the user's environment and nobody reads its console.
        EXPECT_EQ(launcher.runs[0].program, "wm8eutil");
        EXPECT_EQ(launcher.runs[0].args, QStringList({"-i", "a b.wav"}));
        EXPECT_TRUE(launcher.runs[0].environment.isEmpty());
        EXPECT_FALSE(launcher.runs[0].captureOutput);
        // The console run gets what its caller set and captures the output.
        EXPECT_EQ(launcher.runs[1].program, "lame");
        EXPECT_EQ(launcher.runs[1].args, QStringList({"-V", "2", "a b.wav"}));
        EXPECT_EQ(launcher.runs[1].environment.value("LC_ALL"), "C.UTF-8");
        EXPECT_TRUE(launcher.runs[1].captureOutput);
    }
    // Nothing to run: the launcher is never asked.
    launcher.runs.clear();
    EXPECT_FALSE(ShellModal("", {}).started);
    EXPECT_TRUE(launcher.runs.isEmpty());
}

TEST_F(ConsoleRunner, ChunksNeverCutACharacterNorExceed256Bytes) {
    testsupport::FakeLauncher launcher;
    const QByteArray euro = "\xE2\x82\xAC";
    QByteArray big;
    for (int i = 0; i < 120; ++i) big += euro + "-";  // 480 bytes, no slice edge on a character edge
    // A character split between two reads, a read much larger than a chunk, then a character the
    // child never finished.
    launcher.scripts = {{{true, false, 0}, {"a" + euro.left(2), euro.mid(2) + "b", big, "z" + euro.left(1)}}};
    const QString output = runner.ExecuteCommand("tool", {});
    ASSERT_GE(chunks.size(), 2);
    EXPECT_TRUE(chunks.last().isEmpty());
    for (int i = 0; i + 1 < chunks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(chunks[i].toUtf8().size(), 256);
        EXPECT_FALSE(chunks[i].isEmpty());
    }
    EXPECT_EQ(chunks.join(""), output);
    EXPECT_TRUE(output.startsWith(QString::fromUtf8("a\xE2\x82\xAC" "b\xE2\x82\xAC-")));
    EXPECT_EQ(output.count(QChar(0x20AC)), 121);
    EXPECT_TRUE(output.endsWith("z" + QString(QChar::ReplacementCharacter)));
    EXPECT_EQ(output.count(QChar::ReplacementCharacter), 1);
}

TEST_F(ConsoleRunner, TheCallerChoosesTheChildsLocale) {
    const QString script = "printf '%s\\n' \"${LC_ALL-unset}\"";
    runner.SetEnvironment(ConsoleEnvironment());
    EXPECT_EQ(runner.ExecuteCommand("sh", {"-c", script}), "C.UTF-8\n");
    runner.SetEnvironment({});
    const QByteArray own = qEnvironmentVariableIsSet("LC_ALL") ? qgetenv("LC_ALL") : QByteArray("unset");
    EXPECT_EQ(runner.ExecuteCommand("sh", {"-c", script}), QString::fromLocal8Bit(own) + "\n");
}

namespace {

// Whether a process of this id runs (a zombie waiting for its reaper has ended).
bool Running(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() && line.at(close + 2) != 'Z' && line.at(close + 2) != 'X';
}

}  // namespace

// A killed program takes its hidden console children with it (an encoder must not finish a file
// nobody will read); a child asked to outlive it does.
TEST(ChildrenOfAKilledProgram, EndWithItWhenAskedTo) {
    struct Case {
        const char* mode;
        bool ends;
    };
    for (const Case& c : {Case{"end", true}, Case{"keep", false}}) {
        SCOPED_TRACE(c.mode);
        testsupport::TempHome home;
        const QString pidFile = home.File("child.pid");
        QProcess parent;
        parent.start(PW_LAUNCH_HELPER, {c.mode, "/bin/sh", "-c",
                                        "echo $$ > '" + pidFile + "'.part && mv '" + pidFile + "'.part '" +
                                            pidFile + "' && exec sleep 30"});
        ASSERT_TRUE(parent.waitForStarted());
        QElapsedTimer t;
        t.start();
        while (!QFileInfo::exists(pidFile) && t.elapsed() < 5000) QThread::msleep(10);
        QFile file(pidFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const qint64 child = file.readAll().trimmed().toLongLong();
        ASSERT_GT(child, 0);
        ASSERT_TRUE(Running(child));

        ::kill(pid_t(parent.processId()), SIGKILL);
        parent.waitForFinished();
        t.restart();
        while (Running(child) && t.elapsed() < 3000) QThread::msleep(10);
        EXPECT_EQ(!Running(child), c.ends);
        ::kill(pid_t(child), SIGKILL);
    }
}
