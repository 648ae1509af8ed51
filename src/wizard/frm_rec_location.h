#pragma once
// The "Recording Location" dialog: a volume list (Drive), a folders-only tree of the chosen
// volume (File) and the folder text box. The result travels in the hidden chkSave: checked for
// OK, unchecked for Cancel or the close box.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace wizard {

class frmRecLocation : public QDialog {
    Q_OBJECT
public:
    explicit frmRecLocation(QWidget* owner = nullptr);

    void Drive_Change();
    void File_Change();
    void cmdReset_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

    // Selects the volume holding `path` in the drive list (runs Drive_Change on a change).
    void SetDrive(const QString& path);
    // Points the folder list at `path` (its nearest existing folder); runs File_Change.
    void SetFolderPath(const QString& path);
    // The folder list's current path (no trailing "/" except for the root).
    QString FolderPath() const { return folderPath_; }
    // The root of the volume selected in the drive list.
    QString DriveRoot() const;

    QComboBox* Drive = nullptr;
    QTreeView* File = nullptr;
    QLineEdit* txtDirectory = nullptr;
    QPushButton* cmdReset = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QCheckBox* chkSave = nullptr;

protected:
    void reject() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillDrives(const QString& mustHold);
    int DriveIndexOf(const QString& root) const;
    bool PointFolderList(const QString& path);
    // Selects the folder list's current path and scrolls it into view.
    void RevealFolder();

    QFileSystemModel* model_ = nullptr;
    QString folderPath_;
    bool updating_ = false;
    // The current folder is shown again as the model fills in, until the user works in the list.
    bool revealPending_ = false;
};

}  // namespace wizard
