/*
 * Queues the call with a private QObject as its context, so deleting that object drops a call that
 * never ran; a shared flag captured by the lambda records whether it did.
 */
#include "support/queued_call.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace testsupport {

QueuedCall::QueuedCall(std::function<void()> call, IfNotRun ifNotRun)
    : context_(std::make_unique<QObject>()), ran_(std::make_shared<bool>(false)), ifNotRun_(ifNotRun) {
    QTimer::singleShot(0, context_.get(), [ran = ran_, call = std::move(call)] {
        *ran = true;
        call();
    });
}

QueuedCall::~QueuedCall() {
    if (!context_) return;  // moved from
    // Resetting first removes any pending call before the flag is read.
    context_.reset();
    if (!*ran_ && ifNotRun_ == IfNotRun::Fail)
        ADD_FAILURE() << "a call queued for a nested event loop never ran: no loop ran while it waited";
}

}  // namespace testsupport
