/*
 * Checks how the profile page works out the disk space a recording needs and reports it.
 * RequiredBytes turns minutes into bytes in 64-bit arithmetic. CalcRecSpace writes the OK or Not
 * enough line in green or red, and sets Next only while the RecordFrom page is showing.
 * GetFreeSpace, once the injected function is removed, asks the file system that holds the
 * recording folder.
 */
#include "profile_fixture.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>

using namespace profiletest;

TEST_F(ProfilePageTest, RequiredSpaceIsExactIn64Bits) {
    // Each case is 13239450 bytes a minute: 92 × 13239450 = 1218029400.
    EXPECT_EQ(wizard::ProfilePage::RequiredBytes(92), int64_t(1218029400));
    EXPECT_EQ(wizard::ProfilePage::RequiredBytes(150), int64_t(1985917500));
    // The product is about 4.3e11, past 32 bits, so the multiplication must be done in 64 bits.
    EXPECT_EQ(wizard::ProfilePage::RequiredBytes(32767), int64_t(32767) * 13239450);  // above 2^32
    EXPECT_EQ(wizard::ProfilePage::RequiredBytes(0), 0);
}

TEST_F(ProfilePageTest, DiskLineComparesRequiredWithFreeSpace) {
    struct Case { int minutes; int64_t free; bool pageShown; bool ok; };
    const int64_t need = int64_t(1218029400);
    const Case cases[] = {
        {92, need, true, true},          // exactly enough
        {92, need - 1, true, false},     // one byte less
        {92, need - 1, false, false},    // page hidden: Next left alone
        {92, need + 1, false, true},
        {0, 0, true, true},              // a length of 0 needs nothing
        {150, int64_t(5) << 40, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minutes << " " << c.free << " " << c.pageShown);
        // The free space the page is handed for this case.
        freeBytes = c.free;
        // Showing Record instead hides RecordFrom.
        host.ShowOnly(c.pageShown ? wizard::Page::RecordFrom : wizard::Page::Record);
        // Next starts in the opposite state, so any change made by CalcRecSpace shows.
        const bool nextBefore = !c.ok;  // the opposite of what the line should leave
        host.cmdNext()->setEnabled(nextBefore);
        page->CalcRecSpace(c.minutes);
        const QString expectedTail = " free, " + core::FormatFileSize(double(wizard::ProfilePage::RequiredBytes(c.minutes))) + " required.";
        const QString freeText = core::FormatFileSize(double(c.free));
        const QColor colour = page->lblHardDisk->palette().color(QPalette::WindowText);
        if (c.ok) {
            EXPECT_EQ(page->lblHardDisk->text(), "OK. (" + freeText + expectedTail);
            EXPECT_EQ(colour, QColor(0, 128, 0));
        } else {
            EXPECT_EQ(page->lblHardDisk->text(), "Not enough. (" + freeText + expectedTail);
            EXPECT_EQ(colour, QColor(255, 0, 0));
        }
        // With the page hidden, Next keeps whatever state it had.
        EXPECT_EQ(host.cmdNext()->isEnabled(), c.pageShown ? c.ok : nextBefore);
    }
}

TEST_F(ProfilePageTest, FreeSpaceComesFromTheRecordingFolderFileSystem) {
    // nullptr puts back the real free-space query.
    page->SetFreeSpaceFunction(nullptr);  // the real query
    host.session.Recording.RecordDirectory = home.Path() + "/";
    EXPECT_GT(page->GetFreeSpace(), 0);
    // The folder does not exist yet.
    host.session.Recording.RecordDirectory = home.Path() + "/not/made/yet/";  // counts on the folder above
    EXPECT_GT(page->GetFreeSpace(), 0);
    host.session.Recording.RecordDirectory = QString();
    // With no recording folder the result is 0.
    EXPECT_EQ(page->GetFreeSpace(), 0);
}
