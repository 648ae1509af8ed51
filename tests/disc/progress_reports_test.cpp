// How a write's progress reaches the window: reports posted by the worker faster than the window
// takes them are merged, never dropped, so every status shows its last values and the bars end
// where the write ended.
#include "platform/disc/project.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Report {
    int overall, track, percent, status;
    bool operator==(const Report& o) const {
        return overall == o.overall && track == o.track && percent == o.percent && status == o.status;
    }
};

std::ostream& operator<<(std::ostream& os, const Report& r) {
    return os << "{status " << r.status << ", track " << r.track << ", " << r.percent << " % of the track, "
              << r.overall << " % overall}";
}

// The project engine with nothing of a device: a write is only begun, and the test posts the
// reports a worker would.
class ReportingEngine : public disc::ProjectEngine {
public:
    using ProjectEngine::PostEnd;
    using ProjectEngine::PostProgress;
    void StartWrite(disc::Device*, bool& ok) override { ok = BeginWrite(); }
};

// The reports of one status, as a worker posts them: `count` steps up to 100 %.
std::vector<Report> Steps(int status, int track, int count, int overallFrom, int overallTo) {
    std::vector<Report> out;
    for (int i = 1; i <= count; ++i)
        out.push_back({overallFrom + (overallTo - overallFrom) * i / count, track, 100 * i / count, status});
    return out;
}

class ProgressReportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QObject::connect(&engine, &disc::Engine::Progress, &context,
                         [this](int overall, int track, int percent, int status) {
                             delivered.push_back({overall, track, percent, status});
                         });
        bool ok = false;
        engine.StartWrite(nullptr, ok);
        ASSERT_TRUE(ok);
    }
    // Lets the window take what was posted.
    void Deliver() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // The delivered reports cut into runs of one status each.
    std::vector<std::vector<Report>> Runs() const {
        std::vector<std::vector<Report>> runs;
        for (const Report& r : delivered) {
            if (runs.empty() || runs.back().back().status != r.status) runs.emplace_back();
            runs.back().push_back(r);
        }
        return runs;
    }

    ReportingEngine engine;
    QObject context;
    std::vector<Report> delivered;
};

// A worker that posts a whole write before the window gets a turn: each status arrives once,
// in order, with the values of its last report (the bar at the end, not at the first step).
TEST_F(ProgressReportsTest, ABurstArrivesAsTheLastReportOfEachStatusInOrder) {
    const struct {
        const char* name;
        std::vector<std::vector<Report>> runs;
    } cases[] = {
        {"one track written", {Steps(disc::WritingImage, 1, 250, 0, 100)}},
        {"a whole write",
         {Steps(disc::CachingImage, 2, 40, 0, 100), Steps(disc::WritingLeadIn, 1, 3, 0, 0),
          Steps(disc::WritingImage, 1, 120, 0, 60), Steps(disc::ClosingTrack, 1, 1, 60, 60),
          Steps(disc::WritingImage, 2, 80, 60, 100), Steps(disc::WritingLeadOut, 2, 10, 100, 100)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delivered.clear();
        std::thread worker([&] {
            for (const auto& run : c.runs)
                for (const Report& r : run) engine.PostProgress(r.overall, r.track, r.percent, r.status);
        });
        worker.join();
        Deliver();
        const auto runs = Runs();
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "status run " << i);
            // Merged into one, never flooding the window, and that one is the last.
            EXPECT_EQ(runs[i].size(), 1u);
            EXPECT_EQ(runs[i].back(), c.runs[i].back());
        }
    }
}

// A worker that reports while the window takes reports as they come: the bar never goes back
// and always ends on the last report, however close together the reports came.
TEST_F(ProgressReportsTest, ReportsTakenAsTheyComeEndOnTheLastOne) {
    const std::vector<Report> posted = Steps(disc::WritingImage, 1, 12, 0, 100);
    std::thread worker([&] {
        for (const Report& r : posted) {
            engine.PostProgress(r.overall, r.track, r.percent, r.status);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    });
    QElapsedTimer t;
    t.start();
    while ((delivered.empty() || !(delivered.back() == posted.back())) && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    worker.join();
    Deliver();
    ASSERT_FALSE(delivered.empty());
    EXPECT_EQ(delivered.back(), posted.back());
    for (size_t i = 1; i < delivered.size(); ++i) EXPECT_GE(delivered[i].percent, delivered[i - 1].percent);
}

// Reports of a write that has ended are not shown after its end.
TEST_F(ProgressReportsTest, NothingArrivesAfterTheEnd) {
    std::thread worker([&] { engine.PostProgress(40, 1, 50, disc::WritingImage); });
    worker.join();
    engine.PostEnd(disc::Cancelled);
    Deliver();
    ASSERT_FALSE(delivered.empty());
    EXPECT_EQ(delivered.back().status, disc::Cancelled);
    EXPECT_EQ(delivered.size(), 1u);
}

}  // namespace
