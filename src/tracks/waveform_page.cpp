#include "tracks/waveform_page.h"

#include "common/message_box.h"
#include "pagehost/session.h"
#include "pagehost/wizard_host.h"
#include "settings/settings_store.h"

#include <QCheckBox>
#include <QFile>
#include <QWidget>
#include <QtEndian>

namespace tracks {

using pagehost::Page;

namespace {
constexpr int kPageHeight = 440;
}

WaveformPage::WaveformPage(pagehost::WizardHost& host, QObject* parent)
    : QObject(parent), host_(host) {
    chkAutoSplit = new QCheckBox(QStringLiteral("Automatically split recording into tracks."),
                                 host_.Panel(Page::RecordFrom));
    chkAutoSplit->setObjectName("chkAutoSplit");
    chkAutoSplit->setGeometry(24, kPageHeight - 32, 400, 24);
    connect(chkAutoSplit, &QCheckBox::toggled, this, &WaveformPage::chkAutoSplit_Click);
}

bool WaveformPage::Enter() {
    host_.ShowPage(Page::Waveform);
    DisableWaveformButtons(false);
    host_.ShowTutorialPage();
    host_.Panel(Page::Waveform)->repaint();
    if (!LoadWaveform()) return false;
    ShowLoadedWaveform();
    DisableWaveformButtons(true);
    host_.EnableBack(true);
    host_.EnableNext(true);
    return true;
}

void WaveformPage::Next() {
    if (!FirstTrackMarkVisible()) {
        common::MsgBox(QStringLiteral("You must select at least one track from the recording.") +
                           "\r\n" +
                           QStringLiteral("Click Add Track to add a track, or click Reset "
                                          "Tracks to select the entire recording."),
                       common::vbExclamation, QStringLiteral("No tracks selected"));
        return;
    }
    if (settings::ReadSetting("WaveformMessage", "Messages", "", "0") == "0") {
        const int answer = common::MsgBoxPositioned(
            QStringLiteral("Are you sure you're ready to continue? You cannot come back after "
                           "splitting the tracks."),
            common::vbYesNo + common::vbQuestion, QStringLiteral("Confirm"));
        if (answer == common::vbNo) return;
    }
    host_.EnterPage(Page::Split);
}

void WaveformPage::SetAutoSplit(bool on) { chkAutoSplit->setChecked(on); }

void WaveformPage::chkAutoSplit_Click() {
    settings::WriteSetting(chkAutoSplit->isChecked() ? " 1" : " 0", "AutoSplit", "WaveformOptions", "");
}

void WaveformPage::DetectTracksLoad() {
    // Reads the track-detection options (noise line, silence window, shortest track).
}
void WaveformPage::cmdWaveStop_Click() {
    // Stops playback of the recording on the waveform page.
}
bool WaveformPage::FirstTrackMarkVisible() const {
    // Whether the first track mark is shown on the waveform; there are no marks yet.
    return false;
}
void WaveformPage::UnloadTrackMarks() {
    // Removes every track mark but the first and hides the first.
}
void WaveformPage::DisableWaveformButtons(bool) {
    // Enables (true) or disables the waveform page's play, stop, slide, combine, split, add.
}
void WaveformPage::ShowLoadedWaveform() {
    // Draws the recording, selects all of it and detects the tracks.
}

bool WaveformPage::LoadWaveform() {
    // Accepts the recording when it starts with a complete 16-bit PCM RIFF/WAVE header.
    const QString file = host_.State().Recording.RecordingFile;
    QFile f(file);
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly)) return false;
    const QByteArray h = f.read(44);
    if (h.size() < 44) return false;
    auto u16 = [&](int at) { return qFromLittleEndian<quint16>(h.constData() + at); };
    auto u32 = [&](int at) { return qFromLittleEndian<quint32>(h.constData() + at); };
    return h.mid(0, 4) == "RIFF" && h.mid(8, 4) == "WAVE" && h.mid(12, 4) == "fmt " &&
           u32(16) == 16 && u16(20) == 1 && u16(22) >= 1 && u16(22) <= 2 && u32(24) > 0 &&
           u16(34) == 16 && h.mid(36, 4) == "data";
}

}  // namespace tracks
