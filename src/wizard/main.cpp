// platterwise: the recording wizard.
#include "common/message_box.h"
#include "platform/system/single_instance.h"
#include "wizard/frm_main.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("platterwise"));
    QApplication::setApplicationVersion(QStringLiteral(PW_VERSION));
    const QString title = QStringLiteral("Quorvane Media Platterwise");
    common::SetApplicationTitle(title);
    common::InstallRunnerReports();  // the console runner's failures show as boxes

    // One running copy per user: a second start says so and ends before any window or setting.
    platform::SingleInstance instance(QStringLiteral("platterwise"));
    if (!instance.TryAcquire()) {
        common::MsgBox(QStringLiteral("Media Platterwise is already running. Only one instance of "
                                      "Media Platterwise can be run at a time."),
                       common::vbExclamation, title);
        return 1;
    }

    wizard::frmMain window;
    if (!window.Form_Load()) return 1;  // no usable recording device: nothing was shown
    if (window.EndRequested()) return window.ExitCode();
    const int code = app.exec();
    return window.EndRequested() ? window.ExitCode() : code;
}
