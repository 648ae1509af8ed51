/*
 * Lets the user pick the folder for temporary recording files. A combo box lists the mounted
 * volumes, leaving out kernel and virtual file systems, and drives a tree that shows only folders;
 * the tree's current folder is copied into the text box that OK checks. Drive_Change and
 * SetFolderPath both go through PointFolderList, which sets folderPath_, roots the tree at the
 * folder's volume, reveals the folder and runs File_Change. updating_ is raised around each
 * programmatic change to the combo box or tree, so their signal handlers do not call back into
 * Drive_Change or the selection handler. OK accepts only after its checks pass and records that in
 * the hidden chkSave.
 */
#include "wizard/frm_rec_location.h"

#include "core/files.h"
#include "core/paths.h"
#include "common/message_box.h"
#include "settings/settings_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStorageInfo>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace wizard {

namespace {

// Kernel and virtual file systems: nothing a recording could be kept on.
bool IsPseudoFileSystem(const QByteArray& type) {
    // Types are matched by their exact name, so a file system type not in this list is offered as
    // a drive.
    static const QList<QByteArray> pseudo = {
        "proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "pstore",
        "debugfs", "tracefs", "configfs", "fusectl", "mqueue", "hugetlbfs", "bpf", "autofs",
        "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs", "ramfs", "squashfs", "fuse.gvfsd-fuse",
        "fuse.portal", "tmpfs"};
    return pseudo.contains(type);
}

// The nearest folder at or above `path` that exists ("/" at worst).
QString NearestExistingFolder(const QString& path) {
    // An empty path starts from the root. For example, if only "/data" exists, "/data/rec/new"
    // climbs to "/data/rec" and then to "/data".
    QString p = QDir::cleanPath(path.isEmpty() ? QStringLiteral("/") : path);
    while (!QFileInfo(p).isDir()) {
        const QString up = QFileInfo(p).path();
        // At "/" path() returns "/" itself, so a chain that never meets a folder ends at the root
        // instead of looping.
        if (up == p || up.isEmpty()) return QStringLiteral("/");
        p = up;
    }
    return p;
}

QString VolumeRootOf(const QString& path) {
    QStorageInfo info(NearestExistingFolder(path));
    // A failed storage query gives "/", so callers always get a root they can look up in the drive
    // list.
    return info.isValid() ? info.rootPath() : QStringLiteral("/");
}

}  // namespace

frmRecLocation::frmRecLocation(QWidget* owner) : QDialog(owner) {
    setObjectName("frmRecLocation");
    setWindowTitle("Recording Location");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setWindowModality(Qt::WindowModal);

    auto* heading = new QLabel("Recording Location", this);
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    auto* text1 = new QLabel("Here you can select where the temporary recording files will be saved.", this);
    auto* text2 = new QLabel("Because a lot of data has to be saved, please choose a drive with both a high transfer rate and a large capacity .", this);
    text2->setWordWrap(true);

    Drive = new QComboBox(this);
    Drive->setObjectName("Drive");
    model_ = new QFileSystemModel(this);
    // The model lists only folders, without "." and "..", and does not refresh when folders change
    // on disk.
    model_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
    model_->setOption(QFileSystemModel::DontWatchForChanges, true);
    model_->setRootPath(QStringLiteral("/"));
    File = new QTreeView(this);
    File->setObjectName("File");
    File->setModel(model_);
    // Only column 0, the folder name, stays visible.
    for (int c = 1; c < model_->columnCount(); ++c) File->hideColumn(c);
    File->header()->hide();

    txtDirectory = new QLineEdit(this);
    txtDirectory->setObjectName("txtDirectory");
    // The box keeps Qt's own limit, far past the longest path the system takes: a folder it can
    // reach is kept whole (the settings file and the track list hold any length).
    cmdReset = new QPushButton("&Reset", this);
    cmdReset->setObjectName("cmdReset");
    cmdOK = new QPushButton("&OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton("&Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    // chkSave is never shown; it carries the result out to the opener, and only OK checks it.
    chkSave = new QCheckBox(this);
    chkSave->setObjectName("chkSave");
    chkSave->setChecked(false);
    chkSave->hide();

    auto* top = new QVBoxLayout(this);
    top->addWidget(heading);
    top->addWidget(text1);
    top->addWidget(text2);
    top->addWidget(Drive);
    top->addWidget(File, 1);
    top->addWidget(new QLabel("Recording Location:", this));
    top->addWidget(txtDirectory);
    auto* reset = new QHBoxLayout;
    auto* resetText = new QLabel("To change the recording Location to the default, click Reset.", this);
    resetText->setWordWrap(true);
    reset->addWidget(resetText, 1);
    reset->addWidget(cmdReset);
    top->addLayout(reset);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    top->addLayout(buttons);
    setFixedSize(500, 480);  // a fixed dialog border

    // The list is filled before the combo box signal is connected (and FillDrives raises updating_
    // anyway), so building it does not run Drive_Change.
    FillDrives(QString());
    connect(Drive, &QComboBox::currentIndexChanged, this, [this] {
        if (!updating_) Drive_Change();
    });
    connect(File->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Selection moves made by RevealFolder and PointFolderList happen under updating_,
                // so only a change the user makes reaches File_Change from here.
                if (updating_ || !current.isValid()) return;
                folderPath_ = model_->filePath(current);
                File_Change();
            });
    // The folder model reads and sorts folders in the background: until the user works in the
    // list, show the current folder again after each of those steps (parents expanded, in view).
    auto revealLater = [this] {
        // A zero-time timer runs the reveal after the model has finished its current step. The
        // flag is tested again when the timer fires, because the user may have taken over in
        // between.
        if (revealPending_) QTimer::singleShot(0, this, [this] { if (revealPending_) RevealFolder(); });
    };
    connect(model_, &QFileSystemModel::directoryLoaded, this, revealLater);
    connect(model_, &QAbstractItemModel::layoutChanged, this, revealLater);
    // Clicks and wheel turns land on the viewport, and drags land on the scroll bar, so all three
    // are watched.
    for (QObject* part : {static_cast<QObject*>(File), static_cast<QObject*>(File->viewport()),
                          static_cast<QObject*>(File->verticalScrollBar())})
        part->installEventFilter(this);
    connect(cmdReset, &QPushButton::clicked, this, [this] { cmdReset_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

// Rebuilds the volume list. The root selected before the rebuild stays selected if it is still
// listed; otherwise the first entry is selected.
void frmRecLocation::FillDrives(const QString& mustHold) {
    updating_ = true;
    // Read before clear(), which drops the current entry.
    const QString keep = DriveRoot();
    Drive->clear();
    QStringList roots;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid() || !v.isReady() || IsPseudoFileSystem(v.fileSystemType())) continue;
        roots << v.rootPath();
    }
    // The volume of the folder in use is always offered, whatever its kind.
    if (!mustHold.isEmpty()) roots << VolumeRootOf(mustHold);
    // The root is always listed, so the combo box is never empty.
    if (!roots.contains(QStringLiteral("/"))) roots << QStringLiteral("/");
    roots.removeDuplicates();
    // A plain string sort puts "/" ahead of every other root that starts with "/".
    std::sort(roots.begin(), roots.end());
    for (const QString& root : roots) Drive->addItem(root, root);
    const int i = DriveIndexOf(keep);
    Drive->setCurrentIndex(i >= 0 ? i : 0);
    updating_ = false;
}

int frmRecLocation::DriveIndexOf(const QString& root) const {
    for (int i = 0; i < Drive->count(); ++i)
        if (Drive->itemData(i).toString() == root) return i;
    return -1;
}

QString frmRecLocation::DriveRoot() const {
    // An empty combo box has index -1, which gives an empty root.
    return Drive->currentIndex() >= 0 ? Drive->currentData().toString() : QString();
}

void frmRecLocation::SetDrive(const QString& path) {
    const QString root = VolumeRootOf(path);
    // A volume that FillDrives skipped, such as a tmpfs mount, is added by a refill that must hold
    // `path`.
    if (DriveIndexOf(root) < 0) FillDrives(path);
    Drive->setCurrentIndex(DriveIndexOf(root));  // runs Drive_Change when it changes
}

// Returns false and leaves the tree untouched when the folder is missing, unreadable or not known
// to the model.
bool frmRecLocation::PointFolderList(const QString& path) {
    const QString folder = QDir::cleanPath(path);
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable()) return false;
    const QModelIndex index = model_->index(folder);
    if (!index.isValid()) return false;
    folderPath_ = folder;
    // Re-rooting is guarded so that any current-index change it causes is not taken as a user
    // choice.
    updating_ = true;
    File->setRootIndex(model_->index(VolumeRootOf(folder)));
    updating_ = false;
    // The folder's parents may not be loaded yet, so revealing is repeated after each background
    // load.
    revealPending_ = true;
    RevealFolder();
    File_Change();
    return true;
}

void frmRecLocation::RevealFolder() {
    // With no index yet, this returns quietly; while revealPending_ is set, the next
    // directoryLoaded or layoutChanged tries again.
    const QModelIndex index = model_->index(folderPath_);
    if (!index.isValid()) return;
    updating_ = true;
    File->setCurrentIndex(index);
    File->expand(index);
    File->scrollTo(index, QAbstractItemView::PositionAtCenter);
    updating_ = false;
}

bool frmRecLocation::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
        revealPending_ = false;  // the user has taken over the list
        break;
    default:
        break;
    }
    // Nothing is consumed, so the tree still handles the event.
    return QDialog::eventFilter(watched, event);
}

void frmRecLocation::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shows the current folder each time the dialog appears, even after the user has cleared
    // revealPending_.
    RevealFolder();
}

void frmRecLocation::SetFolderPath(const QString& path) {
    // If even the nearest existing folder cannot be listed, the tree and the text box keep what
    // they showed before.
    PointFolderList(NearestExistingFolder(path));
}

void frmRecLocation::Drive_Change() {
    const QString root = DriveRoot();
    if (PointFolderList(root)) return;
    common::MsgBox("This drive has no media or is unusable.", common::vbExclamation, "Cannot use drive");
    // Back to the drive of the folder list's current path.
    updating_ = true;
    // If the volume of the shown folder is not listed, the combo box stays on the refused entry.
    const int i = DriveIndexOf(VolumeRootOf(folderPath_));
    if (i >= 0) Drive->setCurrentIndex(i);
    updating_ = false;
}

void frmRecLocation::File_Change() { txtDirectory->setText(folderPath_); }

void frmRecLocation::cmdReset_Click() {
    QString folder = core::TemporaryFolder();
    // No usable temporary folder: the root of the program's own volume.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = VolumeRootOf(core::ProgramFolder());
    // SetDrive runs first, so the tree is rooted on the right volume (through Drive_Change) before
    // SetFolderPath moves it down to the folder.
    SetDrive(folder);
    SetFolderPath(folder);
}

void frmRecLocation::cmdOK_Click() {
    // The text box is checked rather than folderPath_, since the user may have typed into it.
    const QString folder = txtDirectory->text();
    if (folder.isEmpty()) {
        common::MsgBox("Please select a folder.", common::vbExclamation, "Recording Location");
        return;
    }
    // The folder is kept in the settings file and in the track list, one line each: a name that
    // cannot be stored there would break every step after the recording.
    if (!core::PathStorable(folder, settings::StoredValue)) {
        common::MsgBox(folder + "\r\nThis folder's name holds a line break or characters that cannot be "
                                "saved. Please select a different one.",
                       common::vbExclamation, "Folder name not supported");
        return;
    }
    if (!core::FolderExists(folder)) {
        common::MsgBox(folder + "\r\nThis folder cannot be found. Please select a different one.",
                       common::vbExclamation, "Folder not found");
        return;
    }
    if (!core::IsFolderWritable(folder)) {
        common::MsgBox(folder + "\r\nThis folder can't be used as it is read-only. Please select a different one.",
                       common::vbExclamation, "Folder Read-Only");
        return;
    }
    // chkSave is checked only here, after every check has passed.
    chkSave->setChecked(true);
    done(QDialog::Accepted);
}

void frmRecLocation::cmdCancel_Click() {
    chkSave->setChecked(false);
    // The box is cleared as well, so an opener that reads txtDirectory also gets an empty result.
    txtDirectory->clear();
    QDialog::reject();
}

void frmRecLocation::reject() {
    // The close box and Escape count as Cancel.
    cmdCancel_Click();
}

}  // namespace wizard
