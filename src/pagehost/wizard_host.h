#pragma once
// What a wizard page needs of the main window, in verbs. Pages never include the main window;
// the main window implements this interface and tests use a fake.
#include "pagehost/page.h"

#include <QRect>
#include <QString>

class QWidget;

namespace audio { class AudioRecord; class AudioPlay; }

namespace pagehost {

struct Session;
class WizardPage;

class WizardHost {
public:
    virtual ~WizardHost() = default;

    // The owner of dialogs and message boxes.
    virtual QWidget* OwnerWindow() = 0;
    // The page's panel; each page builds its own controls inside it.
    virtual QWidget* Panel(Page page) = 0;
    // The panel's own visibility flag.
    virtual bool IsPageVisible(Page page) = 0;
    virtual void ShowPage(Page page) = 0;
    virtual void HidePage(Page page) = 0;
    // The page object's Enter(): false when the page refused.
    virtual bool EnterPage(Page page) = 0;

    // The bottom buttons.
    virtual void EnableNext(bool enable) = 0;
    virtual void EnableBack(bool enable) = 0;
    virtual void EnableExit(bool enable) = 0;
    virtual bool IsNextEnabled() = 0;
    virtual void SetNextCaption(const QString& caption) = 0;
    virtual void FocusNext() = 0;
    // Runs Next as if the user had pressed it.
    virtual void RunNext() = 0;

    virtual Session& State() = 0;
    virtual audio::AudioRecord& Recorder() = 0;
    virtual audio::AudioPlay& Player() = 0;

    // The tutorial pane follows the visible page; a help topic in the help window.
    virtual void ShowTutorialPage() = 0;
    virtual void StartHelp(const QString& topicUrl) = 0;
    // A dialog's help topic in the help window "Dialog", kept above other windows and placed
    // with its frame on `frame` (a width under 1 pixel keeps the window's own width).
    virtual void ShowDialogHelp(QWidget* dialog, const QString& topicUrl, const QRect& frame) = 0;

    // The main window's unload with its questions; unless refused (false) the program ends.
    // A host without a program to end (a benchmark's) refuses.
    virtual bool UnloadMainWindow() { return false; }
    // Everything back for a new recording.
    virtual void ResetPlatterwise() {}
    // The tutorial pane on or off, as the main window's check box sets it (and recorded).
    virtual void SetTutorialActive(bool) {}
    // Removes every track mark of the waveform page (the split refused the recording).
    virtual void UnloadTrackMarks() {}
    // Hands the tracks to the CD program, waits for it and shows the finish page with its result.
    virtual void MakeAudioCD() {}
    // While the CD program runs: the help windows are closed as it starts, and the help watch
    // asks nothing while it runs.
    virtual void SetCdProgramRunning(bool) {}
};

}  // namespace pagehost
