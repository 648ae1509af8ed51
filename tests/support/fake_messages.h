#pragma once
// Scripted message service: answers are taken from a queue (vbOK when it is empty) and every
// box shown is kept, so a test can assert on texts, titles, styles and the order of boxes.
#include "common/message_box.h"
#include <QList>
#include <functional>

namespace testsupport {

class FakeMessages : public common::MessageService {
public:
    FakeMessages();   // installs itself as the program-wide service
    ~FakeMessages() override;  // restores the real one
    int Show(const common::MessageRequest& request) override;

    QList<int> answers;                       // next answers, front first
    QList<common::MessageRequest> shown;      // every box, in order
    // Called while a box is "open" (before it answers): lets a test act during a modal box.
    std::function<void(const common::MessageRequest&)> onShow;

    QStringList Prompts() const;
    QStringList Titles() const;
};

}  // namespace testsupport
