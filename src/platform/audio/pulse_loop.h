#pragma once
// One connection to the sound server: a threaded main loop and its context. The recorder and
// the player each own one. Connecting never blocks for long: when no server answers within
// the timeout the connection simply stays unusable (Ready() is false). With waitNow false the
// constructor returns at once and the first Ready() waits for what is left of the timeout.
#include <pulse/pulseaudio.h>
#include <functional>
#include <string>

namespace audio {

class PulseLoop {
public:
    explicit PulseLoop(const char* clientName, bool waitNow = true, int connectTimeoutMs = 1500);
    ~PulseLoop();
    PulseLoop(const PulseLoop&) = delete;
    PulseLoop& operator=(const PulseLoop&) = delete;

    // True when the context reached the ready state and is still alive.
    bool Ready();
    pa_context* Context() { return ctx_; }

    void Lock();
    void Unlock();
    // Wakes a thread blocked in WaitUntil; callbacks call it after changing what it waits for.
    void Signal();
    // With the lock held: waits until pred() holds, the context dies or timeoutMs passes.
    // Returns pred().
    bool WaitUntil(const std::function<bool()>& pred, int timeoutMs);
    // With the lock held: waits for the operation to finish and releases it. A null operation
    // (the request could not be sent) answers false.
    bool WaitOperation(pa_operation* op, int timeoutMs = 3000);
    // The context's last error as text.
    std::string ErrorText();

    static void SignalCallback(void* userdata);

private:
    bool ContextAliveLocked();
    void Settle();
    pa_threaded_mainloop* ml_ = nullptr;
    pa_context* ctx_ = nullptr;
    bool connecting_ = false;  // connect sent, outcome not yet taken
    pa_usec_t deadline_ = 0;   // on the monotonic clock
    bool ready_ = false;
};

// Holds the loop's lock for a scope.
class PulseLock {
public:
    explicit PulseLock(PulseLoop& loop) : loop_(loop) { loop_.Lock(); }
    ~PulseLock() { loop_.Unlock(); }
    PulseLock(const PulseLock&) = delete;
    PulseLock& operator=(const PulseLock&) = delete;

private:
    PulseLoop& loop_;
};

}  // namespace audio
