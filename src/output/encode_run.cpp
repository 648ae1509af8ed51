/*
 * Encodes a list of tracks one at a time into a work folder and judges each track by its process
 * outcome and the file it left. RunTracks holds the shared loop. It names every output file once
 * through OutputFileNames, reports each track and its command line, then hands the run to a
 * callback. RunEncoder supplies a callback that drives a console runner whose output chunks feed
 * the report and the encoder's progress parser. RunEncoderModal supplies CompressWMAFile instead.
 * WorkFolder owns the temporary folder the caller passes in as `work`.
 */
#include "output/encode_run.h"

#include "core/files.h"
#include "core/process.h"
#include "core/process_launcher.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

namespace output {

WorkFolder::WorkFolder(const QString& parent)
    : dir_(std::make_unique<QTemporaryDir>(core::AddBackslash(parent) + ".platterwise-XXXXXX")) {}

WorkFolder::~WorkFolder() = default;

QString WorkFolder::Path() const {
    // An invalid folder gives an empty string, so callers can test Path().isEmpty() before writing
    // anything under it.
    return dir_->isValid() ? core::AddBackslash(dir_->path()) : QString();
}

namespace {

// Whether a track's run made its file: the program started, ended by itself with exit code 0 and
// left a file that is not empty. Anything else deletes what it left: a full disk leaves a
// truncated file that must never pass for a finished track.
bool TrackMade(const core::ProcessOutcome& outcome, const QString& output) {
    const QFileInfo file(output);
    // isFile turns down a folder or a missing path at that name. size() > 0 turns down an empty
    // file left by a program that opened its output and then failed.
    if (outcome.started && !outcome.crashed && outcome.exitCode == 0 && file.isFile() && file.size() > 0)
        return true;
    QFile::remove(output);
    return false;
}

// Runs one track's command; true when it made its file.
using RunOne = std::function<bool(const QString& program, const QStringList& args, const QString& output)>;

EncodeResult RunTracks(const Encoder& encoder, const QList<TrackTags>& tracks, const QStringList& captions,
                       const QString& work, EncodeReport& report, const RunOne& run) {
    EncodeResult result;
    QStringList bases;
    for (const TrackTags& t : tracks) bases << t.fileName;
    // The names are made for the whole list at once so that a repeated name is numbered in track
    // order. For example, two tracks named "Intro" give "Intro.mp3" and "Intro (2).mp3".
    const QStringList names = OutputFileNames(bases, encoder.Extension());
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        report.TrackStarted(int(i), captions.value(i));
        const QString output = work + names.at(i);
        const QStringList args = encoder.Arguments(tracks.at(i), output);
        // This is stored before the run, so the failure text and the caller both see the command
        // that failed rather than the one before it.
        result.lastCommandLine = core::QuoteCommandLine(encoder.Program(), args);
        report.CommandStarting(result.lastCommandLine);
        // The first failure returns with ok still false. The files of earlier tracks stay in
        // result.files, so the caller still knows which ones were made.
        if (!run(encoder.Program(), args, output)) {
            result.detail = QStringLiteral("The compressed file was not created. Commandline= ") +
                            result.lastCommandLine;
            return result;
        }
        result.files << output;
    }
    result.ok = true;
    return result;
}

}  // namespace

bool CompressWMAFile(const QString& program, const QStringList& args, const QString& fileName) {
    // The older file is removed first, so a run that writes nothing cannot leave a stale file that
    // TrackMade would accept.
    core::DeleteFileQuietly(fileName);
    return TrackMade(core::ShellModal(program, args, core::ConsoleEnvironment()), fileName);
}

EncodeResult RunEncoder(const Encoder& encoder, const QList<TrackTags>& tracks,
                        const QStringList& captions, const QString& work, EncodeReport& report) {
    core::DOSOutputs runner;
    runner.SetEnvironment(core::ConsoleEnvironment());
    // The lambda captures report and encoder by reference, and runner outlives every call. Every
    // chunk goes to Output, and only chunks that parse as a percentage also raise Progress.
    QObject::connect(&runner, &core::DOSOutputs::ReceiveOutputs, [&](QString& chunk) {
        report.Output(chunk);
        if (const std::optional<int> percent = encoder.ParseProgress(chunk)) report.Progress(*percent);
    });
    return RunTracks(encoder, tracks, captions, work, report,
                     [&](const QString& program, const QStringList& args, const QString& output) {
                         // LastOutcome is read as soon as ExecuteCommand returns, so it judges the
                         // track just run.
                         runner.ExecuteCommand(program, args);
                         return TrackMade(runner.LastOutcome(), output);
                     });
}

EncodeResult RunEncoderModal(const Encoder& encoder, const QList<TrackTags>& tracks,
                             const QStringList& captions, const QString& work, EncodeReport& report) {
    // CompressWMAFile matches RunOne's signature and converts to the std::function. No console
    // output reaches the report on this path, so Output and Progress are never called.
    return RunTracks(encoder, tracks, captions, work, report, CompressWMAFile);
}

}  // namespace output
