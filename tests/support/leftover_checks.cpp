/*
 * Installs a googletest listener that snapshots process-wide state when each test starts and
 * compares it when the test ends. OnTestStart records the current folder, the environment, the
 * default locale and the settings file path. OnTestEnd drops calls queued without a context, then
 * checks for a quit request, visible top-level windows and each snapshot. Each difference adds a
 * failure to the ending test and is then undone, so the next test starts from the recorded state.
 */
#include "support/leftover_checks.h"

#include "settings/settings_store.h"
#include "support/app_state.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLocale>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

extern char** environ;

namespace testsupport {

namespace {

std::map<std::string, std::string> Environment() {
    std::map<std::string, std::string> out;
    // Entries without '=' are skipped, and a name that appears twice keeps its later value.
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        const size_t eq = entry.find('=');
        if (eq != std::string::npos) out[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    return out;
}

// Takes calls posted to the thread's own object, which is where a functor queued without a
// context object goes: they are dropped unrun.
class DropQueuedCalls : public QObject {
public:
    int dropped = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        // Only MetaCall events are swallowed; any other event sent to the thread object passes on.
        if (event->type() != QEvent::MetaCall) return false;
        ++dropped;
        return true;
    }
};

int DropCallsWithoutContext() {
    QThread* thread = QThread::currentThread();
    DropQueuedCalls filter;
    // The filter sits on the QThread object, and sendPostedEvents with that receiver delivers only
    // the MetaCall events posted to it, so calls queued on other objects stay queued.
    thread->installEventFilter(&filter);
    QCoreApplication::sendPostedEvents(thread, QEvent::MetaCall);
    thread->removeEventFilter(&filter);
    return filter.dropped;
}

class LeftoverChecks : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        folder_ = QDir::currentPath();
        environment_ = Environment();
        locale_ = QLocale();
        settingsFile_ = settings::SettingsFilePath();
    }

    // Runs before the result printer's (end events go to the listeners in reverse order), so a
    // failure added here is the test's own.
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (const int dropped = DropCallsWithoutContext())
            ADD_FAILURE() << dropped << " call(s) queued without a context object were still waiting at the "
                          << "end of the test (dropped): queue them with an object of the test's, e.g. "
                          << "testsupport::QueuedCall, or run the loop they wait for";
        if (QuitRequested()) {
            ADD_FAILURE() << "the test left the application asked to quit (a window ended its program); "
                          << "call testsupport::ClearQuitRequest() once the window is gone";
            ClearQuitRequest();
        }
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible()) continue;
            ADD_FAILURE() << "a window is still on screen: " << window->metaObject()->className() << " \""
                          << window->objectName().toStdString() << "\" (" << window->windowTitle().toStdString()
                          << ")";
            // Only hidden: the widget is neither closed nor deleted here.
            window->hide();
        }
        if (QDir::currentPath() != folder_) {
            ADD_FAILURE() << "the current folder is now " << QDir::currentPath().toStdString();
            QDir::setCurrent(folder_);
        }
        const auto environment = Environment();
        // The whole maps are compared first, and only on a difference is each added or changed
        // name reported and set back, then each removed name restored.
        if (environment != environment_) {
            for (const auto& [name, value] : environment)
                if (!environment_.count(name) || environment_.at(name) != value) {
                    ADD_FAILURE() << "the environment variable " << name << " is now \"" << value << "\"";
                    if (environment_.count(name)) setenv(name.c_str(), environment_.at(name).c_str(), 1);
                    else unsetenv(name.c_str());
                }
            for (const auto& [name, value] : environment_)
                if (!environment.count(name)) {
                    ADD_FAILURE() << "the environment variable " << name << " is gone";
                    setenv(name.c_str(), value.c_str(), 1);
                }
        }
        if (QLocale() != locale_) {
            ADD_FAILURE() << "the default locale is now " << QLocale().name().toStdString();
            QLocale::setDefault(locale_);
        }
        settings::SetSettingsFilePath(settingsFile_);
    }

    // Snapshots taken in OnTestStart, compared against in the matching OnTestEnd.
    QString folder_;
    std::map<std::string, std::string> environment_;
    QLocale locale_;
    QString settingsFile_;
};

}  // namespace

void InstallLeftoverChecks() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeftoverChecks);
}

}  // namespace testsupport
