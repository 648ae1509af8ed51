#include "core/process.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace core {

namespace {

bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

QString QuoteArgument(const QString& arg) {
    bool needsQuotes = arg.isEmpty();
    for (QChar c : arg)
        if (IsBlank(c) || c == QLatin1Char('"') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            needsQuotes = true;
    if (!needsQuotes) return arg;
    QString out = QStringLiteral("\"");
    for (QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

// True while the process exists and has not ended (a zombie has ended).
bool ProcessAlive(qint64 processId) {
    if (processId <= 0) return false;
    if (::kill(pid_t(processId), 0) != 0 && errno != EPERM) return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!stat.open(QIODevice::ReadOnly)) return true;  // no /proc: existence is all we know
    const QByteArray line = stat.readAll();
    // "pid (name) S ...": the name may hold blanks and parentheses, the state follows the last ')'.
    const auto close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size()) return true;
    const char state = line[close + 2];
    return state != 'Z' && state != 'X' && state != 'x';
}

// Length of the leading part of `bytes` that ends on a whole UTF-8 sequence.
qsizetype CompleteUtf8Length(QByteArrayView bytes) {
    const qsizetype n = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
        const auto c = static_cast<unsigned char>(bytes[n - back]);
        if ((c & 0xC0) == 0x80) continue;  // continuation byte: look further back
        int need = 1;
        if ((c & 0xE0) == 0xC0) need = 2;
        else if ((c & 0xF0) == 0xE0) need = 3;
        else if ((c & 0xF8) == 0xF0) need = 4;
        return need > back ? n - back : n;
    }
    return n;
}

RecordedReports g_recordedReports;
RunnerReport* g_runnerReports = nullptr;

}  // namespace

RunnerReport& RunnerReports() { return g_runnerReports ? *g_runnerReports : g_recordedReports; }
void SetRunnerReports(RunnerReport* handler) { g_runnerReports = handler; }

QString QuoteCommandLine(const QString& program, const QStringList& args) {
    QStringList parts{QuoteArgument(program)};
    for (const QString& arg : args) parts << QuoteArgument(arg);
    return parts.join(QLatin1Char(' '));
}

bool SplitCommandLine(const QString& commandLine, QString& program, QStringList& args) {
    QStringList tokens;
    QString token;
    bool inToken = false, quoted = false;
    const qsizetype n = commandLine.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = commandLine[i];
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < n &&
                (commandLine[i + 1] == QLatin1Char('"') || commandLine[i + 1] == QLatin1Char('\\'))) {
                token += commandLine[++i];
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                token += c;
            }
        } else if (IsBlank(c)) {
            if (inToken) tokens << token;
            token.clear();
            inToken = false;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inToken = true;
        } else if (c == QLatin1Char('\\') && i + 1 < n && commandLine[i + 1] == QLatin1Char('"')) {
            token += commandLine[++i];
            inToken = true;
        } else {
            token += c;
            inToken = true;
        }
    }
    if (quoted) return false;
    if (inToken) tokens << token;
    if (tokens.isEmpty() || tokens.first().isEmpty()) return false;
    program = tokens.takeFirst();
    args = tokens;
    return true;
}

ProcessOutcome ShellModal(const QString& program, const QStringList& args,
                          const QProcessEnvironment& environment, int windowStyle) {
    Q_UNUSED(windowStyle);  // programs open their own windows; nothing to hide here
    if (program.isEmpty()) return {};
    // A console tool (given ConsoleEnvironment) ends with this program; a program with a window
    // (the user's own environment) is the user's to end.
    return Launcher().Run({program, args, environment, false, !environment.isEmpty()}, nullptr);
}

void WaitForProcess(qint64 processId) {
    while (ProcessAlive(processId)) {
        QThread::msleep(150);
        QCoreApplication::processEvents();
    }
}

DOSOutputs::DOSOutputs(QObject* parent) : QObject(parent) {}

QString DOSOutputs::CommandLine() const {
    return program_.isEmpty() && args_.isEmpty() ? QString() : QuoteCommandLine(program_, args_);
}

void DOSOutputs::SetCommandLine(const QString& commandLine) {
    program_.clear();
    args_.clear();
    if (commandLine.isEmpty()) return;
    // A line that cannot be read as program and arguments (blanks only, an open quote) names no
    // program that can start; it is kept as it is, so running it reports the missing program.
    if (!SplitCommandLine(commandLine, program_, args_)) {
        program_ = commandLine;
        args_.clear();
    }
}

void DOSOutputs::SetCommand(const QString& program, const QStringList& args) {
    program_ = program;
    args_ = args;
}

QString DOSOutputs::Outputs() const { return outputs_; }

QString DOSOutputs::ExecuteCommand(const QString& program, const QStringList& args) {
    SetCommand(program, args);
    return ExecuteCommand();
}

QString DOSOutputs::ExecuteCommand(const QString& commandLine) {
    if (!commandLine.isEmpty()) SetCommandLine(commandLine);
    RunnerReport& report = report_ ? *report_ : RunnerReports();
    outcome_ = {};
    if (program_.isEmpty()) {
        report.Report(QStringLiteral("Command Line empty"));
        return QString();
    }

    // The collected output starts empty once the child runs; a failed start keeps the last run's.
    const QString previous = outputs_;
    outputs_.clear();
    QByteArray pending;  // bytes read and not yet handed on: at most the start of one character
    qsizetype handedOn = 0;  // pending's leading bytes already handed on during this read
    const auto deliver = [&](qsizetype from, qsizetype length) {
        QString chunk = QString::fromUtf8(pending.constData() + from, length);
        outputs_ += chunk;
        // What a handler does with its copy does not change the collected output.
        emit ReceiveOutputs(chunk);
    };
    // Slices of at most 256 bytes, each ending on a whole character, in the order written. The
    // slices are walked in place and the handed-on bytes dropped once, so a large read costs no
    // more than a small one per byte. The position is shared, so that output read while a
    // handler runs its own events continues from where the slices got to.
    const auto take = [&](const QByteArray& bytes) {
        pending += bytes;
        while (handedOn < pending.size()) {
            const qsizetype from = handedOn;
            const qsizetype whole = CompleteUtf8Length(
                QByteArrayView(pending).sliced(from, qMin<qsizetype>(256, pending.size() - from)));
            if (whole == 0) break;  // a character cut short: wait for its rest
            handedOn += whole;
            deliver(from, whole);
        }
        pending.remove(0, handedOn);
        handedOn = 0;
    };

    outcome_ = Launcher().Run({program_, args_, environment_, true, true}, take);
    if (!outcome_.started) {
        outputs_ = previous;
        report.Report(QStringLiteral("File or command not found"));
        return QString();
    }
    if (!pending.isEmpty()) deliver(0, pending.size());  // a character the child never finished
    // The pipe is closed: an empty chunk, as the last read of a finished child gives.
    QString last;
    emit ReceiveOutputs(last);
    return outputs_;
}

}  // namespace core
