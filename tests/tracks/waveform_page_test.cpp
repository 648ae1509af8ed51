#include "pagehost/session.h"
#include "support/fake_wizard_host.h"
#include "support/test_files.h"
#include "support/test_paths.h"
#include "support/wav_fixtures.h"
#include "tracks/waveform_page.h"

#include <gtest/gtest.h>

namespace {

using pagehost::Page;
using testsupport::WavHeader;
using testsupport::WriteFile;

TEST(LoadWaveform, AcceptsOnlyACompletePcmHeader) {
    testsupport::TempHome home;
    testsupport::FakeWizardHost host;
    tracks::WaveformPage page(host);
    struct Case { const char* name; QByteArray data; bool ok; };
    const Case cases[] = {
        {"pcm header", WavHeader(0), true},
        {"short file", WavHeader(0).left(40), false},
        {"not pcm", WavHeader(0, 3, 32), false},
        {"not riff", QByteArray(44, 'x'), false},
    };
    auto& s = host.State();
    s.Recording.RecordingFile = home.File("recording.wav");
    EXPECT_FALSE(page.LoadWaveform());  // missing
    for (const auto& c : cases) {
        WriteFile(s.Recording.RecordingFile, c.data);
        EXPECT_EQ(page.LoadWaveform(), c.ok) << c.name;
    }
}

}  // namespace
