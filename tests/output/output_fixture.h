/*
 * Builds one fake main window holding each output page, all tied to a single fake wizard host,
 * inside a private temporary home whose data/settings.xml becomes the settings file. The
 * constructor creates the data, rec and dest folders, points the session's recording folder at
 * rec, routes the host's page entries and Audio CD call to the page objects, and then runs the
 * loaders that fill the boxes from the settings file. Split then writes track WAVs and
 * recording.xml and fills the session's track fields. After that, Xml reads a track's value back
 * and ToMP3Page moves the output page on to the MP3 page.
 */
#pragma once
// The output pages on the fake main window: a private home with its settings file, a recording
// folder with track WAVs and recording.xml as the split leaves them, and the scripted message,
// shell and launcher services.
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QWidget>
#include <stdexcept>
#include <QString>
#include <QStringList>
#include <memory>

#include "output/compress_page.h"
#include "output/finish_page.h"
#include "output/mp3_page.h"
#include "output/output_page.h"
#include "output/wave_copy_page.h"
#include "output/wma_page.h"
#include "pagehost/session.h"
#include "settings/settings_store.h"
#include "support/fake_messages.h"
#include "support/fake_shell.h"
#include "support/fake_wizard_host.h"
#include "support/test_paths.h"
#include "support/wav_fixtures.h"

namespace output {

// Members are built in declaration order, so the pages already exist before the constructor body
// sets the settings store. Only the three load calls at the end of the body read or write stored
// choices.
struct OutputPages {
    testsupport::TempHome home;
    testsupport::FakeMessages messages;
    testsupport::FakeShell shell;
    testsupport::FakeWizardHost host;
    FinishPage finish{host};
    OutputPage outputPage{host};
    MP3Page mp3{host};
    WMAPage wma{host};
    // One page class serves both compress pages, which are told apart only by the page id each is
    // given.
    CompressPage mp3Compress{host, pagehost::Page::MP3Compress};
    CompressPage wmaCompress{host, pagehost::Page::WMACompress};
    WaveCopyPage waveCopy{host};
    // Both folders end in "/", so a file name can be appended directly, as in recordDir + "Track
    // 1.wav".
    QString recordDir;
    QString destDir;

    OutputPages() {
        // The flavour and the settings file must be set before any loader below runs, or the
        // first-start defaults would land in another file.
        settings::SetFlavour(settings::Flavour::Main);
        settings::SetSettingsFilePath(home.File("data/settings.xml"));
        QDir(home.Path()).mkpath("data");
        QDir(home.Path()).mkpath("rec");
        QDir(home.Path()).mkpath("dest");
        recordDir = QDir(home.File("rec")).absolutePath() + "/";
        destDir = QDir(home.File("dest")).absolutePath() + "/";
        // Pages that look for the recording read the folder from the session, not from this
        // member.
        host.session.Recording.RecordDirectory = recordDir;
        // The page machine enters a page through its object.
        host.enterPage = [this](pagehost::Page page) -> bool {
            using pagehost::Page;
            switch (page) {
            case Page::MP3: return mp3.Enter();
            case Page::WMA: return wma.Enter();
            case Page::MP3Compress: return mp3Compress.Enter();
            case Page::WMACompress: return wmaCompress.Enter();
            case Page::Finish: return finish.Enter();
            // Pages without an entry method are just made visible, and the entry counts as
            // accepted.
            default: host.Panel(page)->show(); return true;
            }
        };
        host.makeAudioCD = [this] { finish.MakeAudioCD(); };
        // These loads fill the bit rate, save-in and genre boxes and write any missing first-start
        // choices to settings.xml, which FirstStartFillings checks.
        wma.WMABitratesLoad();
        outputPage.MakeAutocomplete();
        mp3.MP3OptionsLoad();
    }

    // Track WAVs of `seconds` and recording.xml as the split writes them.
    void Split(int tracks, double seconds = 0.5) {
        const QString xml = recordDir + "recording.xml";
        // The track count sits in the file's top section, with an empty section name. Each track's
        // values go in a section "Track<n>".
        settings::WriteSetting(QString::number(tracks), "Tracks", "", xml);
        for (int n = 1; n <= tracks; ++n) {
            const QString wav = recordDir + "Track " + QString::number(n) + ".wav";
            // Each track gets a different tone, so the files differ. A WAV that can't be written
            // throws, and no test goes on with a missing track.
            if (!testsupport::WriteToneWav(wav, seconds, 8000, 220.0 * n)) throw std::runtime_error("wav");
            const QString section = "Track" + QString::number(n);
            settings::WriteSetting(wav, "Filename", section, xml);
            settings::WriteSetting("Track " + QString::number(n), "Name", section, xml);
        }
        host.session.Tracks.TrackCount = tracks;
        host.session.Tracks.RecordingXmlPath = xml;
        // The finish page builds its playlist file names from this title.
        host.session.Tracks.PlaylistTitle = "Recording 10:15  12/01/2026";
    }
    // The default "<absent>" keeps a missing key apart from one stored empty.
    QString Xml(const QString& key, int track, const QString& def = "<absent>") {
        return settings::ReadSetting(key, "Track" + QString::number(track),
                                     host.session.Tracks.RecordingXmlPath, def);
    }
    // Output page Next with MP3 chosen: the MP3 page loads.
    void ToMP3Page() {
        host.ShowOnly(pagehost::Page::Output);
        outputPage.optMP3->setChecked(true);
        outputPage.Next();
    }
};

}  // namespace output
