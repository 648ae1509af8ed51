/*
 * Stands in for the program-wide message service while it lives. Each box is recorded, onShow
 * runs, and then the next queued answer, or vbOK, is returned.
 */
#include "support/fake_messages.h"

namespace testsupport {

FakeMessages::FakeMessages() { common::SetMessageService(this); }
FakeMessages::~FakeMessages() { common::SetMessageService(nullptr); }

int FakeMessages::Show(const common::MessageRequest& request) {
    shown << request;
    if (onShow) onShow(request);
    return answers.isEmpty() ? common::vbOK : answers.takeFirst();
}

QStringList FakeMessages::Prompts() const {
    QStringList out;
    for (const auto& r : shown) out << r.prompt;
    return out;
}

QStringList FakeMessages::Titles() const {
    QStringList out;
    for (const auto& r : shown) out << r.title;
    return out;
}

}  // namespace testsupport
