#pragma once
// One connection to the sound server: a threaded main loop and its context. The recorder and
// the player each own one. Connecting never blocks for long: when no server answers within
// the timeout the connection simply stays unusable (Ready() is false). With waitNow false the
// constructor returns at once and the first Ready() waits for what is left of the timeout.
//
// A connection that is lost (the server restarted) or was never made is tried again in the
// background every half second, with a new context each time; the owner hears of each new
// connection through its reconnected callback.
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

    // Runs `reconnected` on the loop's thread, with the lock held, whenever a connection
    // becomes ready after the first wait for one ended (a server that came back, or one that
    // was not there at start).
    void SetReconnected(std::function<void()> reconnected);
    // Ends the connection and the loop's thread: no callback runs afterwards. Owners call it
    // before the members their callbacks use go away. Idempotent.
    void Shutdown();

    // True when the context is ready (the first call waits for the connection made at start).
    bool Ready();
    // The current context; it changes when the connection is made again. Use with the lock.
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
    // Why the connection made at start did not come up (waits for it like Ready()); empty
    // when it did.
    std::string ConnectError();

    static void SignalCallback(void* userdata);

private:
    bool ContextAliveLocked();
    void Settle();
    // With the lock held: a new context, connecting.
    void ConnectLocked();
    void DropContextLocked();
    void RetryLocked(int afterMs);
    static void StateChanged(pa_context* c, void* userdata);
    static void RetryDue(pa_mainloop_api* api, pa_time_event* e, const struct timeval*,
                         void* userdata);

    std::string clientName_;
    std::string server_;  // as PULSE_SERVER named it at start; empty: the default
    pa_threaded_mainloop* ml_ = nullptr;
    pa_context* ctx_ = nullptr;
    bool connecting_ = false;  // connect sent at start, outcome not yet taken
    bool settled_ = false;     // the wait for the first connection is over
    pa_usec_t deadline_ = 0;   // on the monotonic clock
    pa_time_event* retry_ = nullptr;
    std::function<void()> reconnected_;
    bool running_ = false;     // the loop's thread runs
    std::string connectError_;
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
