#pragma once
// The one interface every wizard page object implements. The main window's page machine finds
// the visible page in its fixed order and calls these; a page never reaches into another page's
// controls, it asks the host to enter that page.
#include "pagehost/page.h"

namespace pagehost {

class WizardPage {
public:
    virtual ~WizardPage() = default;

    virtual Page Id() const = 0;
    // The page becomes the current one (the previous page is already hidden or is hidden by the
    // caller). False when the page refuses to be entered: the waveform page when the recording
    // is not accepted; the page has then put the wizard back where it belongs.
    virtual bool Enter() { return true; }
    // Next and Back pressed while this page is the visible one.
    virtual void Next() {}
    virtual void Back() {}
    // Whether the program may end now (closing the window, Exit). A page that says no has told
    // the user why.
    virtual bool MayUnload() { return true; }
    // Puts the page back to its first state for a new recording.
    virtual void Reset() {}
};

}  // namespace pagehost
