/*
 * Drives discwright's main window in tests. SetUp switches the program-wide flavour and title to
 * the CD program, and TearDown puts them back, releases the window and clears any pending quit.
 * Open builds the window on the fixture's writer, a fake player and the picker. WriteDisc,
 * WaitForEnd and WaitForExit then turn the event loop until a panel shows or the end is asked for.
 * Wav and BurnList make input files in the fixture's temporary folder.
 */
#include "support/discwright_fixture.h"

#include "common/message_box.h"
#include "core/paths.h"
#include "settings/settings_store.h"
#include "support/app_state.h"
#include "support/test_files.h"
#include "support/wav_fixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <cmath>

namespace cdtest {

void DiscwrightTest::SetUp() {
    savedFlavour_ = settings::CurrentFlavour();
    savedTitle_ = common::ApplicationTitle();
    settings::SetFlavour(settings::Flavour::CdProgram);
    common::SetAlwaysPositioned(true);
    common::SetApplicationTitle("Quorvane CD Burner");
}

void DiscwrightTest::TearDown() {
    // The window is destroyed before the main window pointer is cleared and the settings it ran
    // under are restored.
    w.reset();
    common::SetMainWindow(nullptr);
    common::SetAlwaysPositioned(false);
    common::SetApplicationTitle(savedTitle_);
    settings::SetFlavour(savedFlavour_);
    settings::SetSettingsFilePath(QString());
    // A window that ended its program asked the application to quit; the tests after this one
    // wait for child processes and modal boxes in nested loops that must not end at once.
    testsupport::ClearQuitRequest();
}

QString DiscwrightTest::Wav(const QString& name, double seconds) {
    const QString path = files.filePath(name);
    if (seconds <= 30) {
        EXPECT_TRUE(testsupport::WriteToneWav(path, seconds, 6000, 330));
        return path;
    }
    // Four bytes per frame of 16-bit stereo: 60 seconds gives 2646000 frames, or 10584000 bytes of
    // data.
    const qint64 bytes = qint64(std::llround(seconds * 44100)) * 4;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(testsupport::WavHeader(quint32(bytes)));
    // Resizing to the 44-byte header plus the data lengthens the file without writing any samples.
    EXPECT_TRUE(f.resize(44 + bytes));
    return path;
}

QString DiscwrightTest::BurnList(const QList<BurnTrack>& tracks, const QString& name) {
    QStringList lines{"<XML Version=\"Cobaltmere\">",
                      QString("     <Param Name=\"Tracks\" Value=\"%1\" />").arg(tracks.size())};
    for (int i = 0; i < tracks.size(); ++i) {
        const QString section = "Track" + QString::number(i + 1);
        lines << "     <" + section + ">";
        lines << "          <Param Name=\"Filename\" Value=\"" + tracks[i].file + "\" />";
        if (tracks[i].name) lines << "          <Param Name=\"Name\" Value=\"" + *tracks[i].name + "\" />";
        lines << "     </" + section + ">";
    }
    lines << "</XML>";
    const QString path = files.filePath(name);
    testsupport::WriteFile(path, (lines.join("\r\n") + "\r\n").toUtf8());
    return path;
}

void DiscwrightTest::Open(const QString& argumentText) {
    const QString settingsFile = core::UserDataFolder() + "settings.xml";
    if (!tutorial.isEmpty()) settings::WriteSetting(tutorial, "TutorialActive", "Messages\\Tutorial", settingsFile);
    auto fake = std::make_unique<testsupport::FakePlayer>();
    // The raw pointer is taken before the unique_ptr is moved into the window.
    player = fake.get();
    w = std::make_unique<cdwriter::frmMain>(writer.Create(), std::move(fake), &picker);
    common::SetMainWindow(w.get());
    w->Form_Load(argumentText);
}

bool DiscwrightTest::WaitForEnd(int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (!w->picFinish->isHidden() || !w->picBurnError->isHidden()) {
            // A short wait after a panel appears lets the events queued with it run before the
            // test checks.
            QTest::qWait(50);
            return true;
        }
        // Events run in slices of at most 20 ms, so the deadline is checked between them.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return false;
}

bool DiscwrightTest::WriteDisc(int timeoutMs) {
    w->cmdNext_Click();
    return WaitForEnd(timeoutMs);
}

bool DiscwrightTest::WaitForExit(int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!w->EndRequested() && t.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return w->EndRequested();
}

QStringList DiscwrightTest::Items(QListWidget* list) const {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    return items;
}

bool DiscwrightTest::MarkerExists() const {
    return QFileInfo::exists(core::UserDataFolder() + "cd_fail.txt");
}

}  // namespace cdtest
