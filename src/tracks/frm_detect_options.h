#pragma once
// "Auto Track Detection Options": noise line, gap window and shortest track. OK hides the dialog
// with the values in its controls; the close box (or Escape) rejects it, and the opener then
// writes nothing and asks nothing.
#include <QDialog>

class QLineEdit;
class QPushButton;
class QSlider;

namespace tracks {

class frmDetectOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmDetectOptions(QWidget* owner = nullptr);

    void cmdDefault_Click();
    void cmdOK_Click();

    QSlider* sliNoise = nullptr;
    QSlider* sliCompare = nullptr;
    QLineEdit* txtMinTrack = nullptr;
    QPushButton* cmdDefault = nullptr;
    QPushButton* cmdOK = nullptr;
};

}  // namespace tracks
