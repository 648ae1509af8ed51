#pragma once
// One encoding run: every track through the encoder into a private work folder inside the
// recording folder, each result checked. The caller moves the files from the work folder to the
// destination (asking before it replaces anything) and then lets the work folder go, which
// removes it with whatever is left in it. Nothing of the user's in the recording folder is
// touched: an older "Track 1.mp3" there stays.
#include "output/encoder.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QTemporaryDir;

namespace output {

// What a run tells while it works; the page shows it.
class EncodeReport {
public:
    virtual ~EncodeReport() = default;
    // Track `index` (from 0) starts; `caption` is its list text.
    virtual void TrackStarted(int index, const QString& caption) = 0;
    // The encoder reported a percentage of the running track.
    virtual void Progress(int percent) = 0;
    // A chunk of console output arrived (any chunk, also those without progress).
    virtual void Output(const QString&) {}
    // The display form of the command line about to run for the track.
    virtual void CommandStarting(const QString&) {}
};

// The private folder a run encodes into; removed with its contents when this object goes.
class WorkFolder {
public:
    // Creates ".platterwise-XXXXXX" inside `parent`; Path() is empty when that failed.
    explicit WorkFolder(const QString& parent);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    // Ends in "/" when valid.
    QString Path() const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

struct EncodeResult {
    bool ok = false;
    // On failure: the text for the error panel.
    QString detail;
    // The display form of the last command line run (empty when none ran).
    QString lastCommandLine;
    // The files made, full paths in the work folder, in track order.
    QStringList files;
};

// Runs the encoder for each track into `work` (file names from the tracks' fileName through
// OutputFileNames; `captions` are the list texts the report shows). Stops at
// the first track that fails: the encoder could not start, died by a signal, exited non-zero,
// or left no file or an empty one; its partial file is deleted.
EncodeResult RunEncoder(const Encoder& encoder, const QList<TrackTags>& tracks,
                        const QStringList& captions, const QString& work, EncodeReport& report);

// One track of the WMA run: an older file of that name goes, then the program runs hidden through
// ShellModal while the events go on; true when it started, ended by itself with exit code 0 and
// left `fileName` not empty (anything it left otherwise is deleted).
bool CompressWMAFile(const QString& program, const QStringList& args, const QString& fileName);

// The same run for an encoder whose output is not read: each track's program runs through
// ShellModal, the events going on while it works, and is judged the same way.
EncodeResult RunEncoderModal(const Encoder& encoder, const QList<TrackTags>& tracks,
                             const QStringList& captions, const QString& work, EncodeReport& report);

}  // namespace output
