#pragma once
// The encoders behind one interface: which program runs, with which arguments for a track, how
// its console output tells the progress, and the file it makes. The MP3 run uses lame; the WMA
// run plugs in the WMA utility the same way.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace output {

// The settings sections of the two encoders.
inline const QString kMP3Section = QStringLiteral("Encoding\\MP3");
inline const QString kWMASection = QStringLiteral("Encoding\\WMA");

// A read's default that marks a key as absent: no value the dialog or the user writes equals it.
inline const QString kAbsent = QStringLiteral("\x01absent\x01");

// One track as the encoders see it (values read from recording.xml with their defaults).
struct TrackTags {
    int number = 1;          // 1-based
    QString input;           // the track's WAV file
    QString title;
    // The name its file is made from (Name, default "Track n" with a blank).
    QString fileName;
    QString artist;
    QString album;
    QString year;
    QString comments;
    QString genre;
    QString copyright;
    QString description;
};

class Encoder {
public:
    virtual ~Encoder() = default;
    // The program to run; empty when none was found.
    virtual QString Program() const = 0;
    // The argument vector that encodes `track` into `output`.
    virtual QStringList Arguments(const TrackTags& track, const QString& output) const = 0;
    // The percentage a chunk of console output reports, if it reports one.
    virtual std::optional<int> ParseProgress(const QString& chunk) const = 0;
    // The file extension of what it makes (".mp3").
    virtual QString Extension() const = 0;
};

// Encoding\MP3 as the encoder reads it.
struct MP3Options {
    QString bitrate = QStringLiteral("128");
    QString channels = QStringLiteral("0");
    QString quality = QStringLiteral("2");
    bool useCRC = false;
    bool markCopyrighted = false;
    bool markNonOriginal = false;
    bool forceISO = false;
    QString id3 = QStringLiteral("1");

    // Reads the section from the settings file (Quality when present, else Speed - 1).
    static MP3Options Read();
};

// The "-q" value when no Quality key exists: the dialog's Speed (1 to 10) less one; a Speed
// outside 1..10 counts as the default 3.
QString QualityFromSpeed(const QString& speed);
// The dialog's Speed (1 to 10) as stored: rounded to a whole number; blank, not a number or out
// of range counts as the default 3.
int SpeedSetting(const QString& speed);

// lame: the program folder's copy when present, else the one on PATH; "" when neither exists.
QString FindLame();

class MP3Encoder : public Encoder {
public:
    MP3Encoder(QString program, MP3Options options)
        : program_(std::move(program)), options_(std::move(options)) {}
    QString Program() const override { return program_; }
    QStringList Arguments(const TrackTags& track, const QString& output) const override;
    std::optional<int> ParseProgress(const QString& chunk) const override;
    QString Extension() const override { return QStringLiteral(".mp3"); }

private:
    QString program_;
    MP3Options options_;
};

// The WMA utility's bit rate for a profile text such as "128 kbps Normal Quality": the value of
// its leading number rounded down, as decimal digits ("128"); "0" when it has none.
QString WMAKbps(const QString& profile);

// The WMA utility (wm8eutil): 44.1 kHz stereo at the profile's bit rate, the title, author,
// copyright and description written only when not empty. It reports no progress.
class WMAEncoder : public Encoder {
public:
    WMAEncoder(QString program, QString profile)
        : program_(std::move(program)), kbps_(WMAKbps(profile)) {}
    QString Program() const override { return program_; }
    QStringList Arguments(const TrackTags& track, const QString& output) const override;
    std::optional<int> ParseProgress(const QString&) const override { return std::nullopt; }
    QString Extension() const override { return QStringLiteral(".wma"); }

private:
    QString program_;
    QString kbps_;
};

// The first "(" ... "%" group of a chunk: the number between them, when it is a whole number
// from 0 to 100. A chunk without "%" or without "(" before it gives nothing.
std::optional<int> ParsePercent(const QString& chunk);

// Whether every character of the text can be written as ISO 8859-1.
bool FitsLatin1(const QString& text);

// The name without \ / ? : * " < > | (nothing put in their place).
QString SafeFilename(const QString& inFile);

// File names (without folder) for the tracks' names, in track order: SafeFilename, an empty
// result becomes "Track n", leading dots are dropped (they would hide the file), the whole name
// with its extension is cut to 255 bytes at a character boundary, and a name taken by an earlier
// track gets " (2)", " (3)", ... before the extension.
QStringList OutputFileNames(const QStringList& names, const QString& extension);

}  // namespace output
