/*
 * Sets up the MP3 page on top of the shared tag page. The constructor adds the Advanced Options
 * link and a cover for the tag fields, and hooks bit-rate changes to StoreBitrate. MP3OptionsLoad
 * fills the bit-rate, genre and year boxes at start-up. The options link reopens frmMP3 and then
 * reads the bit rate and cover again. Next checks the destination and enters the compress page;
 * Back stops the preview and keeps the shown track's tags before leaving.
 */
#include "output/mp3_page.h"

#include "output/encoder.h"
#include "output/frm_mp3.h"
#include "output/genres.h"
#include "output/page_controls.h"
#include "pagehost/session.h"
#include "pagehost/wizard_host.h"
#include "settings/settings_store.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QPalette>

namespace output {

using pagehost::Page;
using settings::ReadSetting;

MP3Page::MP3Page(pagehost::WizardHost& host, QObject* parent) : TagPage(host, Kind::MP3, parent) {
    QWidget* panel = host_.Panel(Page::MP3);
    AddSubheading(panel, QStringLiteral("Configure encoding options"));
    lblShowMP3Options = Place(new QLabel(QStringLiteral("<a href=\"#\">Advanced Options</a>"), panel),
                              "lblShowMP3Options", 200, 110, 160, 24);
    connect(lblShowMP3Options, &QLabel::linkActivated, this, [this] { lblShowMP3Options_Click(); });
    connect(cboBitrate, &QComboBox::currentIndexChanged, this, [this] { cboMP3Bitrate_Click(); });

    // Takes the same rectangle as tagArea, and the filled background hides the fields beneath it.
    picID3 = Place(new QWidget(panel), "picID3", tagArea->x(), tagArea->y(), tagArea->width(),
                   tagArea->height());
    picID3->setAutoFillBackground(true);
    AddText(picID3,
            QStringLiteral("ID3 Tags must be enabled to enter track information. Click Advanced "
                           "Options to enable tags."),
            8, 60, picID3->width() - 16, 60);
    picID3->hide();
}

void MP3Page::Back() {
    cmdMP3Stop_Click();
    // A false from the track list, meaning the tags were not kept, leaves the page as it is.
    if (!lstMP3Tracks_Click()) return;
    KeepSaveIn();
    host_.HidePage(Page::MP3);
    host_.ShowPage(Page::Output);
    host_.FocusNext();
    host_.State().Output.OutputTrackIndex = 0;
    host_.ShowTutorialPage();
}

void MP3Page::MP3BitratesLoad() {
    const bool tagsOff = ReadSetting("ID3", kMP3Section, "", "1") == "0";
    picID3->setHidden(!tagsOff);
    if (tagsOff) picID3->raise();
    // Blocks the change signal so that clearing and refilling do not store passing rates; the
    // explicit call below stores the rate once.
    const QSignalBlocker block(cboBitrate);
    cboBitrate->clear();
    cboBitrate->addItems({"32", "48", "64", "128", "192", "320"});
    const QString rate = ReadSetting("Bitrate", kMP3Section, "", "192");
    int index = cboBitrate->findText(rate, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A rate from the dialog's longer list, such as "160", is not among these six, so it is
    // appended and becomes index 6.
    if (index < 0) {
        cboBitrate->addItem(rate);
        index = cboBitrate->count() - 1;
    }
    // Stored even when the selection does not change, so the key holds it from the first start.
    cboBitrate->setCurrentIndex(index);
    cboMP3Bitrate_Click();
}

void MP3Page::MP3OptionsLoad() {
    MP3BitratesLoad();
    LoadGenreNames();
    {
        const QSignalBlocker block(cboGenre);
        cboGenre->clear();
        cboGenre->addItems(GenreNames());
    }
    const int genre = cboGenre->findText(ReadSetting("LastGenre", kMP3Section, "", "Other"),
                                         Qt::MatchExactly | Qt::MatchCaseSensitive);
    // An unknown LastGenre selects the first genre.
    cboGenre->setCurrentIndex(genre < 0 ? 0 : genre);
    const int thisYear = QDate::currentDate().year();
    cboYear->clear();
    // Years run from 1900 to the current year. With no LastYear stored, the current year is shown.
    for (int year = 1900; year <= thisYear; ++year) cboYear->addItem(QString::number(year));
    cboYear->setEditText(ReadSetting("LastYear", kMP3Section, "", QString::number(thisYear)));
}

void MP3Page::LoadMP3Page() { LoadTrackList(Page::MP3); }

void MP3Page::MP3PageNext() {
    if (!CheckDestination(Page::MP3)) return;
    // The compress page runs ConverttoMP3 as it is entered.
    host_.EnterPage(Page::MP3Compress);
}

void MP3Page::lblShowMP3Options_Click() {
    const auto help = [this](QWidget* dialog, const QString& topic, const QRect& frame) {
        host_.ShowDialogHelp(dialog, topic, frame);
    };
    // Edit is also true after a refused save, so the list and cover are read again whenever the
    // keys may have changed.
    if (frmMP3::Edit(host_.OwnerWindow(), help)) MP3BitratesLoad();
}

}  // namespace output
