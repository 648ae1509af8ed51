#pragma once
// What a test may leave in the application object for the tests after it, and how to take it back.

namespace testsupport {

// A window that ends its program calls QCoreApplication::exit. Outside the application loop (as
// in a test) that call marks the thread as quitting for good: every later nested loop, such as
// the wait for a child process or a modal box, returns at once. One turn of the application loop
// takes the mark back; call this after such a window is gone.
void ClearQuitRequest();

// Whether the application is marked as quitting. Finding out runs one turn of a nested loop, which
// delivers what is queued for the objects that are still there.
bool QuitRequested();

}  // namespace testsupport
