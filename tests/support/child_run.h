#pragma once
// Tests that must watch a process die or run out of a resource do it in a forked child, so that
// the test process itself is never hurt.
#include <QByteArray>

#include <functional>
#include <sys/resource.h>

namespace testsupport {

// How the child ended (a waitpid status) and the bytes its body gave back.
struct ChildOutcome {
    int status = 0;
    QByteArray report;
};

// Runs `body` in a forked child, which hands its result to the parent through a pipe and exits
// with 0. A child killed by a signal leaves the report as far as it came.
ChildOutcome RunInChild(const std::function<QByteArray()>& body);

// In a child: limits the address space to what the process holds now and `extraBytes` more.
// False when the limit could not be set.
bool LimitAddressSpaceToCurrentPlus(rlim_t extraBytes);

}  // namespace testsupport
