#include "output/encode_run.h"

#include "core/files.h"
#include "core/process.h"
#include "core/process_launcher.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace output {

WorkFolder::WorkFolder(const QString& parent)
    : dir_(std::make_unique<QTemporaryDir>(core::AddBackslash(parent) + ".platterwise-XXXXXX")) {}

WorkFolder::~WorkFolder() = default;

QString WorkFolder::Path() const {
    return dir_->isValid() ? core::AddBackslash(dir_->path()) : QString();
}

EncodeResult RunEncoder(const Encoder& encoder, const QList<TrackTags>& tracks,
                        const QStringList& captions, const QString& work, EncodeReport& report) {
    EncodeResult result;
    QStringList bases;
    for (const TrackTags& t : tracks) bases << t.fileName;
    const QStringList names = OutputFileNames(bases, encoder.Extension());

    core::DOSOutputs runner;
    runner.SetEnvironment(core::ConsoleEnvironment());
    QObject::connect(&runner, &core::DOSOutputs::ReceiveOutputs, [&](QString& chunk) {
        report.Output(chunk);
        if (const std::optional<int> percent = encoder.ParseProgress(chunk)) report.Progress(*percent);
    });

    for (qsizetype i = 0; i < tracks.size(); ++i) {
        report.TrackStarted(int(i), captions.value(i));
        const QString output = work + names.at(i);
        const QStringList args = encoder.Arguments(tracks.at(i), output);
        result.lastCommandLine = core::QuoteCommandLine(encoder.Program(), args);
        runner.ExecuteCommand(encoder.Program(), args);
        const core::ProcessOutcome outcome = runner.LastOutcome();
        const bool made = QFileInfo(output).isFile() && QFileInfo(output).size() > 0;
        if (!outcome.started || outcome.crashed || outcome.exitCode != 0 || !made) {
            // A full disk leaves a truncated file that must never pass for a finished track.
            QFile::remove(output);
            result.detail = QStringLiteral("The compressed file was not created. Commandline= ") +
                            result.lastCommandLine;
            return result;
        }
        result.files << output;
    }
    result.ok = true;
    return result;
}

}  // namespace output
