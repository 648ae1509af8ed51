#pragma once
// What the MP3 and WMA pages share: the save-in box, the bit-rate list, the track list with each
// track's name and tags kept in recording.xml, the preview player, and the destination check
// before the encoding starts.
#include "pagehost/page.h"
#include "pagehost/wizard_page.h"

#include <QObject>
#include <QTimer>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QWidget;

namespace pagehost { class WizardHost; }

namespace output {

class TagPage : public QObject, public pagehost::WizardPage {
    Q_OBJECT
public:
    enum class Kind { MP3, WMA };
    TagPage(pagehost::WizardHost& host, Kind kind, QObject* parent);

    // The list click: saves the shown track, then shows the selected one. When the track list
    // file refuses the save, says so, keeps the list on that track with what was typed in its
    // boxes, shows nothing else and gives false.
    bool TrackListClick();
    void PlayClick();
    void StopClick();
    void SliderMouseDown();
    void SliderMouseUp();
    // The 250 ms preview tick.
    void PreviewTimerTick();
    // The save-in box's text as typed (or set by code) is stored as SaveIn; a text the file does
    // not take is kept in the session for KeepSaveIn.
    void SaveInChange();
    // The folder picker for the save-in box.
    void BrowseClick();

    QComboBox* cboSave = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QComboBox* cboBitrate = nullptr;
    QListWidget* lstTracks = nullptr;
    QLineEdit* txtName = nullptr;
    QLineEdit* txtArtist = nullptr;
    // MP3 page.
    QLineEdit* txtAlbum = nullptr;
    QComboBox* cboYear = nullptr;
    QComboBox* cboGenre = nullptr;
    QLineEdit* txtComments = nullptr;
    // WMA page.
    QLineEdit* txtCopyright = nullptr;
    QLineEdit* txtDescription = nullptr;
    QPushButton* cmdPlay = nullptr;
    QPushButton* cmdStop = nullptr;
    QSlider* slider = nullptr;
    // The tag fields' area (the MP3 page covers it when tags are off).
    QWidget* tagArea = nullptr;
    QTimer timMP3WMA;

protected:
    // Steps 2 to 4 of loading: the page shown, its list filled from recording.xml, track 1 shown.
    void LoadTrackList(pagehost::Page page);
    // The shown track saved, the bit rate stored, the destination checked and, when all of them
    // pass, DestFolder set and the page hidden; true then.
    bool CheckDestination(pagehost::Page page);
    // Stores the bit-rate list's text, which the encoder reads back; false when the file refused
    // it, which Next then tries again before the encoding starts.
    bool StoreBitrate();
    // A save-in text that settings.xml did not take is written again; when that fails too, the
    // user is told once that the choice is not kept for the next start.
    void KeepSaveIn();

    pagehost::WizardHost& host_;
    Kind kind_;

private:
    bool SaveShownTrack();
    void ShowSelectedTrack();
    QString TagFile() const;

    // The list's last choice is not in settings.xml.
    bool bitrateUnsaved_ = false;
};

}  // namespace output
