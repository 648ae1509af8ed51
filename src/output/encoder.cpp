/*
 * Builds the command lines for the two encoders and the file names they write. MP3Options::Read
 * pulls the MP3 settings from the settings store, and MP3Encoder turns them into lame switches and
 * ID3 tags for each track. WMAEncoder reduces a profile text to a bit rate and adds only the tags
 * that are not empty. ParsePercent reads progress from console chunks. OutputFileNames uses
 * SafeFilename and CutToLimit to make unique, length-limited names in track order.
 */
#include "output/encoder.h"

#include "core/files.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "output/genres.h"
#include "settings/settings_store.h"

#include <QSet>
#include <QStandardPaths>
#include <cmath>

namespace output {

int SpeedSetting(const QString& speed) {
    // Val then CInt turns the text into a whole number, which gives these results: "7.6" gives 8,
    // "12" is out of range and gives 3, and blank text gives 3 through the trimmed check.
    const int64_t s = core::CInt(core::Val(speed));
    return speed.trimmed().isEmpty() || s < 1 || s > 10 ? 3 : int(s);
}

// For example, Speed "5" gives "-q 4". A blank Speed gives 3 - 1 = "2", the same as MP3Options'
// default quality.
QString QualityFromSpeed(const QString& speed) { return QString::number(SpeedSetting(speed) - 1); }

MP3Options MP3Options::Read() {
    using settings::ReadSetting;
    MP3Options o;
    o.bitrate = ReadSetting("Bitrate", kMP3Section, "", "128");
    o.channels = ReadSetting("Channels", kMP3Section, "", "0");
    // kAbsent as the default tells a missing Quality key apart from one stored as empty text. Only
    // a missing key falls back to Speed.
    const QString quality = ReadSetting("Quality", kMP3Section, "", kAbsent);
    o.quality = quality == kAbsent ? QualityFromSpeed(ReadSetting("Speed", kMP3Section, "", "3"))
                                   : quality;
    // The flags read differently. UseCRC is on only for exactly "1", MarkCopyrighted and ForceISO
    // for any value but "0", and MarkNonOriginal for any text that is not empty.
    o.useCRC = ReadSetting("UseCRC", kMP3Section, "", "0") == "1";
    o.markCopyrighted = ReadSetting("MarkCopyrighted", kMP3Section, "", "0") != "0";
    o.markNonOriginal = !ReadSetting("MarkNonOriginal", kMP3Section, "", "").isEmpty();
    o.forceISO = ReadSetting("ForceISO", kMP3Section, "", "0") != "0";
    o.id3 = ReadSetting("ID3", kMP3Section, "", "1");
    return o;
}

QString FindLame() {
    const QString local = core::AddBackslash(core::ProgramFolder()) + "lame";
    // The program folder's copy wins over PATH. findExecutable returns an empty string when lame
    // is not on PATH either.
    if (core::FileExists(local)) return local;
    return QStandardPaths::findExecutable(QStringLiteral("lame"));
}

QStringList MP3Encoder::Arguments(const TrackTags& t, const QString& output) const {
    const MP3Options& o = options_;
    QStringList a{"--brief", "-b", o.bitrate};
    // A Channels value of "0", "1" or anything else adds no -m switch. Only "4" also adds -a.
    if (o.channels == "2") a << "-m" << "s";
    else if (o.channels == "3") a << "-m" << "j";
    else if (o.channels == "4") a << "-m" << "m" << "-a";
    a << "-q" << o.quality;
    if (o.useCRC) a << "-p";
    if (o.markCopyrighted) a << "-c";
    if (o.markNonOriginal) a << "-o";
    if (o.forceISO) a << "--strictly-enforce-ISO";
    // An ID3 value of "0", or text whose value is not above 0, writes no tags at all. "2" and "3"
    // write the tags and then add a switch limiting them to one tag version.
    if (core::Val(o.id3) > 0) {
        a << "--tt" << t.title << "--ta" << t.artist << "--tl" << t.album << "--ty" << t.year;
        // lame writes a UTF-16 comment frame without a byte-order mark in its empty description,
        // which readers drop; as Latin-1 the comment reads back. The switch covers the options
        // after it only.
        if (FitsLatin1(t.comments)) a << "--id3v2-latin1";
        a << "--tc" << t.comments << "--tn" << QString::number(t.number) << "--tg"
          << QString::number(GetGenreNum(t.genre));
        if (o.id3 == "2") a << "--id3v1-only";
        else if (o.id3 == "3") a << "--id3v2-only";
    }
    // Input and output come last, after every switch.
    a << t.input << output;
    return a;
}

QString WMAKbps(const QString& profile) {
    // Fixed notation: a long run of digits stays digits, never an exponent form.
    // Adding 0 turns -0 into 0.
    return QString::number(std::floor(core::Val(profile)) + 0.0, 'f', 0);
}

QStringList WMAEncoder::Arguments(const TrackTags& t, const QString& output) const {
    // The bit rate joins "_44_2" to form the single -a_setting value, for example "128_44_2".
    QStringList a{"-input", t.input, "-output", output, "-a_setting", kbps_ + "_44_2"};
    const auto optional = [&](const char* option, const QString& value) {
        if (!value.isEmpty()) a << QString::fromLatin1(option) << value;
    };
    optional("-title", t.title);
    optional("-author", t.artist);
    optional("-copyright", t.copyright);
    optional("-description", t.description);
    return a;
}

std::optional<int> ParsePercent(const QString& chunk) {
    const qsizetype p = chunk.indexOf(QLatin1Char('%'));
    if (p < 0) return std::nullopt;
    const qsizetype open = chunk.indexOf(QLatin1Char('('));
    // The first "(" anywhere in the chunk sets the start. Without one, the text from the chunk's
    // start up to "%" is parsed, so " 42%" gives 42.
    const qsizetype s = open < 0 ? 0 : open + 1;
    // A "(" found after the "%", or "(%" with nothing between, leaves no text to read.
    if (p <= s) return std::nullopt;
    const QString t = core::TrimBlanks(chunk.mid(s, p - s));
    bool ok = false;
    const double value = t.toDouble(&ok);
    // The int64 round trip turns down fractions, so "12.5" fails while "12.0" passes as 12.
    if (!ok || value != double(int64_t(value)) || value < 0 || value > 100) return std::nullopt;
    return int(value);
}

std::optional<int> MP3Encoder::ParseProgress(const QString& chunk) const { return ParsePercent(chunk); }

bool FitsLatin1(const QString& text) {
    for (QChar c : text)
        if (c.unicode() > 0xFF) return false;
    return true;
}

QString SafeFilename(const QString& inFile) {
    QString out = inFile;
    // Each of these characters is removed, not replaced, so "AC/DC: Live?" becomes "ACDC Live".
    for (const char* bad : {"\\", "/", "?", ":", "*", "\"", "<", ">", "|"})
        out.remove(QLatin1String(bad));
    return out;
}

namespace {
// The longest start of `name` whose UTF-8 form, with `extension`, fits in 255 bytes; never cuts
// a character (nor a surrogate pair) in two.
QString CutToLimit(const QString& name, const QString& extension) {
    // Room is counted in UTF-8 bytes. For example, ".mp3" takes 4 bytes and leaves 251 for the
    // name.
    const qsizetype room = 255 - extension.toUtf8().size();
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < name.size()) {
        // A high surrogate with its partner is measured and kept as one unit. A high surrogate in
        // the last position counts alone.
        const qsizetype width = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const qsizetype size = name.mid(i, width).toUtf8().size();
        if (bytes + size > room) break;
        bytes += size;
        i += width;
    }
    return name.left(i);
}
}  // namespace

QStringList OutputFileNames(const QStringList& names, const QString& extension) {
    QStringList out;
    QSet<QString> taken;
    for (qsizetype i = 0; i < names.size(); ++i) {
        QString base = SafeFilename(names.at(i));
        while (base.startsWith(QLatin1Char('.'))) base.remove(0, 1);
        // The leading dots are stripped after SafeFilename, so a name such as "..." ends up empty
        // and becomes "Track n", with n the track's 1-based position.
        if (base.isEmpty()) base = QStringLiteral("Track ") + QString::number(i + 1);
        QString file = CutToLimit(base, extension) + extension;
        // The suffix count starts again at 2 for each name, and the base is cut again so the
        // suffix still fits in 255 bytes. The test is exact and case-sensitive, so "song.mp3" and
        // "Song.mp3" both stay unnumbered.
        for (int n = 2; taken.contains(file); ++n) {
            const QString suffix = QStringLiteral(" (%1)").arg(n) + extension;
            file = CutToLimit(base, suffix) + suffix;
        }
        taken.insert(file);
        out << file;
    }
    return out;
}

}  // namespace output
