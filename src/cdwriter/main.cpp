// discwright: writes audio CDs from a recording's track list.
#include "cdwriter/frm_loading.h"
#include "cdwriter/frm_main.h"
#include "common/message_box.h"
#include "core/paths.h"
#include "platform/system/single_instance.h"
#include "settings/settings_store.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("discwright"));
    QApplication::setApplicationVersion(QStringLiteral(PW_VERSION));
    common::SetApplicationTitle(QStringLiteral("Quorvane CD Burner"));
    // The CD program's boxes are always positioned, also while its window is hidden.
    common::SetAlwaysPositioned(true);
    settings::SetFlavour(settings::Flavour::CdProgram);

    platform::SingleInstance instance(QStringLiteral("discwright"));
    if (!instance.TryAcquire()) {
        common::MsgBox(QStringLiteral("Quorvane CD Burner is already running. Only one instance can be run at a "
                                      "time."),
                       common::vbOKOnly | common::vbExclamation, QStringLiteral("Already Running"));
        return 1;
    }
    // From here until a written disc is left from the finish panel, no disc counts as made.
    cdwriter::CreateFailMarker(core::UserDataFolder() + "cd_fail.txt");

    // The whole argument text, as the command line stood.
    QStringList args = QApplication::arguments();
    args.removeFirst();
    const QString argumentText = args.join(QLatin1Char(' '));

    cdwriter::frmLoading splash;
    splash.show();
    splash.repaint();
    QApplication::processEvents();

    cdwriter::frmMain window;
    common::SetMainWindow(&window);
    window.Form_Load(argumentText);
    splash.hide();
    if (window.EndRequested()) return window.ExitCode();
    app.exec();
    return window.ExitCode();
}
