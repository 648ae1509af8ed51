/*
 * Keeps one PulseAudio context alive on a threaded main loop whose thread runs all callbacks with
 * the loop's lock held. The constructor starts that thread, sends the first connect and sets a
 * monotonic deadline. Settle runs once, from the constructor or lazily from Ready or ConnectError,
 * and waits out what is left of that deadline. After that, state changes on the current context
 * either run the reconnected callback or arm a retry timer. RetryDue then swaps in a fresh
 * context.
 */
#include "platform/audio/pulse_loop.h"

#include <cstdlib>

namespace audio {

namespace {

// A lost connection is tried again this often; an attempt the server never answers is given
// up after the longer time and tried afresh.
constexpr int kRetryMs = 500;
constexpr int kAttemptMs = 3000;

// Lives on the waiting thread's stack; the timer sets passed and wakes that thread so WaitUntil
// can give up.
struct Deadline {
    pa_threaded_mainloop* ml;
    bool passed = false;
};

void DeadlinePassed(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
    auto* d = static_cast<Deadline*>(userdata);
    d->passed = true;
    pa_threaded_mainloop_signal(d->ml, 0);
}

}  // namespace

void PulseLoop::SignalCallback(void* userdata) {
    auto* ml = static_cast<pa_threaded_mainloop*>(userdata);
    pa_threaded_mainloop_signal(ml, 0);
}

PulseLoop::PulseLoop(const char* clientName, bool waitNow, int connectTimeoutMs)
    : clientName_(clientName) {
    // Connections made again later go to the server this one was made for, whatever the
    // environment says by then.
    if (const char* server = std::getenv("PULSE_SERVER"); server && *server)
        server_ = server;
    ml_ = pa_threaded_mainloop_new();
    if (!ml_)
        return;
    if (pa_threaded_mainloop_start(ml_) < 0)
        return;
    running_ = true;
    Lock();
    // With the default 1500 ms this is 1,500,000 µs past now on the monotonic clock; Settle
    // measures what is left of the wait from here.
    deadline_ = pa_rtclock_now() + static_cast<pa_usec_t>(connectTimeoutMs) * PA_USEC_PER_MSEC;
    connecting_ = true;
    ConnectLocked();
    Unlock();
    if (waitNow)
        Settle();
}

void PulseLoop::ConnectLocked() {
    ctx_ = pa_context_new(pa_threaded_mainloop_get_api(ml_), clientName_.c_str());
    if (!ctx_)
        return;
    pa_context_set_state_callback(ctx_, StateChanged, this);
    // Never start a server of our own: without one the program simply has no devices. A
    // connection refused at once leaves the context failed, which is what the waits look at.
    pa_context_connect(ctx_, server_.empty() ? nullptr : server_.c_str(), PA_CONTEXT_NOAUTOSPAWN,
                       nullptr);
}

void PulseLoop::DropContextLocked() {
    if (!ctx_)
        return;
    pa_context_set_state_callback(ctx_, nullptr, nullptr);
    pa_context_disconnect(ctx_);
    pa_context_unref(ctx_);
    ctx_ = nullptr;
}

// Keeps at most one retry timer pending: an earlier one is freed before the new one is armed, so
// repeated failures do not pile up timers. After Shutdown it arms nothing.
void PulseLoop::RetryLocked(int afterMs) {
    if (!running_)
        return;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(ml_);
    if (retry_)
        api->time_free(retry_);
    struct timeval tv;
    pa_gettimeofday(&tv);
    pa_timeval_add(&tv, static_cast<pa_usec_t>(afterMs) * PA_USEC_PER_MSEC);
    retry_ = api->time_new(api, &tv, RetryDue, this);
}

// Runs on the loop's thread with the lock held. retry_ is cleared only if it still names this
// event, since RetryLocked may already have replaced it. A context that came up in the meantime is
// left alone.
void PulseLoop::RetryDue(pa_mainloop_api* api, pa_time_event* e, const struct timeval*,
                         void* userdata) {
    auto* self = static_cast<PulseLoop*>(userdata);
    api->time_free(e);
    if (self->retry_ == e)
        self->retry_ = nullptr;
    if (self->ContextAliveLocked())
        return;
    self->DropContextLocked();
    self->ConnectLocked();
    // Looked at again if this attempt hangs; a refusal comes sooner through the state.
    self->RetryLocked(self->ctx_ ? kAttemptMs : kRetryMs);
}

void PulseLoop::StateChanged(pa_context* c, void* userdata) {
    auto* self = static_cast<PulseLoop*>(userdata);
    // Until the first wait is over, state changes only wake the waiter; Settle alone judges the
    // first outcome.
    if (c == self->ctx_ && self->settled_) {
        const pa_context_state_t st = pa_context_get_state(c);
        if (st == PA_CONTEXT_READY) {
            if (self->reconnected_)
                self->reconnected_();
        } else if (!PA_CONTEXT_IS_GOOD(st)) {
            // A failed or terminated context is replaced 500 ms later by RetryDue.
            self->RetryLocked(kRetryMs);
        }
    }
    pa_threaded_mainloop_signal(self->ml_, 0);
}

void PulseLoop::SetReconnected(std::function<void()> reconnected) {
    PulseLock lock(*this);
    reconnected_ = std::move(reconnected);
}

// connecting_ makes the first wait happen once. Example: with a 1500 ms timeout and Ready first
// called 1200 ms after construction, it waits at most 300 ms; called after 2000 ms, leftMs is 0.
void PulseLoop::Settle() {
    if (!running_)
        return;
    PulseLock lock(*this);
    if (!connecting_)
        return;
    connecting_ = false;
    const pa_usec_t now = pa_rtclock_now();
    const int leftMs =
        now >= deadline_ ? 0 : static_cast<int>((deadline_ - now) / PA_USEC_PER_MSEC);
    if (ctx_)
        WaitUntil(
            [this] {
                pa_context_state_t st = pa_context_get_state(ctx_);
                return st == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(st);
            },
            leftMs);
    // Set before the checks below so that later failures take StateChanged's retry path, and so
    // that WaitUntil from now on also stops when the context dies.
    settled_ = true;
    if (ContextAliveLocked())
        return;
    if (!ctx_)
        connectError_ = "the sound server connection could not be created";
    else if (PA_CONTEXT_IS_GOOD(pa_context_get_state(ctx_)))
        connectError_ = "the sound server did not answer";
    else
        connectError_ = pa_strerror(pa_context_errno(ctx_));
    // A failed start keeps being retried in the background, while connectError_ keeps the reason
    // the first attempt failed.
    RetryLocked(kRetryMs);
}

// The timer and callback are dropped under the lock first. The lock is released before
// pa_threaded_mainloop_stop, which must not be called while holding it.
void PulseLoop::Shutdown() {
    if (!running_)
        return;
    Lock();
    if (retry_) {
        pa_threaded_mainloop_get_api(ml_)->time_free(retry_);
        retry_ = nullptr;
    }
    reconnected_ = nullptr;
    DropContextLocked();
    running_ = false;
    Unlock();
    pa_threaded_mainloop_stop(ml_);
}

PulseLoop::~PulseLoop() {
    Shutdown();
    if (ml_)
        pa_threaded_mainloop_free(ml_);
}

bool PulseLoop::Ready() {
    Settle();
    PulseLock lock(*this);
    return ContextAliveLocked();
}

bool PulseLoop::ContextAliveLocked() {
    return ctx_ && pa_context_get_state(ctx_) == PA_CONTEXT_READY;
}

// Without a main loop (it could not be made) there is nothing to guard.
void PulseLoop::Lock() {
    if (ml_)
        pa_threaded_mainloop_lock(ml_);
}
void PulseLoop::Unlock() {
    if (ml_)
        pa_threaded_mainloop_unlock(ml_);
}
void PulseLoop::Signal() {
    if (ml_)
        pa_threaded_mainloop_signal(ml_, 0);
}

// pa_threaded_mainloop_wait releases the lock while it sleeps. The context-alive check applies
// only once settled, so a context that is still connecting does not end the first wait early.
bool PulseLoop::WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
    if (pred())
        return true;
    if (!running_)
        return false;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(ml_);
    Deadline deadline{ml_};
    struct timeval tv;
    pa_gettimeofday(&tv);
    pa_timeval_add(&tv, static_cast<pa_usec_t>(timeoutMs) * PA_USEC_PER_MSEC);
    pa_time_event* ev = api->time_new(api, &tv, DeadlinePassed, &deadline);
    bool ok = false;
    for (;;) {
        ok = pred();
        if (ok || deadline.passed)
            break;
        if (settled_ && !ContextAliveLocked())
            break;
        pa_threaded_mainloop_wait(ml_);
    }
    // Freed before returning because the timer's userdata is the stack Deadline above.
    api->time_free(ev);
    return ok;
}

bool PulseLoop::WaitOperation(pa_operation* op, int timeoutMs) {
    if (!op)
        return false;
    pa_operation_set_state_callback(
        op, [](pa_operation*, void* ml) { SignalCallback(ml); }, ml_);
    bool done =
        WaitUntil([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; }, timeoutMs);
    pa_operation_set_state_callback(op, nullptr, nullptr);
    if (!done)
        pa_operation_cancel(op);
    bool ok = done && pa_operation_get_state(op) == PA_OPERATION_DONE;
    pa_operation_unref(op);
    return ok;
}

std::string PulseLoop::ConnectError() {
    if (!running_)
        return "the sound thread could not be started";
    Settle();
    PulseLock lock(*this);
    return connectError_;
}

std::string PulseLoop::ErrorText() {
    // Reports the current context, which after a reconnect is a different one from the context
    // that failed.
    if (!ctx_)
        return "the sound server connection could not be created";
    return pa_strerror(pa_context_errno(ctx_));
}

}  // namespace audio
