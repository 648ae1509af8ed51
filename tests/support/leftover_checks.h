#pragma once
// Checks after every test of a program run whole that the test left the process as the next test
// needs it: what one test leaves behind otherwise shows only when the tests share a process (as a
// developer runs one program), never in CTest's run of each test on its own.

namespace testsupport {

// Adds a listener that, after each test, fails the test for (and then takes back):
//   - a call queued without a context object (QTimer::singleShot(0, functor)), still waiting: it
//     would run in a later test, on what this test's objects were;
//   - the application asked to quit (a window that ended its program): every nested loop of the
//     tests after it (a modal dialog, a wait for a child) would return at once;
//   - a window still on screen (a modal dialog, a help window);
//   - the current folder, the environment or the default locale changed.
// Fixtures set the store's settings file for their own home and many leave it: it is put back
// silently, so that no test writes into an earlier test's removed home.
void InstallLeftoverChecks();

}  // namespace testsupport
