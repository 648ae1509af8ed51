#pragma once
// A virtual CD writer of the test's own: a temporary folder with its configuration file, its
// tray and call log; and the audio fixtures the writer is fed with (WAV, MP3 by lame, WMA by
// FFmpeg) with their decoded PCM for comparing.
#include "platform/disc/disc.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

class VirtualWriter {
public:
    // Writes the configuration with the folder and the given keys; DISCWRIGHT_ENGINE=virtual and
    // DISCWRIGHT_ENGINE_CONFIG point at it for the test's life (a discwright started as a child
    // program finds it too).
    explicit VirtualWriter(const QMap<QString, QString>& keys = {});
    ~VirtualWriter();

    QString Folder() const { return dir_.path() + "/writer"; }
    QString ConfigPath() const { return dir_.path() + "/engine.ini"; }
    void Configure(const QMap<QString, QString>& keys);
    std::unique_ptr<disc::Burner> Create() const;

    QString Tray() const;
    void SetTray(const QString& state);
    // The calls.jsonl entries, in order.
    QList<QJsonObject> Calls() const;
    QStringList CallNames() const;
    int CountCalls(const QString& name) const;
    void ClearCalls();
    // The files the writer left in its folder, sorted (calls.jsonl and tray excepted).
    QStringList Images() const;

private:
    QTemporaryDir dir_;
    QByteArray oldEngine_, oldConfig_;
    bool hadEngine_ = false, hadConfig_ = false;
};

// Runs a tool to its end; true when it exited with 0.
bool RunTool(const QString& program, const QStringList& args);
// A tone of the given length as MP3 (lame) or WMA (wmav2 by ffmpeg); false when the tool failed.
bool MakeMp3(const QString& wav, const QString& mp3);
bool MakeWma(const QString& wav, const QString& wma);
// The file's sound as CD PCM (16-bit stereo 44.1 kHz), decoded by the sound layer.
QByteArray DecodeCdPcm(const QString& path);

}  // namespace testsupport
