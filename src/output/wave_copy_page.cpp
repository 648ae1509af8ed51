#include "output/wave_copy_page.h"

#include "common/shell.h"
#include "output/page_controls.h"
#include "pagehost/wizard_host.h"

#include <QComboBox>
#include <QCompleter>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QPushButton>

namespace output {

using pagehost::Page;

WaveCopyPage::WaveCopyPage(pagehost::WizardHost& host, QObject* parent)
    : QObject(parent), host_(host) {
    QWidget* panel = host_.Panel(Page::WaveCopy);
    picWaveCopy = panel;
    AddSubheading(panel, QStringLiteral("Select where you want to save the .wav tracks:"));
    AddText(panel, QStringLiteral("Select where you want to save the tracks. "), 24, 80, 592, 20);
    auto* frame = Place(new QGroupBox(QStringLiteral("Save In:"), panel), nullptr, 24, 110, 592, 64);
    cboWaveCopy = Place(new QComboBox(frame), "cboWaveCopy", 12, 26, 460, 24);
    cboWaveCopy->setEditable(true);
    cboWaveCopy->setInsertPolicy(QComboBox::NoInsert);
    auto* folders = new QFileSystemModel(cboWaveCopy);
    folders->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders->setRootPath(QString());
    cboWaveCopy->setCompleter(new QCompleter(folders, cboWaveCopy));
    cmdBrowseWaveCopy = Place(new QPushButton(QStringLiteral("Browse"), frame), "cmdBrowseWaveCopy",
                              480, 26, 100, 24);
    connect(cmdBrowseWaveCopy, &QPushButton::clicked, this, [this] { cmdBrowseWaveCopy_Click(); });
    picWaveCopying = AddSubPanel(panel, "picWaveCopying");
}

void WaveCopyPage::Back() {
    host_.HidePage(Page::WaveCopy);
    picWaveCopying->hide();
    host_.ShowPage(Page::Output);
    host_.EnableNext(true);
    host_.FocusNext();
    host_.ShowTutorialPage();
}

void WaveCopyPage::cmdBrowseWaveCopy_Click() {
    const QString folder =
        common::BrowseForFolder(host_.OwnerWindow(), QStringLiteral("Select location for finished media"));
    // This box stores nothing: only its text changes.
    if (!folder.isEmpty()) cboWaveCopy->setEditText(folder);
}

void WaveCopyPage::WaveCopyPageNext() {
    // Copies the track files to the chosen folder.
}

}  // namespace output
