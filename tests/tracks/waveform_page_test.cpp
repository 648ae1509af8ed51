#include "track_fixtures.h"

#include "core/files.h"
#include "pagehost/session.h"
#include "settings/settings_store.h"
#include "support/fake_messages.h"
#include "support/fake_wizard_host.h"
#include "support/budgets.h"
#include "support/child_run.h"
#include "support/queued_call.h"
#include "support/test_files.h"
#include "support/test_paths.h"
#include "tracks/frm_detect_options.h"
#include "tracks/wave_units.h"
#include "tracks/waveform_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <sys/resource.h>
#include <sys/wait.h>

namespace {

using pagehost::Page;
using tracks::ToPixels;
using tracktest::Stretch;

const char* const kNoRecording = "No Recording";
const QString kSection = QStringLiteral("Advanced\\Track Detection");

// 200 s at 8000 Hz: two 90-s songs → 50 units per second, 10,000 units, the bar scrolls.
const std::vector<Stretch> kTwoSongs = {{5, false}, {90, true}, {10, false}, {90, true}, {5, false}};

class WaveformPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings::SetSettingsFilePath(home.File("settings.xml"));
        host.session.Recording.RecordDirectory = home.Path() + "/";
        host.session.Recording.RecordingFile = home.File("recording.wav");
        host.ShowOnly(Page::Record);
        page = std::make_unique<tracks::WaveformPage>(host);
        page->SetAutoSplit(true);
    }
    void Record(const std::vector<Stretch>& plan, uint32_t rate = 8000) {
        tracktest::Layout l;
        l.rate = rate;
        ASSERT_TRUE(tracktest::WriteRecording(host.session.Recording.RecordingFile, l,
                                              tracktest::FramesOf(plan, rate),
                                              tracktest::Stretches(plan, rate)));
    }
    // The record page's waveform step.
    bool EnterFromRecordPage() {
        host.HidePage(Page::Record);
        return host.EnterPage(Page::Waveform) && page->Enter();
    }
    void EnterTwoSongs() {
        Record(kTwoSongs);
        ASSERT_TRUE(page->Enter());
    }
    int Boxes(const QString& title) const { return int(messages.Titles().count(title)); }
    QString Setting(const char* key, const QString& section) const {
        return settings::ReadSetting(key, section, "", "<none>");
    }
    std::vector<std::pair<double, double>> MarkSpans() const {
        std::vector<std::pair<double, double>> out;
        if (!page->FirstTrackMarkVisible()) return out;
        for (int i = 0; i < page->Marks().Count(); ++i)
            out.emplace_back(page->Marks().Mark(i).left, page->Marks().Mark(i).End());
        return out;
    }
    const pagehost::TrackState& Sel() const { return host.session.Tracks; }

    testsupport::TempHome home;
    testsupport::FakeMessages messages;
    testsupport::FakeWizardHost host;
    std::unique_ptr<tracks::WaveformPage> page;
};

// ------------------------------------------------------------------ loading

TEST_F(WaveformPageTest, ARecordingIsDrawnWithItsSongsMarked) {
    Record(kTwoSongs);
    ASSERT_TRUE(EnterFromRecordPage());
    const auto& w = host.session.Wave;
    EXPECT_TRUE(w.WaveLoaded);
    EXPECT_EQ(w.WaveSeconds, 200);
    EXPECT_EQ(w.WaveSampleRate, 8000);
    EXPECT_EQ(host.session.Waveform.DrawScale, 50);
    EXPECT_EQ(w.WaveWidth, 10000);
    EXPECT_EQ(w.ScrollStep, 1);
    EXPECT_FALSE(page->picWave->isHidden());
    EXPECT_TRUE(page->picLoading->isHidden());
    EXPECT_EQ(page->picWave->size(), QSize(667, 191));
    EXPECT_EQ(page->Picture().size(), QSize(667, 191));
    EXPECT_TRUE(page->hsWave->isEnabled());
    EXPECT_EQ(page->hsWave->maximum(), 1765);
    EXPECT_EQ(page->PictureLeftEdge(), 150);
    // Two marks, the second selected; no "No Recording" box.
    const auto spans = MarkSpans();
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_NEAR(spans[0].first, 250, 26);
    EXPECT_NEAR(spans[0].second, 4750, 52);
    EXPECT_NEAR(spans[1].first, 5250, 26);
    EXPECT_EQ(Boxes(kNoRecording), 0);
    EXPECT_EQ(Sel().SelTrack, 1);
    EXPECT_EQ(page->lblWaveTrackName->text(), "Track 2");
    for (QWidget* w : {static_cast<QWidget*>(page->cmdWavePlay), static_cast<QWidget*>(page->cmdAddTrack),
                       static_cast<QWidget*>(page->WaveSlide), static_cast<QWidget*>(host.cmdBack()),
                       static_cast<QWidget*>(host.cmdNext()), static_cast<QWidget*>(host.cmdCancel())})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(host.player.log.count("StopPlayback"), host.player.log.size());  // nothing played
}

TEST_F(WaveformPageTest, ADamagedRecordingIsRefused) {
    const struct { const char* name; QByteArray bytes; } cases[] = {
        {"missing", QByteArray()},
        {"cut header", tracktest::Header({}, 0).left(30)},
        {"rate 0", [] { tracktest::Layout l; l.rate = 0; return tracktest::Header(l, 8) + QByteArray(8, 0); }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes.isEmpty()) QFile::remove(host.session.Recording.RecordingFile);
        else testsupport::WriteFile(host.session.Recording.RecordingFile, c.bytes);
        EXPECT_FALSE(page->Enter());
        EXPECT_FALSE(host.session.Wave.WaveLoaded);
        EXPECT_TRUE(page->picWave->isHidden());
        EXPECT_TRUE(page->picLoading->isHidden());
        EXPECT_FALSE(host.session.Busy());
        EXPECT_TRUE(host.cmdCancel()->isEnabled());
    }
}

// Headers the page can read but not draw (a few bytes standing for days of picture) are refused
// at once with the reason, within a bounded amount of memory, and nothing is painted; the
// lowest rate and a plain recording are still drawn.
TEST_F(WaveformPageTest, ARecordingThePageCannotDrawIsRefusedWithItsReason) {
    const struct {
        const char* name;
        uint32_t rate;
        int64_t dataBytes;  // mono, 8 bits: one byte a frame
        const char* refusal;  // empty: drawn
    } cases[] = {
        {"1 Hz, 1 MB", 1, int64_t(1) << 20,
         "Its sample rate, 1 Hz, is below the lowest the waveform can show (8000 Hz)."},
        {"8000 Hz, a day and a second", 8000, int64_t(8000) * (24 * 3600 + 1),
         "It lasts longer than 24 hours, more than the waveform can show."},
        {"1 Hz, 10 MB", 1, int64_t(10) << 20,
         "Its sample rate, 1 Hz, is below the lowest the waveform can show (8000 Hz)."},
        {"8000 Hz, 10 s", 8000, 80000, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tracktest::Layout l;
        l.channels = 1;
        l.bits = 8;
        l.rate = c.rate;
        const QString& file = host.session.Recording.RecordingFile;
        testsupport::WriteFile(file, tracktest::Header(l, c.dataBytes));
        {
            QFile f(file);  // the samples: a hole read as zeros, no disk used
            ASSERT_TRUE(f.resize(f.size() + c.dataBytes));
        }
        testsupport::PeakMemory memory;
        const testsupport::ThreadCpuClock clock;
        const bool drawn = page->Enter();
        const qint64 ms = clock.ElapsedMs();
        const auto& w = host.session.Wave;
        EXPECT_EQ(w.WaveRefusal.toStdString(), std::string(c.refusal));
        EXPECT_EQ(drawn, *c.refusal == 0);
        EXPECT_EQ(w.WaveLoaded, drawn);
        EXPECT_EQ(page->picWave->isHidden(), !drawn);
        EXPECT_TRUE(page->picLoading->isHidden());
        EXPECT_FALSE(host.session.Busy());
        EXPECT_TRUE(host.cmdCancel()->isEnabled());
        if (drawn) {
            EXPECT_EQ(page->Picture().size(), QSize(34, 191));  // 500 units
        } else {
            EXPECT_LT(ms, 1000);
            if (memory.Available()) {
                EXPECT_LT(memory.RiseBytes(), qint64(150) << 20);
            }
        }
    }
}

// A picture the system cannot give memory for refuses the recording with that reason; nothing is
// painted through an image that was never made. The child process runs the page under a limit
// on its address space.
TEST_F(WaveformPageTest, APictureWithoutMemoryRefusesTheRecording) {
    tracktest::Layout l;
    l.channels = 1;
    l.bits = 8;
    l.rate = 8000;
    const int64_t dataBytes = int64_t(8000) * 20 * 3600;  // 20 h: 96,000 columns, 73 MB of picture
    const QString& file = host.session.Recording.RecordingFile;
    testsupport::WriteFile(file, tracktest::Header(l, dataBytes));
    {
        QFile f(file);  // the samples: a hole read as zeros, no disk used
        ASSERT_TRUE(f.resize(f.size() + dataBytes));
    }
    const testsupport::ChildOutcome child = testsupport::RunInChild([&]() -> QByteArray {
        // Room for the read and the summaries, not for the picture.
        if (!testsupport::LimitAddressSpaceToCurrentPlus(rlim_t(48) << 20)) return "no limit";
        const bool drawn = page->Enter();
        return (drawn ? QByteArray("drawn") : host.session.Wave.WaveRefusal.toUtf8()) +
               (page->picWave->isHidden() ? "" : "; the picture shows");
    });
    ASSERT_TRUE(WIFEXITED(child.status)) << "the child died of signal " << WTERMSIG(child.status);
    EXPECT_EQ(WEXITSTATUS(child.status), 0);
    const QByteArray& said = child.report;
    EXPECT_EQ(said.toStdString(), "There is not enough memory to show its waveform.");
}

TEST_F(WaveformPageTest, ExitBackNextAndCloseAreRefusedWhileLoading) {
    Record(kTwoSongs);
    page->loadTurnMs = 0;
    bool checked = false;
    const testsupport::QueuedCall whileLoading([&] {
        checked = true;
        EXPECT_TRUE(host.session.Busy());
        EXPECT_EQ(host.session.BusyWhat(), "drawing");
        EXPECT_FALSE(host.cmdBack()->isEnabled());
        EXPECT_FALSE(host.cmdNext()->isEnabled());
        EXPECT_FALSE(host.cmdCancel()->isEnabled());
        EXPECT_FALSE(page->picLoading->isHidden());
        EXPECT_TRUE(page->picWave->isHidden());
        EXPECT_EQ(page->lblLoadWave->text(), "Loading wave image...");
    });
    ASSERT_TRUE(page->Enter());
    EXPECT_TRUE(checked);
    EXPECT_FALSE(host.session.Busy());
    EXPECT_TRUE(host.cmdBack()->isEnabled());
    EXPECT_TRUE(host.cmdNext()->isEnabled());
    EXPECT_TRUE(host.cmdCancel()->isEnabled());
}

// ------------------------------------------------------------------ marks

TEST_F(WaveformPageTest, AddTrackPlacesSelectsAndRefuses) {
    page->SetAutoSplit(false);
    EnterTwoSongs();
    // Auto-split off: one mark over the whole recording, no message.
    EXPECT_EQ(MarkSpans(), (std::vector<std::pair<double, double>>{{15, 9880}}));
    EXPECT_EQ(Boxes(kNoRecording), 0);
    // No room after it.
    page->cmdAddTrack_MouseUp();
    EXPECT_EQ(messages.Prompts().value(0),
              "The entire recording is filled with tracks. There is no room for any more.");
    EXPECT_EQ(Boxes("Add Track"), 1);
    EXPECT_EQ(MarkSpans().size(), 1u);

    // With no marks the first starts at 100; the next 2 × 25 after the end of the last.
    page->UnloadTrackMarks();
    EXPECT_FALSE(page->FirstTrackMarkVisible());
    EXPECT_TRUE(page->imgTrack[0]->isHidden());
    page->cmdAddTrack_MouseUp();
    page->cmdAddTrack_MouseUp();
    EXPECT_EQ(MarkSpans(), (std::vector<std::pair<double, double>>{{100, 1600}, {1650, 3150}}));
    ASSERT_EQ(page->imgTrack.size(), 2u);
    EXPECT_EQ(page->imgTrack[1]->objectName(), "imgTrack1");
    EXPECT_EQ(page->imgTab[1]->objectName(), "imgTab1");
    EXPECT_EQ(page->lblLength[1]->objectName(), "lblLength1");
    EXPECT_EQ(page->imgX[1]->objectName(), "imgX1");
    EXPECT_EQ(page->imgX[1]->toolTip(), "Delete this track");
    // The new mark is selected: 1650 / 10000 × 200 = 33 s to 33 + 30 = 63 s.
    EXPECT_EQ(Sel().SelTrack, 1);
    EXPECT_EQ(Sel().SelStart, 33);
    EXPECT_EQ(Sel().SelEnd, 63);
    EXPECT_EQ(page->lblLength[1]->text(), "0:30");
    EXPECT_EQ(page->lblWaveTrackName->text(), "Track 2");
    EXPECT_EQ(page->lblWaveTrackStart->text(), "0:33/1:03");
    EXPECT_EQ(page->lblWaveTrackLength->text(), "0:30");
    EXPECT_EQ(page->WaveSlide->minimum(), 33);
    EXPECT_EQ(page->WaveSlide->maximum(), 63);
    EXPECT_EQ(page->imgTab[1]->pixmap().toImage(), page->imgSel->pixmap().toImage());
    EXPECT_EQ(page->imgTab[0]->pixmap().toImage(), page->imgReg->pixmap().toImage());
    // Tab, length text and delete button at 0, 120 and 1000 units from the start.
    EXPECT_EQ(page->imgTab[1]->x(), ToPixels(1650));
    EXPECT_EQ(page->lblLength[1]->x(), ToPixels(1770));
    EXPECT_EQ(page->imgX[1]->x(), ToPixels(2650));
    EXPECT_EQ(page->imgTab[1]->size(), QSize(91, 24));
    EXPECT_EQ(page->imgX[1]->size(), QSize(18, 18));
}

TEST_F(WaveformPageTest, AddTrackTakesAnyMouseButtonButNotTheKeyboard) {
    page->SetAutoSplit(false);
    EnterTwoSongs();
    page->UnloadTrackMarks();
    host.OwnerWindow()->show();
    page->cmdAddTrack->setFocus();
    QTest::keyClick(page->cmdAddTrack, Qt::Key_Space);
    QTest::keyClick(page->cmdAddTrack, Qt::Key_A, Qt::AltModifier);
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->FirstTrackMarkVisible());
    QTest::mouseClick(page->cmdAddTrack, Qt::RightButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(MarkSpans().size(), 1u);
    QTest::mouseClick(page->cmdAddTrack, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(MarkSpans().size(), 2u);
}

TEST_F(WaveformPageTest, TheSelectedTabStaysInViewWhileScrolling) {
    page->SetAutoSplit(false);
    EnterTwoSongs();
    page->UnloadTrackMarks();
    page->AddTrack(1000, 6000);
    page->AddTrack(7000, 9000);
    page->imgTab_Click(0);
    EXPECT_EQ(Sel().SelTrack, 0);
    page->hsWave->setValue(1150);  // picture left 150 − 1150 = −1000: E = 1030
    EXPECT_EQ(page->PictureLeftEdge(), -1000);
    EXPECT_EQ(page->picWave->x(), ToPixels(-1000) + 1);
    EXPECT_TRUE(page->UserScrolled);
    EXPECT_EQ(page->Marks().Mark(0).tabLeft, 1030);
    EXPECT_EQ(page->imgTab[0]->x(), ToPixels(1030));
    EXPECT_EQ(page->Marks().Mark(1).tabLeft, 7000);  // not selected: at its start
    page->hsWave->setValue(1765);  // E = 1645
    EXPECT_EQ(page->Marks().Mark(0).tabLeft, 1645);
    page->hsWave->setValue(0);
    EXPECT_EQ(page->Marks().Mark(0).tabLeft, 1000);
}

TEST_F(WaveformPageTest, DoubleClickPlaysTheMarkAndScrollsToIt) {
    page->SetAutoSplit(false);
    EnterTwoSongs();
    page->UnloadTrackMarks();
    page->AddTrack(2500, 9800);  // 50 s to 196 s, ends beyond the view
    page->AddTrack(100, 2000);   // ends inside the view
    page->AddTrack(7000, 9900);  // its scroll value would pass the bar's maximum
    host.player.length = 200;
    host.player.log.clear();

    page->imgTrack_DblClick(1);
    EXPECT_EQ(host.player.log, (QStringList{"StopPlayback", "StopPlayback",
                                            "PlayFile(" + host.session.Recording.RecordingFile + ")",
                                            "SeekTo(2)"}));
    // Playing from 100 units (left of the view's 250): the line is brought near the left edge.
    EXPECT_EQ(page->hsWave->value(), 100);
    // The release after the double-click only selects: playback goes on.
    page->imgTrack_MouseUp(1, 1, 0, 50, 30);
    EXPECT_TRUE(host.player.playing);
    EXPECT_TRUE(page->timWaveform->isActive());

    page->imgTrack_DblClick(0);
    EXPECT_EQ(Sel().SelStart, 50);
    EXPECT_EQ(page->hsWave->value(), 1500);  // (2500 − 1000) ÷ 1
    EXPECT_EQ(page->PictureLeftEdge(), 150 - 1500);
    page->imgTrack_MouseUp(0, 1, 0, 50, 30);

    page->imgTrack_DblClick(2);
    EXPECT_EQ(Sel().SelStart, 140);
    EXPECT_EQ(page->hsWave->value(), 1500);  // 6000 is past the maximum 1765: unchanged
    EXPECT_TRUE(host.player.playing);
}

TEST_F(WaveformPageTest, SplitModeTogglesAndEndsOnASelection) {
    page->SetAutoSplit(false);
    EnterTwoSongs();
    page->cmdWaveSplit_Click();
    EXPECT_TRUE(page->Marks().SplitMode);
    EXPECT_FALSE(page->picWaveInfo->isHidden());
    EXPECT_EQ(page->lblWaveDo->text(), "Click where you want to split tracks or click Split to cancel.");
    page->imgTab_Click(0);
    EXPECT_FALSE(page->Marks().SplitMode);
    EXPECT_TRUE(page->picWaveInfo->isHidden());
}

TEST_F(WaveformPageTest, ThePointerIsOneOverrideAndMovesOverThePageRestoreIt) {
    EnterTwoSongs();
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    page->SetPointer(tracks::Pointer::SizeHor);
    page->SetPointer(tracks::Pointer::SizeAll);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SizeAllCursor);
    EXPECT_EQ(page->Marks().pointer, tracks::Pointer::SizeAll);
    for (QWidget* over : {static_cast<QWidget*>(page->picWave), static_cast<QWidget*>(page->picSlider),
                          page->picWaveform}) {
        SCOPED_TRACE(over->objectName().toStdString());
        page->SetPointer(tracks::Pointer::SizeHor);
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(over, &move);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // not stacked: one restore ends it
        EXPECT_EQ(page->Marks().pointer, tracks::Pointer::Default);
        EXPECT_TRUE(over->hasMouseTracking());
    }
}

// ------------------------------------------------------------------ detection

TEST_F(WaveformPageTest, ALoudToneInPhaseWithTheUnitsIsOneMarkWithoutABox) {
    // 100 Hz at 44100 Hz is exactly two periods per unit at 50 units per second: one frame per
    // unit would read it as silence.
    Record({{3, false}, {45, true}, {3, false}}, 44100);
    ASSERT_TRUE(page->Enter());
    EXPECT_EQ(host.session.Waveform.DrawScale, 50);
    EXPECT_EQ(MarkSpans().size(), 1u);
    EXPECT_EQ(Boxes(kNoRecording), 0);
}

TEST_F(WaveformPageTest, SilenceGivesOneMarkAndTheMessage) {
    Record({{60, false}});
    ASSERT_TRUE(page->Enter());
    EXPECT_EQ(MarkSpans(), (std::vector<std::pair<double, double>>{{15, 2880}}));
    ASSERT_EQ(Boxes(kNoRecording), 1);
    EXPECT_EQ(messages.shown.value(0).prompt,
              "Media Platterwise does not appear to have recorded any audio. Please recheck your "
              "connections and try again.");
    EXPECT_EQ(messages.shown.value(0).style, 64);
}

TEST_F(WaveformPageTest, ResetTracksKeepsAutoSplit) {
    EnterTwoSongs();
    ASSERT_EQ(MarkSpans().size(), 2u);
    const QString autoOn = QStringLiteral("<Param Name=\"AutoSplit\" Value=\" 1\" />");
    const QString autoOff = QStringLiteral("<Param Name=\"AutoSplit\" Value=\" 0\" />");
    auto settingsText = [&] { return QString::fromUtf8(testsupport::ReadFile(home.File("settings.xml"))); };
    ASSERT_TRUE(settingsText().contains(autoOn));

    messages.answers = {common::vbCancel};
    page->cmdResetTracks_Click();
    EXPECT_EQ(MarkSpans().size(), 2u);
    EXPECT_EQ(messages.shown.value(0).title, "Reset Tracks");
    EXPECT_EQ(messages.shown.value(0).style, 35);
    EXPECT_EQ(messages.shown.value(0).prompt,
              "What would you like to do?\r\n\r\n"
              "Yes         -  Have only one large track covering the entire recording\r\n"
              "No          -  Automatically Detect Tracks\r\n"
              "Cancel   -  Cancel Reset");

    messages.answers = {common::vbYes};
    page->cmdResetTracks_Click();
    EXPECT_EQ(MarkSpans(), (std::vector<std::pair<double, double>>{{15, 9880}}));
    EXPECT_EQ(Boxes(kNoRecording), 0);
    EXPECT_TRUE(page->chkAutoSplit->isChecked());
    EXPECT_TRUE(settingsText().contains(autoOn));

    messages.answers = {common::vbNo};
    page->cmdResetTracks_Click();
    EXPECT_EQ(MarkSpans().size(), 2u);

    // With detection off, No detects once and the box goes back off.
    page->SetAutoSplit(false);
    messages.answers = {common::vbNo};
    page->cmdResetTracks_Click();
    EXPECT_EQ(MarkSpans().size(), 2u);
    EXPECT_FALSE(page->chkAutoSplit->isChecked());
    EXPECT_TRUE(settingsText().contains(autoOff));
}

// Runs `script` on the options dialog while it is open. Keep what it returns until the click
// that opens the dialog has returned: the script runs in the dialog's own loop or not at all (the
// test then fails), never in a later test.
[[nodiscard]] testsupport::QueuedCall WhileDialogOpen(QWidget* owner,
                                                      std::function<void(tracks::frmDetectOptions&)> script) {
    return testsupport::QueuedCall([owner, script] {
        auto* dialog = owner->findChild<tracks::frmDetectOptions*>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isVisible());
        script(*dialog);
        if (dialog->isVisible()) dialog->close();  // the close box
    });
}

TEST_F(WaveformPageTest, OptionsDialogRefusesOutOfRangeLengths) {
    EnterTwoSongs();
    messages.shown.clear();
    messages.answers = {common::vbOK, common::vbOK, common::vbNo};
    const auto refusedFirst = WhileDialogOpen(host.OwnerWindow(), [&](tracks::frmDetectOptions& d) {
        EXPECT_EQ(d.windowTitle(), "Auto Track Detection Options");
        EXPECT_EQ(d.sliNoise->value(), 25);
        EXPECT_EQ(d.sliCompare->value(), 50);
        EXPECT_EQ(d.txtMinTrack->text(), "35");
        for (const char* refused : {"9", "61"}) {
            d.txtMinTrack->setText(refused);
            d.cmdOK_Click();
            EXPECT_TRUE(d.isVisible()) << refused;
        }
        d.txtMinTrack->setText("60");
        d.cmdOK_Click();
        EXPECT_FALSE(d.isVisible());
    });
    page->cmdTrackOptions_Click();
    EXPECT_EQ(messages.Titles(), (QStringList{"Min Track Length", "Min Track Length",
                                              "Quorvane Media Platterwise"}));
    EXPECT_EQ(messages.shown.value(0).prompt, "Please enter a minimum track length of between 10 and 60.");
    EXPECT_EQ(messages.shown.value(0).style, 48);
    EXPECT_EQ(messages.shown.value(2).prompt, "Do you want to redetect the tracks?");
    EXPECT_EQ(messages.shown.value(2).style, 36);
    EXPECT_FALSE(messages.shown.value(2).positioned);
    EXPECT_EQ(Setting("MinTrackLength", kSection), "60");
    EXPECT_EQ(MarkSpans().size(), 2u);  // No keeps the marks

    messages.shown.clear();
    messages.answers = {common::vbNo};
    const auto refusedSecond = WhileDialogOpen(host.OwnerWindow(), [&](tracks::frmDetectOptions& d) {
        EXPECT_EQ(d.txtMinTrack->text(), "60");
        d.txtMinTrack->setText("10");
        d.cmdOK_Click();
        EXPECT_FALSE(d.isVisible());
    });
    page->cmdTrackOptions_Click();
    EXPECT_EQ(messages.Titles(), (QStringList{"Quorvane Media Platterwise"}));
    EXPECT_EQ(Setting("MinTrackLength", kSection), "10");
}

TEST_F(WaveformPageTest, OptionsDialogDefaultsCloseBoxAndRedetect) {
    EnterTwoSongs();
    messages.shown.clear();
    // The close box writes nothing and asks nothing.
    const auto closeBox = WhileDialogOpen(host.OwnerWindow(), [](tracks::frmDetectOptions& d) {
        d.sliNoise->setValue(40);
        d.txtMinTrack->setText("20");
    });
    page->cmdTrackOptions_Click();
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(Setting("Hiss", kSection), "<none>");
    EXPECT_EQ(Setting("MinTrackLength", kSection), "<none>");

    // Changed values, Defaults, then OK: the defaults are written; Samples with a point in any
    // locale. Yes redetects with them.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    messages.answers = {common::vbYes};
    const auto defaults = WhileDialogOpen(host.OwnerWindow(), [](tracks::frmDetectOptions& d) {
        d.sliNoise->setValue(40);
        d.sliCompare->setValue(75);
        d.txtMinTrack->setText("20");
        d.cmdDefault_Click();
        EXPECT_EQ(d.sliNoise->value(), 25);
        EXPECT_EQ(d.sliCompare->value(), 50);
        EXPECT_EQ(d.txtMinTrack->text(), "35");
        d.sliCompare->setValue(55);
        d.txtMinTrack->setText("12.5");
        d.cmdOK_Click();
    });
    page->cmdTrackOptions_Click();
    QLocale::setDefault(before);
    EXPECT_EQ(Setting("Hiss", kSection), "25");
    EXPECT_EQ(Setting("Samples", kSection), "0.55");
    EXPECT_EQ(Setting("MinTrackLength", kSection), "12.5");
    EXPECT_EQ(Boxes("Quorvane Media Platterwise"), 1);
    EXPECT_EQ(MarkSpans().size(), 2u);
    EXPECT_TRUE(page->chkAutoSplit->isChecked());

    // Yes with detection off detects anyway, then the box goes back off.
    page->SetAutoSplit(false);
    page->UnloadTrackMarks();
    messages.answers = {common::vbYes};
    const auto detectionOff = WhileDialogOpen(host.OwnerWindow(), [](tracks::frmDetectOptions& d) { d.cmdOK_Click(); });
    page->cmdTrackOptions_Click();
    EXPECT_EQ(MarkSpans().size(), 2u);
    EXPECT_FALSE(page->chkAutoSplit->isChecked());
}

// Options that settings.xml refuses are said, and the dialog comes back with the choices made:
// detection reads them back from the file, so nothing is redetected with the old ones. OK once
// there is room saves them and asks; the close box leaves the file and the marks as they were.
TEST_F(WaveformPageTest, OptionsTheFileRefusesAreSaidAndTheDialogComesBack) {
    struct Case { const char* what; bool okAgain; const char* minTrack; QStringList titles; };
    const Case cases[] = {
        {"the close box", false, "<none>", {"Auto Track Detection Options"}},
        {"OK once there is room", true, "20",
         {"Auto Track Detection Options", "Quorvane Media Platterwise"}},
    };
    EnterTwoSongs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.shown.clear();
        messages.answers = {common::vbOK, common::vbNo};
        std::optional<testsupport::FileSizeLimit> fullDisk(std::in_place, 64);
        const auto firstOpen = WhileDialogOpen(host.OwnerWindow(), [](tracks::frmDetectOptions& d) {
            d.sliNoise->setValue(40);
            d.txtMinTrack->setText("20");
            d.cmdOK_Click();
        });
        int shownAgain = 0;
        std::optional<testsupport::QueuedCall> openAgain;
        messages.onShow = [&](const common::MessageRequest& box) {
            if (box.title != "Auto Track Detection Options") return;
            openAgain.emplace(WhileDialogOpen(host.OwnerWindow(), [&](tracks::frmDetectOptions& d) {
                fullDisk.reset();
                ++shownAgain;
                EXPECT_EQ(d.sliNoise->value(), 40);
                EXPECT_EQ(d.txtMinTrack->text(), "20");
                if (c.okAgain) d.cmdOK_Click();
            }));
        };
        page->cmdTrackOptions_Click();
        fullDisk.reset();
        messages.onShow = nullptr;
        EXPECT_EQ(shownAgain, 1);
        EXPECT_EQ(messages.Titles(), c.titles);
        EXPECT_TRUE(messages.shown.value(0).prompt.startsWith("The track detection options could not be saved.\r\n"));
        EXPECT_TRUE(messages.shown.value(0).prompt.endsWith(
            "\r\nYour choices are still in the dialog. Please correct the problem, then press OK again."));
        EXPECT_EQ(Setting("MinTrackLength", kSection), c.minTrack);
        EXPECT_EQ(MarkSpans().size(), 2u);
    }
}

// ------------------------------------------------------------------ playing

class PlayTest : public WaveformPageTest {
protected:
    void SetUp() override {
        WaveformPageTest::SetUp();
        page->SetAutoSplit(false);
        EnterTwoSongs();
        page->UnloadTrackMarks();
        page->AddTrack(500, 1000);    // 10 s to 20 s
        page->AddTrack(2000, 3000);   // 40 s to 60 s
        page->AddTrack(4000, 7490);   // 80 s to 149.8 → 150 s
        host.player.length = 200;
        host.player.log.clear();
    }
    void Tick(double position) {
        host.player.position = position;
        page->timWaveform_Timer();
    }
    QString PlayFile() const { return "PlayFile(" + host.session.Recording.RecordingFile + ")"; }
};

TEST_F(PlayTest, PlayingASelectedMarkStopsAtItsEnd) {
    page->imgTab_Click(1);
    host.player.log.clear();
    page->cmdWavePlay_Click();
    EXPECT_EQ(host.player.log, (QStringList{PlayFile(), "SeekTo(40)"}));
    EXPECT_TRUE(page->timWaveform->isActive());
    EXPECT_EQ(page->timWaveform->interval(), 400);
    EXPECT_EQ(page->WaveSlide->minimum(), 40);
    EXPECT_EQ(page->WaveSlide->maximum(), 60);
    EXPECT_EQ(page->WaveSlide->value(), 40);
    EXPECT_EQ(page->lblWaveTime->text(), "0:00");
    EXPECT_FALSE(page->linPOS->isHidden());
    EXPECT_EQ(page->linPOS->x(), ToPixels(2000));

    Tick(52.3);
    EXPECT_TRUE(page->timWaveform->isActive());
    EXPECT_EQ(page->WaveSlide->value(), 52);
    EXPECT_EQ(page->lblWaveTime->text(), "0:12");
    EXPECT_EQ(page->linPOS->x(), ToPixels(52.3 * 50));
    Tick(60);
    EXPECT_FALSE(page->timWaveform->isActive());
    EXPECT_FALSE(host.player.playing);
    EXPECT_TRUE(page->linPOS->isHidden());
    EXPECT_EQ(page->lblWaveTime->text(), "0:20");

    // Play twice restarts from the range start; it never pauses.
    page->cmdWavePlay_Click();
    Tick(45);
    host.player.log.clear();
    page->cmdWavePlay_Click();
    EXPECT_EQ(host.player.log, (QStringList{PlayFile(), "SeekTo(40)"}));
}

TEST_F(PlayTest, ARangeThatRoundsUpEndsWhenNothingIsLeftToPlay) {
    // The third mark ends at 149.8 s, shown as 150; the player ends at 149.8.
    page->imgTab_Click(2);
    EXPECT_EQ(Sel().SelEnd, 150);
    page->cmdWavePlay_Click();
    Tick(149.5);
    EXPECT_TRUE(page->timWaveform->isActive());
    host.player.length = 0;  // the end was reached
    Tick(149.8);
    EXPECT_FALSE(page->timWaveform->isActive());
    EXPECT_TRUE(page->linPOS->isHidden());
}

TEST_F(PlayTest, APlayerThatCannotPlayStartsNoTimer) {
    host.player.failPlay = true;
    page->imgTab_Click(0);
    page->cmdWavePlay_Click();
    EXPECT_FALSE(page->timWaveform->isActive());
    EXPECT_TRUE(page->linPOS->isHidden());
    page->picWave_MouseUp(2, 0, 5000, 100);
    EXPECT_FALSE(page->timWaveform->isActive());
}

TEST_F(PlayTest, RightClickOnTheBackgroundPlaysTheWholeRecordingFromThere) {
    page->imgTab_Click(1);
    host.player.log.clear();
    page->picWave_MouseUp(2, 0, 5000, 100);
    EXPECT_EQ(host.player.log, (QStringList{"StopPlayback", "StopPlayback", PlayFile(), "SeekTo(100)"}));
    EXPECT_EQ(Sel().SelTrack, -1);
    EXPECT_EQ(Sel().SelStart, 0);
    EXPECT_EQ(Sel().SelEnd, 200);
    EXPECT_EQ(page->WaveSlide->minimum(), 0);
    EXPECT_EQ(page->WaveSlide->maximum(), 200);
    EXPECT_EQ(page->WaveSlide->value(), 100);
    EXPECT_EQ(page->lblWaveTrackName->text(), "(entire recording)");
    EXPECT_EQ(page->lblWaveTrackStart->text(), "0:00/3:20");
    EXPECT_EQ(page->lblWaveTrackLength->text(), "3:20");
    EXPECT_TRUE(page->timWaveform->isActive());
    // No tab shows as selected, also once a scroll has laid the tabs out again.
    for (bool scrolled : {false, true}) {
        if (scrolled) page->hsWave_Scroll();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(page->imgTab[size_t(i)]->pixmap().toImage(), page->imgReg->pixmap().toImage())
                << i << (scrolled ? " after a scroll" : "");
    }
    EXPECT_EQ(page->hsWave->value(), 0);  // 5000 lies inside the view
    // Scrolled to the end, a start left of the view brings the line near its left edge.
    page->hsWave->setValue(1765);
    page->picWave_MouseUp(2, 0, 500, 100);
    EXPECT_EQ(Sel().SelStart, 0);
    EXPECT_EQ(page->WaveSlide->value(), 10);
    EXPECT_EQ(page->hsWave->value(), 500);

    // A left click stops it, hides the line and selects the whole recording.
    page->picWave_MouseUp(1, 0, 300, 100);
    EXPECT_FALSE(page->timWaveform->isActive());
    EXPECT_FALSE(host.player.playing);
    EXPECT_TRUE(page->linPOS->isHidden());
    EXPECT_EQ(page->WaveSlide->value(), 0);
    EXPECT_EQ(page->lblWaveTime->text(), "0:00");
}

TEST_F(PlayTest, RightReleaseOnAMarkPlaysFromTheClickedPoint) {
    page->imgTrack_MouseUp(2, 2, 0, 500, 200);  // 4000 + 500 units = 90 s
    EXPECT_EQ(Sel().SelTrack, 2);
    EXPECT_EQ(host.player.log.mid(host.player.log.size() - 2), (QStringList{PlayFile(), "SeekTo(90)"}));
    EXPECT_EQ(page->WaveSlide->value(), 90);
    EXPECT_EQ(page->lblWaveTrackName->text(), "Track 3");
}

TEST_F(PlayTest, TheSliderStopsTheLineAndRestartsWhereReleased) {
    page->picWave_MouseUp(2, 0, 100, 100);
    EXPECT_TRUE(page->timWaveform->isActive());
    page->WaveSlide_MouseDown();
    EXPECT_FALSE(page->timWaveform->isActive());
    page->WaveSlide->setValue(33);
    host.player.log.clear();
    page->WaveSlide_MouseUp();
    EXPECT_EQ(host.player.log, (QStringList{"StopPlayback", PlayFile(), "SeekTo(33)"}));
    EXPECT_TRUE(page->timWaveform->isActive());
}

TEST_F(PlayTest, TheViewFollowsTheLine) {
    page->picWave_MouseUp(2, 0, 0, 100);  // from the start
    EXPECT_EQ(page->hsWave->value(), 0);
    const int small = page->hsWave->singleStep();
    ASSERT_EQ(small, 35);
    // Near the start (line within 1000 units) the view stays.
    Tick(15);
    EXPECT_EQ(page->hsWave->value(), 0);
    // The line reaches the view's right (8535 + 250 − 200 = 8585): one small step right.
    Tick(171);  // 8550
    EXPECT_EQ(page->hsWave->value(), 0);
    Tick(172);  // 8600
    EXPECT_EQ(page->hsWave->value(), small);
    // That step counts as a user scroll, like one the user makes: the view now stays until the
    // line comes within 300 units of its right edge.
    EXPECT_TRUE(page->UserScrolled);
    page->hsWave->setValue(1000);  // view 950 … 9285
    Tick(174);  // 8700: 585 away
    EXPECT_EQ(page->hsWave->value(), 1000);
    Tick(180);  // 9000: 285 away
    EXPECT_EQ(page->hsWave->value(), 1000 + small);
    EXPECT_FALSE(page->UserScrolled);
    // A key held on the bar keeps the view still.
    page->ScrollKeyHeld = true;
    Tick(198);
    EXPECT_EQ(page->hsWave->value(), 1000 + small);
}

}  // namespace
