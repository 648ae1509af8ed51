// The MP3 run with the real lame: tags as stored read back by ffprobe, the ID3v1 genre byte,
// duplicates and hostile names, an older file in the recording folder, a file-size limit.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include "output/genres.h"
#include "output_fixture.h"
#include "support/test_files.h"

namespace output {
namespace {

using pagehost::Page;

// Asks ffprobe for the container-level tags as JSON and returns the "format" then "tags" object.
// If ffprobe fails or times out after 30 s, the result is empty, and each tag check then sees an
// empty string.
QJsonObject FormatTags(const QString& file) {
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-show_entries", "format_tags", "-of", "json", file});
    probe.waitForFinished(30000);
    return QJsonDocument::fromJson(probe.readAllStandardOutput()).object()["format"].toObject()["tags"].toObject();
}

class RealLame : public ::testing::Test {
protected:
    void SetUp() override {
        // Both programs must be on PATH, since this fixture runs the real lame and reads its files
        // back with ffprobe.
        ASSERT_FALSE(QStandardPaths::findExecutable("lame").isEmpty()) << "lame is not installed";
        ASSERT_FALSE(QStandardPaths::findExecutable("ffprobe").isEmpty()) << "ffprobe is not installed";
        p.Split(3, 1.0);
        p.ToMP3Page();
        p.mp3.cboSave->setEditText(p.destDir);
    }
    // Fills the tag fields of the track selected in the list. Album and year are the same for
    // every track, and the album's accents test Latin-1 text.
    void Tag(int row, const QString& name, const QString& artist, const QString& comments,
             const QString& genre) {
        p.mp3.lstTracks->setCurrentRow(row);
        p.mp3.txtName->setText(name);
        p.mp3.txtArtist->setText(artist);
        p.mp3.txtAlbum->setText(QString::fromUtf8("Côté B"));
        p.mp3.cboYear->setEditText("1984");
        p.mp3.cboGenre->setCurrentText(genre);
        p.mp3.txtComments->setText(comments);
    }
    OutputPages p;
};

TEST_F(RealLame, TaggedFilesInTheDestination) {
    // A file of the same name already in the recording folder must survive, because encoding goes
    // to the destination folder.
    testsupport::WriteFile(p.recordDir + "Live.mp3", "an older recording");
    const QString hostile = QString::fromUtf8("-o \"Live\" </3 é");
    Tag(0, "Live", QString::fromUtf8("Über Band"), "first", "Alt. Rock");
    // A comment beyond Latin-1 goes as lame's UTF-16 frame, which FFmpeg cannot read back (its
    // empty description has no byte-order mark); accented Latin-1 text goes as Latin-1.
    Tag(1, "Live", "--help", QString::fromUtf8("Été à Köln"), "Native American");
    Tag(2, hostile, QString::fromUtf8("Café–東京"), "\"quoted\"", "Synthpop");
    p.mp3.MP3PageNext();
    ASSERT_TRUE(p.host.IsPageVisible(Page::Finish)) << p.mp3Compress.lblCompressError->text().toStdString();

    // The title is stored with a space after "<", and the file name is made from this stored form.
    // Removing the quotes, "<" and "/" leaves two spaces: "-o Live  3 é.mp3".
    const QString stored = QString::fromUtf8("-o \"Live\" < /3 é");
    const QStringList files{p.destDir + "Live.mp3", p.destDir + "Live (2).mp3",
                            p.destDir + QString::fromUtf8("-o Live  3 é.mp3")};
    const QStringList titles{"Live", "Live", stored};
    const QStringList artists{QString::fromUtf8("Über Band"), "--help", QString::fromUtf8("Café–東京")};
    const QStringList comments{"first", QString::fromUtf8("Été à Köln"), "quoted\""};
    const QStringList genres{"Alt. Rock", "Native American", "Synthpop"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(files.at(i).toStdString());
        ASSERT_TRUE(QFile::exists(files.at(i)));
        const QJsonObject tags = FormatTags(files.at(i));
        EXPECT_EQ(tags["title"].toString(), titles.at(i));
        EXPECT_EQ(tags["title"].toString(), p.Xml("Name", i + 1));
        EXPECT_EQ(tags["artist"].toString(), artists.at(i));
        EXPECT_EQ(tags["album"].toString(), QString::fromUtf8("Côté B"));
        EXPECT_EQ(tags["date"].toString(), "1984");
        EXPECT_EQ(tags["comment"].toString(), comments.at(i));
        EXPECT_EQ(tags["track"].toString(), QString::number(i + 1));
        EXPECT_EQ(p.Xml("Genre", i + 1), genres.at(i));
        // The ID3v1 tag's last byte is the genre number.
        QFile mp3(files.at(i));
        ASSERT_TRUE(mp3.open(QIODevice::ReadOnly));
        mp3.seek(mp3.size() - 128);
        const QByteArray v1 = mp3.read(128);
        ASSERT_TRUE(v1.startsWith("TAG"));
        EXPECT_EQ(int(quint8(v1.at(127))), GetGenreNum(genres.at(i)));
    }
    EXPECT_EQ(testsupport::ReadFile(p.recordDir + "Live.mp3"), "an older recording");
    EXPECT_EQ(p.host.session.Output.MP3CompressedFilenames.size(), 3);
}

TEST_F(RealLame, AFileSizeLimitEndsOnTheErrorPanel) {
    // lame under a 64 KiB limit exits 1 and leaves 64 KiB behind.
    QDir(p.home.Path()).mkpath("bin");
    const QString wrapper = p.home.File("bin/lame");
    // The wrapper ignores SIGXFSZ, so lame is not killed when the size limit is hit. It then stops
    // with an error at the limit and leaves a partial file.
    testsupport::WriteFile(wrapper, ("#!/bin/sh\ntrap '' XFSZ\nulimit -f 64\nexec " +
                                     QStandardPaths::findExecutable("lame") + " \"$@\"\n").toUtf8());
    QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    // The wrapper's folder is put first on PATH so that looking up "lame" finds it instead of the
    // real program.
    qputenv("PATH", p.home.File("bin").toUtf8() + ":" + oldPath);
    p.Split(1, 30.0);  // 30 s at 192 kbit/s: about 700 KiB
    p.mp3.MP3PageNext();
    // PATH is restored right after the run, before any check, so later tests find the real lame.
    qputenv("PATH", oldPath);
    EXPECT_TRUE(p.host.IsPageVisible(Page::MP3Compress));
    EXPECT_FALSE(p.mp3Compress.picCompressError->isHidden());
    EXPECT_TRUE(p.mp3Compress.lblCompressError->text().startsWith(
        "The compressed file was not created. Commandline= "));
    // After the failure, the destination must be empty, and no MP3 or work folder may remain in
    // the recording folder.
    EXPECT_EQ(QDir(p.destDir).entryList(QDir::Files), QStringList());
    EXPECT_EQ(QDir(p.recordDir).entryList({"*.mp3", ".platterwise-*"}, QDir::AllEntries | QDir::Hidden),
              QStringList());
}

}  // namespace
}  // namespace output
