// Files, folders, special folders and the texts for durations and sizes.
#include "core/files.h"
#include "core/paths.h"
#include "support/test_files.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace core;
using testsupport::ReadFile;
using testsupport::WriteFile;

TEST(Files, FormatDurationTable) {
    struct Case { int seconds; const char* text; };
    const Case cases[] = {
        {0, "0:00"}, {5, "0:05"}, {59, "0:59"}, {60, "1:00"}, {61, "1:01"}, {125, "2:05"},
        {600, "10:00"}, {3599, "59:59"}, {3600, "1:00:00"}, {3630, "1:00:30"}, {3660, "1:01:00"},
        {3665, "1:01:05"}, {4140, "1:09:00"}, {4200, "1:10:00"}, {-7, "0:00"}, {9000, "2:30:00"},
        {32767, "9:06:07"}, {7201, "2:00:01"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.seconds), QString(c.text)) << c.seconds;
}

TEST(Files, FormatFileSizeTable) {
    const double kb = 1024, mb = kb * 1024, gb = mb * 1024;
    struct Case { double bytes; const char* text; };
    const Case cases[] = {
        {0, "0 bytes"}, {500, "500 bytes"}, {1024, "1024 bytes"}, {1025, "1 KB"}, {1536, "1.5 KB"},
        {1280, "1.25 KB"}, {mb, "1024 KB"}, {1572864, "1.5 MB"}, {5 * gb, "5 GB"},
        {2048 * gb, "2048 GB"}, {4.5 * gb, "4.5 GB"}, {1000 * mb, "1000 MB"},
        // 1029.12 bytes / 1024 = 1.005 exactly at four decimals: rounds up, not to 1.
        {1029.12, "1.01 KB"},
        {1034.24, "1.01 KB"}, {1126.4, "1.1 KB"}, {700 * mb + 12345, "700.01 MB"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFileSize(c.bytes), QString(c.text)) << c.bytes;

    // The decimal separator is the system's.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(FormatFileSize(1536), "1,5 KB");
    EXPECT_EQ(FormatFileSize(5 * gb), "5 GB");
    QLocale::setDefault(before);
}

TEST(Files, RoundToAndPathTexts) {
    EXPECT_DOUBLE_EQ(RoundTo(1.234, 2), 1.23);
    EXPECT_DOUBLE_EQ(RoundTo(1.235001, 2), 1.24);
    EXPECT_DOUBLE_EQ(RoundTo(-1.5, 0), -1);  // Int rounds down: -1.5 + 0.5 = -1
    EXPECT_DOUBLE_EQ(RoundTo(2.5, 0), 3);

    EXPECT_EQ(AddBackslash(""), "");
    EXPECT_EQ(AddBackslash("/home/x"), "/home/x/");
    EXPECT_EQ(AddBackslash("/home/x/"), "/home/x/");

    struct Case { const char* path; const char* name; };
    const Case names[] = {{"/a/b.wav", "b.wav"}, {"b.wav", "b.wav"}, {"/a/", ""}, {"/b.wav", "b.wav"},
                          {"C:\\a\\b.wav", "b.wav"}, {"C:\\a\\", ""}, {"", ""}};
    for (const auto& c : names) EXPECT_EQ(GetFileNameFromPath(c.path), QString(c.name)) << c.path;
}

TEST(Files, IsNotNumber) {
    for (const char* number : {"1", " 2.5 ", "-3", "1e3", "0"}) EXPECT_FALSE(IsNotNumber(number)) << number;
    for (const char* text : {"", "abc", "12a", "1e999", "inf", "nan", "1.7976931348623157e308x"})
        EXPECT_TRUE(IsNotNumber(text)) << text;
}

TEST(Files, UserDataFolderIsCreatedAtEveryCall) {
    testsupport::TempHome home;
    const QString expected = home.File("data") + "/Quorvane/Media Platterwise/";
    EXPECT_FALSE(QFileInfo::exists(expected));
    EXPECT_EQ(UserDataFolder(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    // Removed behind its back, it comes back at the next call: nothing is cached.
    QDir(home.File("data/Quorvane")).removeRecursively();
    EXPECT_EQ(UserDataFolder(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
}

TEST(Files, TemporaryFolderIsPrivateUnderTheCache) {
    testsupport::TempHome home;
    const QString folder = TemporaryFolder();
    EXPECT_TRUE(folder.startsWith(home.File("cache") + "/"));
    EXPECT_TRUE(folder.endsWith("/"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A folder left open to others is made private again.
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    TemporaryFolder();
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(Files, ProgramFolderAndVersion) {
    EXPECT_EQ(ProgramFolder(), QCoreApplication::applicationDirPath() + "/");
    EXPECT_EQ(GetWindowsMajorVersion(), 6);
    SetWindowsMajorVersionForTesting(5);
    EXPECT_EQ(GetWindowsMajorVersion(), 5);
    SetWindowsMajorVersionForTesting(0);
    EXPECT_EQ(GetWindowsMajorVersion(), 6);
}

TEST(Files, ExistenceChecks) {
    testsupport::TempHome home;
    const QString file = home.File("a.wav");
    WriteFile(file, "x");
    const QString folder = home.File("folder");
    QDir().mkpath(folder);

    EXPECT_TRUE(FolderExists(folder));
    EXPECT_TRUE(FolderExists(folder + "/"));
    EXPECT_TRUE(FolderExists(file));        // a file counts as found
    EXPECT_TRUE(FolderExists(file + "/"));
    EXPECT_FALSE(FolderExists(home.File("missing")));
    EXPECT_FALSE(FolderExists(""));

    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(folder));
    EXPECT_FALSE(FileExists(home.File("missing.wav")));
    EXPECT_FALSE(FileExists(""));
    ASSERT_EQ(::symlink(QFile::encodeName(file).constData(), QFile::encodeName(home.File("link.wav")).constData()), 0);
    EXPECT_TRUE(FileExists(home.File("link.wav")));

    EXPECT_EQ(GetShortPath(file), file);
    EXPECT_EQ(GetShortPath(home.File("missing.wav")), "");

    DeleteFileQuietly(file);
    EXPECT_FALSE(QFileInfo::exists(file));
    DeleteFileQuietly(file);  // already gone: nothing happens
    DeleteFileQuietly("");
    DeleteFileQuietly(folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// Only a regular file is a file: a FIFO, a device or a socket is refused at once, without being
// opened for reading (a FIFO would wait for a writer for good).
TEST(Files, FileExistsRefusesWhatIsNoRegularFileWithoutOpeningIt) {
    testsupport::TempHome home;
    const QString pipe = home.File("list.xml");
    testsupport::FifoWatch watch(pipe);
    EXPECT_FALSE(FileExists(pipe));
    EXPECT_FALSE(watch.OpenedForReading());

    const QString socketPath = home.File("socket");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(socketPath);
    ASSERT_LT(size_t(name.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_FALSE(FileExists(socketPath));
    ::close(sock);

    EXPECT_FALSE(FileExists("/dev/null"));
}

TEST(Files, IsFolderWritableLeavesEveryFileAlone) {
    testsupport::TempHome home;
    const QString folder = home.File("rec");
    QDir().mkpath(folder);
    // A user's file, and in the data folder the CD program's test-mode marker, named test.txt.
    WriteFile(folder + "/test.txt", "keep me");

    EXPECT_TRUE(IsFolderWritable(folder));
    EXPECT_TRUE(IsFolderWritable(folder + "/"));
    EXPECT_EQ(ReadFile(folder + "/test.txt"), QByteArray("keep me"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"test.txt"});

    EXPECT_FALSE(IsFolderWritable(""));
    EXPECT_FALSE(IsFolderWritable(home.File("missing")));
    EXPECT_FALSE(QFileInfo::exists(home.File("missing")));
    EXPECT_FALSE(IsFolderWritable(folder + "/test.txt"));  // a file is no folder to write into
}

TEST(Files, IsFolderWritableFalseForReadOnlyFolder) {
    // Folders that take no new file from anybody, root included: the process and kernel-object
    // file systems refuse to create files whatever the caller's rights.
    QStringList folders;
    for (const char* system : {"/proc", "/proc/self", "/sys"})
        if (QFileInfo(system).isDir()) folders << system;
    // A folder without write permission; root's writes pass over permission bits, so it only
    // counts for other users.
    testsupport::TempHome home;
    const QString readOnly = home.File("ro");
    QDir().mkpath(readOnly);
    ::chmod(QFile::encodeName(readOnly).constData(), 0500);
    if (::geteuid() != 0) folders << readOnly;

    ASSERT_FALSE(folders.isEmpty());
    for (const QString& folder : folders) EXPECT_FALSE(IsFolderWritable(folder)) << folder.toStdString();
    ::chmod(QFile::encodeName(readOnly).constData(), 0700);
    EXPECT_TRUE(QDir(readOnly).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// Every special folder lies in the test's temporary home: a test that makes one (the Save In
// default, ~/Music) never touches the real home of whoever runs the tests, and the home is the
// runner's again once the test ends.
TEST(Paths, SpecialFoldersWithoutTrailingSeparator) {
    const QByteArray realHome = qgetenv("HOME");
    {
        testsupport::TempHome home;
        EXPECT_EQ(GetSpecialFolderPath(CSIDL_APPDATA), home.File("data"));
        for (int n : {CSIDL_DESKTOP, CSIDL_PERSONAL, CSIDL_MYMUSIC, CSIDL_APPDATA}) {
            const QString path = GetSpecialFolderPath(n);
            EXPECT_FALSE(path.isEmpty()) << n;
            EXPECT_FALSE(path.endsWith('/')) << n;
            EXPECT_TRUE(path.startsWith(home.Path() + "/")) << n << ": " << path.toStdString();
        }
        EXPECT_EQ(GetSpecialFolderPath(CSIDL_MYMUSIC),
                  QStandardPaths::writableLocation(QStandardPaths::MusicLocation));
        EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation).startsWith(home.Path() + "/"));
        EXPECT_EQ(GetSpecialFolderPath(999), "");
    }
    EXPECT_EQ(qgetenv("HOME"), realHome);
}
