#pragma once
// discwright's window on a virtual writer of the test's own, with scripted boxes and file dialog,
// in a private home; burn lists and long WAV files (sparse: their length costs no disk) made here.
#include "cdwriter/file_dialog.h"
#include "cdwriter/frm_main.h"
#include "settings/settings_store.h"
#include "support/fake_messages.h"
#include "support/fake_recorder.h"
#include "support/test_paths.h"
#include "support/virtual_writer.h"

#include <QListWidget>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace cdtest {

class FakePicker : public cdwriter::FilePicker {
public:
    QString OpenFile(QWidget*, const QString& title, const QString& filter) override {
        titles << title;
        filters << filter;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QStringList answers, titles, filters;
};

struct BurnTrack {
    QString file;
    std::optional<QString> name;  // nullopt: no Name key
};

class DiscwrightTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A 16-bit stereo 44.1 kHz WAV of the given length: a real tone when short, else a sparse file.
    QString Wav(const QString& name, double seconds);
    // recording.xml in the main program's format; returns its path.
    QString BurnList(const QList<BurnTrack>& tracks, const QString& name = "recording.xml");
    // Builds the window on the writer and runs Form_Load with the argument text. The stored
    // TutorialActive is `tutorial` ("" leaves the key out); the pane stays off unless a test asks.
    void Open(const QString& argumentText);
    // Presses Next on the track page and waits until the write has ended (finish or error panel).
    bool WriteDisc(int timeoutMs = 60000);
    bool WaitForEnd(int timeoutMs = 60000);
    // Runs events until the window asked for the program's end.
    bool WaitForExit(int timeoutMs = 5000);
    QStringList Items(QListWidget* list) const;
    bool MarkerExists() const;

    testsupport::TempHome home;
    QTemporaryDir files;
    testsupport::VirtualWriter writer;
    testsupport::FakeMessages messages;
    FakePicker picker;
    // The window's player, once opened.
    testsupport::FakePlayer* player = nullptr;
    QString tutorial = QStringLiteral("0");
    std::unique_ptr<cdwriter::frmMain> w;

private:
    settings::Flavour savedFlavour_ = settings::Flavour::Main;
    QString savedTitle_;
};

}  // namespace cdtest
