#include "platform/audio/pulse_loop.h"

namespace audio {

namespace {

struct Deadline {
    pa_threaded_mainloop* ml;
    bool passed = false;
};

void DeadlinePassed(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
    auto* d = static_cast<Deadline*>(userdata);
    d->passed = true;
    pa_threaded_mainloop_signal(d->ml, 0);
}

void ContextStateChanged(pa_context*, void* userdata) {
    PulseLoop::SignalCallback(userdata);
}

}  // namespace

void PulseLoop::SignalCallback(void* userdata) {
    auto* ml = static_cast<pa_threaded_mainloop*>(userdata);
    pa_threaded_mainloop_signal(ml, 0);
}

PulseLoop::PulseLoop(const char* clientName, bool waitNow, int connectTimeoutMs) {
    ml_ = pa_threaded_mainloop_new();
    if (!ml_)
        return;
    ctx_ = pa_context_new(pa_threaded_mainloop_get_api(ml_), clientName);
    if (!ctx_)
        return;
    pa_context_set_state_callback(ctx_, ContextStateChanged, ml_);
    if (pa_threaded_mainloop_start(ml_) < 0)
        return;
    Lock();
    deadline_ = pa_rtclock_now() + static_cast<pa_usec_t>(connectTimeoutMs) * PA_USEC_PER_MSEC;
    // Never start a server of our own: without one the program simply has no devices.
    connecting_ = pa_context_connect(ctx_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
    Unlock();
    if (waitNow)
        Settle();
}

void PulseLoop::Settle() {
    if (!connecting_)
        return;
    PulseLock lock(*this);
    const pa_usec_t now = pa_rtclock_now();
    const int leftMs =
        now >= deadline_ ? 0 : static_cast<int>((deadline_ - now) / PA_USEC_PER_MSEC);
    WaitUntil(
        [this] {
            pa_context_state_t st = pa_context_get_state(ctx_);
            return st == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(st);
        },
        leftMs);
    ready_ = pa_context_get_state(ctx_) == PA_CONTEXT_READY;
    connecting_ = false;
}

PulseLoop::~PulseLoop() {
    if (ctx_) {
        if (ml_)
            Lock();
        pa_context_set_state_callback(ctx_, nullptr, nullptr);
        pa_context_disconnect(ctx_);
        pa_context_unref(ctx_);
        ctx_ = nullptr;
        if (ml_)
            Unlock();
    }
    if (ml_) {
        pa_threaded_mainloop_stop(ml_);
        pa_threaded_mainloop_free(ml_);
    }
}

bool PulseLoop::Ready() {
    Settle();
    if (!ready_)
        return false;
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

bool PulseLoop::WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
    if (pred())
        return true;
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
        if (ready_ && !ContextAliveLocked())
            break;
        pa_threaded_mainloop_wait(ml_);
    }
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

std::string PulseLoop::ErrorText() {
    if (!ctx_)
        return "the sound server connection could not be created";
    return pa_strerror(pa_context_errno(ctx_));
}

}  // namespace audio
