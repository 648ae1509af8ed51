/*
 * Builds and runs the page that MP3 and WMA output share, laying out its widgets on the host panel
 * its kind picks and wiring each signal to a handler. Track names and tags live in the recording
 * XML file and are read and written through TrackList. A row change goes through TrackListClick,
 * which saves the track the boxes show before it shows the new one; the session's OutputTrackIndex
 * (1-based, 0 or less for none) says which track that is, and TagListUpdating marks row changes
 * the code makes itself. A refused SaveIn or bit rate is remembered and retried when Next runs
 * CheckDestination. A 250 ms timer moves the preview slider with the shared player.
 */
#include "output/tag_page.h"

#include "settings/tracklist/track_list.h"

#include "common/message_box.h"
#include "common/not_saved.h"
#include "common/shell.h"
#include "core/files.h"
#include "core/numbers.h"
#include "output/destination.h"
#include "output/encoder.h"
#include "output/page_controls.h"
#include "pagehost/session.h"
#include "pagehost/wizard_host.h"
#include "platform/audio/audio.h"
#include "settings/settings_store.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>

#include <functional>
#include <vector>

namespace output {

using pagehost::Page;
using settings::ReadSetting;

namespace {
// Marks a tag as absent: the read in ShowSelectedTrack treats a value equal to it as missing and
// takes track 1's value instead.
const QString kNA = QStringLiteral("*NA*");
// The year's absent marker, treated the same way as kNA.
const QString kNoYear = QStringLiteral("0000");

// A line edit 24 pixels high, placed at x, y with width w under the given object name.
QLineEdit* AddEdit(QWidget* parent, const char* name, int x, int y, int w) {
    return Place(new QLineEdit(parent), name, x, y, w, 24);
}
}  // namespace

TagPage::TagPage(pagehost::WizardHost& host, Kind kind, QObject* parent)
    : QObject(parent), host_(host), kind_(kind) {
    const bool mp3 = kind == Kind::MP3;
    QWidget* panel = host_.Panel(mp3 ? Page::MP3 : Page::WMA);

    AddText(panel, QStringLiteral("Save In:"), 24, 80, 80, 24);
    cboSave = Place(new QComboBox(panel), mp3 ? "cboMP3Save" : "cboWMASave", 104, 80, 300, 24);
    MakeFolderBox(cboSave);
    // Only typing (and code that sets the text) stores the box; picking a list entry does not.
    connect(cboSave->lineEdit(), &QLineEdit::textEdited, this, [this] { SaveInChange(); });
    cmdBrowse = Place(new QPushButton(QStringLiteral("Browse"), panel),
                      mp3 ? "cmdBrowseMP3Location" : "cmdBrowseWMA", 410, 80, 80, 24);
    connect(cmdBrowse, &QPushButton::clicked, this, [this] { BrowseClick(); });

    AddText(panel, QStringLiteral("Bitrate:"), 24, 110, 80, 24);
    cboBitrate = Place(new QComboBox(panel), mp3 ? "cboMP3Bitrate" : "cboWMABitrate", 104, 110,
                       mp3 ? 80 : 220, 24);

    AddText(panel, QStringLiteral("Tracks:"), 24, 140, 200, 20);
    lstTracks = Place(new QListWidget(panel), mp3 ? "lstMP3Tracks" : "lstWMATracks", 24, 160, 200, 220);
    // The result is dropped here: on a refused save, SaveShownTrack itself moves the row back.
    connect(lstTracks, &QListWidget::currentRowChanged, this, [this] { TrackListClick(); });
    connect(lstTracks, &QListWidget::itemDoubleClicked, this, [this] { PlayClick(); });

    tagArea = Place(new QWidget(panel), nullptr, 232, 140, 400, 210);
    if (mp3) {
        AddText(tagArea, QStringLiteral("Track Name"), 0, 0, 120, 24);
        txtName = AddEdit(tagArea, "txtMP3TrackName", 120, 0, 270);
        AddText(tagArea, QStringLiteral("Artist"), 0, 30, 120, 24);
        txtArtist = AddEdit(tagArea, "txtMP3Artist", 120, 30, 270);
        AddText(tagArea, QStringLiteral("Album"), 0, 60, 120, 24);
        txtAlbum = AddEdit(tagArea, "txtMP3Album", 120, 60, 270);
        AddText(tagArea, QStringLiteral("Year"), 0, 90, 120, 24);
        cboYear = Place(new QComboBox(tagArea), "cboMP3Year", 120, 90, 90, 24);
        // Editable so any year can be typed. NoInsert keeps a typed year out of the list.
        cboYear->setEditable(true);
        cboYear->setInsertPolicy(QComboBox::NoInsert);
        AddText(tagArea, QStringLiteral("Genre"), 0, 120, 120, 24);
        cboGenre = Place(new QComboBox(tagArea), "cboMP3Genre", 120, 120, 200, 24);
        AddText(tagArea, QStringLiteral("Comments"), 0, 150, 120, 24);
        txtComments = AddEdit(tagArea, "txtMP3Comments", 120, 150, 270);
    } else {
        AddText(tagArea, QStringLiteral("Track Name"), 0, 0, 120, 24);
        txtName = AddEdit(tagArea, "txtWMATitle", 120, 0, 270);
        AddText(tagArea, QStringLiteral("Artist / Author"), 0, 30, 120, 24);
        txtArtist = AddEdit(tagArea, "txtWMAArtist", 120, 30, 270);
        AddText(tagArea, QStringLiteral("Copyright"), 0, 60, 120, 24);
        txtCopyright = AddEdit(tagArea, "txtWMACopyright", 120, 60, 270);
        AddText(tagArea, QStringLiteral("Description"), 0, 90, 120, 24);
        txtDescription = AddEdit(tagArea, "txtWMADescription", 120, 90, 270);
    }
    cmdPlay = Place(new QPushButton(QStringLiteral("Play"), panel), mp3 ? "cmdMP3Play" : "cmdWMAPlay",
                    232, 356, 60, 24);
    cmdStop = Place(new QPushButton(QStringLiteral("Stop"), panel), mp3 ? "cmdMP3Stop" : "cmdWMAStop",
                    296, 356, 60, 24);
    slider = Place(new QSlider(Qt::Horizontal, panel), mp3 ? "MP3Slide" : "WMASlide", 362, 356, 260, 24);
    connect(cmdPlay, &QPushButton::clicked, this, [this] { PlayClick(); });
    connect(cmdStop, &QPushButton::clicked, this, [this] { StopClick(); });
    // While the thumb is held, SliderDragging stops the tick from moving it. The release then
    // seeks to where it was let go.
    connect(slider, &QSlider::sliderPressed, this, [this] { SliderMouseDown(); });
    connect(slider, &QSlider::sliderReleased, this, [this] { SliderMouseUp(); });
    AddText(panel, QStringLiteral("Advanced track infomation, such as year, album or artist, are optional."),
            24, 386, 600, 20);

    timMP3WMA.setObjectName("timMP3WMA");
    // A quarter second between slider updates.
    timMP3WMA.setInterval(250);
    connect(&timMP3WMA, &QTimer::timeout, this, [this] { PreviewTimerTick(); });
    // The first tick finds nothing playing and puts the preview controls to rest.
    timMP3WMA.start();
}

// Read from the session on each call, so a new recording's file is used without the page being
// rebuilt.
QString TagPage::TagFile() const { return host_.State().Tracks.RecordingXmlPath; }

void TagPage::SaveInChange() {
    // Written on every keystroke: a refusal is only remembered here and said when the page is left.
    const QString text = cboSave->currentText();
    std::optional<QString>& unsaved = host_.State().Output.UnsavedSaveIn;
    // On success a remembered refusal is cleared. Otherwise the text replaces it, so only the
    // latest refused text is retried.
    if (common::SaveSetting(text, "SaveIn", "", "")) unsaved.reset();
    else unsaved = text;
}

// The remembered text is cleared before the retry, so a second failure is reported this one time
// and not again on the next Next.
void TagPage::KeepSaveIn() {
    std::optional<QString>& unsaved = host_.State().Output.UnsavedSaveIn;
    if (!unsaved) return;
    const QString text = *unsaved;
    unsaved.reset();
    if (common::SaveSetting(text, "SaveIn", "", "")) return;
    common::ShowNotSaved(QStringLiteral("The Save In folder could not be kept for the next start."),
                         settings::SettingsFilePath(), QStringLiteral("Save In"));
}

// MP3 stores the text as Bitrate in the MP3 section, WMA stores it as Profile in the WMA section.
// The flag keeps the outcome, so CheckDestination stores again only after a refusal.
bool TagPage::StoreBitrate() {
    const bool stored = kind_ == Kind::MP3
                            ? common::SaveSetting(cboBitrate->currentText(), "Bitrate", kMP3Section, "")
                            : common::SaveSetting(cboBitrate->currentText(), "Profile", kWMASection, "");
    bitrateUnsaved_ = !stored;
    return stored;
}

void TagPage::BrowseClick() {
    const QString folder =
        common::BrowseForFolder(host_.OwnerWindow(), QStringLiteral("Select location for finished media"));
    if (folder.isEmpty()) return;
    // setEditText does not emit textEdited, so the store that typing would trigger is called by
    // hand.
    cboSave->setEditText(folder);
    SaveInChange();
}

void TagPage::LoadTrackList(Page page) {
    host_.HidePage(Page::Output);
    host_.ShowPage(page);
    const pagehost::TrackState& tracks = host_.State().Tracks;
    {
        // Without the blocker, clearing and filling would fire TrackListClick halfway through and
        // save the boxes into a track.
        const QSignalBlocker block(lstTracks);
        lstTracks->clear();
        const tracklist::TrackList list(tracks.RecordingXmlPath);
        // A track without a name shows as "Track-n" in this list.
        for (int n = 1; n <= tracks.TrackCount; ++n) lstTracks->addItem(list.Name(n, "Track-" + QString::number(n)));
    }
    if (lstTracks->count() > 0) {
        // When row 0 is already current, setCurrentRow(0) emits no change, so the click is run
        // directly. Either way the shown track is saved first.
        if (lstTracks->currentRow() == 0) TrackListClick();
        else lstTracks->setCurrentRow(0);
    }
}

bool TagPage::TrackListClick() {
    pagehost::OutputState& out = host_.State().Output;
    // A row change the code makes itself is ignored and counts as success.
    if (out.TagListUpdating) return true;
    if (!SaveShownTrack()) return false;
    ShowSelectedTrack();
    return true;
}

bool TagPage::SaveShownTrack() {
    pagehost::OutputState& out = host_.State().Output;
    // The preview stops first, so no file plays while its tags are being written.
    StopClick();
    const int index = out.OutputTrackIndex;
    // No track has been shown yet, so there is nothing to save.
    if (index <= 0) return true;
    // Empty is judged on what the store keeps: a name of blanks reads back as "" and is no name.
    QString name = txtName->text();
    // For example, a blank name on track 3 is saved as "Track 3", unlike the "Track-3" label the
    // list gets when it is filled.
    if (settings::StoredValue(name).isEmpty()) name = "Track " + QString::number(index);
    // Each key from its box, in the page's order; the boxes change only once the file holds them all.
    using tracklist::TrackList;
    // key names the TrackList key, value is the text to store, and show writes the stored form
    // back into its box. Genre has no show, because its box is a choice from a list and stays as
    // chosen.
    struct Field { const QString& key; QString value; std::function<void(const QString&)> show; };
    const auto edit = [](QLineEdit* box) { return [box](const QString& v) { box->setText(v); }; };
    std::vector<Field> fields{{TrackList::kName, name, edit(txtName)},
                              {TrackList::kArtist, txtArtist->text(), edit(txtArtist)}};
    if (kind_ == Kind::MP3) {
        fields.push_back({TrackList::kAlbum, txtAlbum->text(), edit(txtAlbum)});
        fields.push_back({TrackList::kYear, cboYear->currentText(),
                          [this](const QString& v) { cboYear->setEditText(v); }});
        fields.push_back({TrackList::kGenre, cboGenre->currentText(), nullptr});
        fields.push_back({TrackList::kComments, txtComments->text(), edit(txtComments)});
    } else {
        fields.push_back({TrackList::kCopyright, txtCopyright->text(), edit(txtCopyright)});
        fields.push_back({TrackList::kDescription, txtDescription->text(), edit(txtDescription)});
    }
    for (const Field& field : fields) {
        // Fields are saved in order and the first refusal stops the loop. Keys saved before it
        // stay written in the file.
        if (common::SaveSetting(field.value, field.key, TrackList::Section(index), TagFile())) continue;
        // What was typed stays in the boxes and the list stays on this track (a click that chose
        // another is taken back), so nothing shows as saved that the file lacks.
        if (lstTracks->currentRow() != index - 1) {
            // With the flag set, the TrackListClick that this row change fires returns at once
            // instead of saving again.
            out.TagListUpdating = true;
            lstTracks->setCurrentRow(index - 1);
            out.TagListUpdating = false;
        }
        common::ShowNotSaved(QStringLiteral("The name and tags of track %1 could not be saved.").arg(index),
                             TagFile(), QStringLiteral("Track Information"),
                             QStringLiteral("What you typed is still on the page. Please correct the "
                                            "problem, then try again."));
        // A mouse press selects the row it pressed once its handlers are done: the highlight
        // then goes back to the track the boxes show.
        QTimer::singleShot(0, lstTracks, [list = lstTracks] {
            // A zero-delay timer runs after the press has been handled. By then the row may be
            // gone, so -1 is skipped.
            if (list->currentRow() >= 0)
                list->selectionModel()->select(list->currentIndex(), QItemSelectionModel::ClearAndSelect);
        });
        return false;
    }
    // Each box then shows what the store gives back, so the list, the file and the tags agree.
    for (const Field& field : fields)
        if (field.show) field.show(settings::StoredValue(field.value));
    // The list entry takes the saved name; its own selection event is ignored meanwhile.
    out.TagListUpdating = true;
    // List rows start at 0 and tracks at 1.
    if (QListWidgetItem* item = lstTracks->item(index - 1)) item->setText(txtName->text());
    out.TagListUpdating = false;
    return true;
}

void TagPage::ShowSelectedTrack() {
    pagehost::OutputState& out = host_.State().Output;
    // With no row selected (-1), the index becomes 0, and a later save then does nothing.
    out.OutputTrackIndex = lstTracks->currentRow() + 1;
    const tracklist::TrackList list(TagFile());
    const int index = out.OutputTrackIndex;
    // A sentinel (absent, or typed as such) falls back to track 1's value.
    const auto read = [&](const QString& key, const QString& sentinel) {
        // For example, if track 4 has no album, Value gives "*NA*", and track 1's album is read
        // instead, with an empty default. Name and comments have an empty sentinel, so they never
        // fall back.
        const QString value = list.Value(index, key, sentinel);
        if (!sentinel.isEmpty() && value == sentinel)
            return list.Value(1, key, QString());
        return value;
    };
    if (kind_ == Kind::MP3) {
        txtName->setText(read(tracklist::TrackList::kName, ""));
        txtAlbum->setText(read(tracklist::TrackList::kAlbum, kNA));
        txtArtist->setText(read(tracklist::TrackList::kArtist, kNA));
        const QString genre = read(tracklist::TrackList::kGenre, kNA);
        // An exact match, else "Other", else the first entry: the list always ends selected.
        int pick = cboGenre->findText(genre, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (pick < 0) pick = cboGenre->findText(QStringLiteral("Other"), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (pick < 0) pick = 0;
        cboGenre->setCurrentIndex(pick);
        cboYear->setEditText(read(tracklist::TrackList::kYear, kNoYear));
        // If the year is still empty after the fallback, the year list's last entry is chosen.
        if (cboYear->currentText().isEmpty() && cboYear->count() > 0)
            cboYear->setCurrentIndex(cboYear->count() - 1);
        txtComments->setText(read(tracklist::TrackList::kComments, ""));
    } else {
        txtName->setText(read(tracklist::TrackList::kName, ""));
        txtCopyright->setText(read(tracklist::TrackList::kCopyright, kNA));
        txtDescription->setText(read(tracklist::TrackList::kDescription, kNA));
        txtArtist->setText(read(tracklist::TrackList::kArtist, kNA));
    }
}

void TagPage::PlayClick() {
    const int index = host_.State().Output.OutputTrackIndex;
    const QString path = tracklist::TrackList(TagFile()).FileName(index);
    audio::AudioPlay& player = host_.Player();
    // A missing file or a refused playback leaves no way to seek or stop.
    if (!core::FileExists(path) || !player.PlayFile(path)) {
        slider->setEnabled(false);
        cmdStop->setEnabled(false);
        return;
    }
    slider->setEnabled(true);
    // The slider's range is the player's length rounded by CInt, the same scale as the positions
    // the tick sets and the seek uses.
    slider->setMaximum(int(core::CInt(player.PlayLength())));
    cmdStop->setEnabled(true);
    // Restarted because the tick stops the timer whenever nothing is loaded.
    timMP3WMA.start();
}

// Only Stop is disabled here. The slider is left for the tick to reset once the length reads 0.
void TagPage::StopClick() {
    host_.Player().StopPlayback();
    cmdStop->setEnabled(false);
}

void TagPage::SliderMouseDown() { host_.State().Output.SliderDragging = true; }

void TagPage::SliderMouseUp() {
    host_.State().Output.SliderDragging = false;
    host_.Player().SeekTo(slider->value());
}

void TagPage::PreviewTimerTick() {
    const Page page = kind_ == Kind::MP3 ? Page::MP3 : Page::WMA;
    // Stops the timer when the page is hidden, but this tick still finishes.
    if (!host_.IsPageVisible(page)) timMP3WMA.stop();
    audio::AudioPlay& player = host_.Player();
    const double length = player.PlayLength();
    // A length of 0 means nothing is loaded, so the controls are reset and the timer ends until
    // the next Play.
    if (length == 0) {
        cmdStop->setEnabled(false);
        timMP3WMA.stop();
        slider->setValue(0);
        slider->setEnabled(false);
    } else if (!host_.State().Output.SliderDragging && !slider->isHidden()) {
        slider->setValue(int(core::CInt(player.PlayPosition())));
    }
}

// The steps run in order: stop, save the track, store the bit rate, check the folder. Any failure
// returns false and leaves the page shown.
bool TagPage::CheckDestination(Page page) {
    StopClick();
    // The encoding reads the tags and the bit rate back from their files: it starts only when
    // both hold what the page shows.
    if (!TrackListClick()) return false;
    if (bitrateUnsaved_ && !StoreBitrate()) {
        common::ShowNotSaved(QStringLiteral("The bit rate could not be saved."), settings::SettingsFilePath(),
                             QStringLiteral("Bitrate"),
                             QStringLiteral("The encoding reads it from this file. Please correct the "
                                            "problem, then press Next again."));
        return false;
    }
    const DestinationCheck check = output::CheckDestination(cboSave->currentText());
    if (!check.accepted) {
        QString title = check.title;
        int position = 7;
        // The check supplies the message and its title, and focus goes back to the folder box to
        // correct it.
        common::MsgBoxPositioned(check.prompt, common::vbExclamation, title, QString(), 0, position);
        cboSave->setFocus();
        return false;
    }
    // The refused SaveIn is retried only once the folder has been accepted.
    KeepSaveIn();
    host_.EnableNext(false);
    host_.HidePage(page);
    host_.State().Output.DestFolder = check.folder;
    return true;
}

}  // namespace output
