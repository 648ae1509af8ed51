#pragma once
// A call queued for the next event loop that runs (typically the nested loop of a modal dialog the
// test is about to open), which lives no longer than this object: when no loop has run it by the
// time the object goes, it is dropped, never left to fire in a later test on what that test's
// objects were.
#include <QObject>

#include <functional>
#include <memory>

namespace testsupport {

class QueuedCall {
public:
    // Fail: the test fails when the call never ran (the loop it waited for never came).
    enum class IfNotRun { Drop, Fail };

    explicit QueuedCall(std::function<void()> call, IfNotRun ifNotRun = IfNotRun::Fail);
    ~QueuedCall();
    QueuedCall(QueuedCall&&) noexcept = default;
    QueuedCall& operator=(QueuedCall&&) = delete;

    bool Ran() const { return *ran_; }

private:
    std::unique_ptr<QObject> context_;  // the call goes with it
    std::shared_ptr<bool> ran_;
    IfNotRun ifNotRun_;
};

}  // namespace testsupport
