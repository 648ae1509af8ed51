#pragma once
// The splash window shown while the main window loads: one painted picture, no controls.
#include <QWidget>

namespace cdwriter {

class frmLoading : public QWidget {
    Q_OBJECT
public:
    explicit frmLoading(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace cdwriter
