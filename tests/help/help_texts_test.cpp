// The help says what the programs do: the boxes a window shows are quoted where that window is
// explained, and what a topic tells of a control matches the control's behaviour.
#include "platform/helpview/helpview.h"
#include "support/discwright_fixture.h"
#include "support/fake_messages.h"
#include "support/test_paths.h"
#include "wizard/frm_new_profile.h"

#include <QApplication>
#include <QCheckBox>
#include <QHelpEngine>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSlider>
#include <QTextDocumentFragment>
#include <gtest/gtest.h>

namespace {

const QString kHelpFile = QStringLiteral(PW_HELP_FILE);

// A topic of the built help file, as its words read (tags gone, blanks folded).
QString TopicWords(const QString& topic) {
    QHelpEngine* engine = helpview::Engine(kHelpFile);
    if (!engine) return {};
    const QUrl url = helpview::ResolveTopic(kHelpFile, topic);
    return QTextDocumentFragment::fromHtml(QString::fromUtf8(engine->fileData(url))).toPlainText().simplified();
}

// The texts a topic quotes as the program's messages.
QStringList QuotedMessages(const QString& topic) {
    QHelpEngine* engine = helpview::Engine(kHelpFile);
    if (!engine) return {};
    const QString source = QString::fromUtf8(engine->fileData(helpview::ResolveTopic(kHelpFile, topic)));
    const QRegularExpression message(QStringLiteral("<span class=\"message\">(.*?)</span>"),
                                     QRegularExpression::DotMatchesEverythingOption);
    QStringList out;
    for (auto it = message.globalMatch(source); it.hasNext();)
        out << QTextDocumentFragment::fromHtml(it.next().captured(1)).toPlainText().simplified();
    return out;
}

// Every refusal of the profile editor's OK, as the editor shows it, is quoted in the profiles
// topic (the editor is opened from that page and has no help of its own).
TEST(HelpTexts, TheProfilesTopicQuotesEveryRefusalOfTheProfileEditor) {
    testsupport::TempHome home;
    testsupport::FakeMessages messages;
    struct Case { QString name, length; bool pauseOn; QString pause; };
    const Case cases[] = {
        {"", "60", false, ""},      // no name
        {"N", "4", false, ""},      // too short
        {"N", "151", false, ""},    // too long
        {"N", "60", true, ""},      // pause ticked, no number
        {"N", "60", true, "4"},     // pause too short
        {"N", "30", true, "30"},    // pause not within the length
    };
    const QStringList quoted = QuotedMessages("Page4.htm");
    ASSERT_FALSE(quoted.isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE((c.name + "/" + c.length + "/" + c.pause).toStdString());
        messages.shown.clear();
        wizard::frmNewProfile dialog;
        dialog.txtName->setText(c.name);
        dialog.txtLength->setText(c.length);
        dialog.chkPause->setChecked(c.pauseOn);
        dialog.txtPause->setText(c.pause);
        dialog.cmdOK_Click();
        ASSERT_EQ(messages.shown.size(), 1);
        const QString shown = messages.shown[0].prompt.simplified();
        EXPECT_TRUE(quoted.contains(shown)) << shown.toStdString();
    }
}

// What the topics tell of controls whose behaviour is easy to mistake: each row holds words the
// topic must say and words of a mistaken account it must not.
TEST(HelpTexts, TopicsTellWhatTheControlsDo) {
    testsupport::TempHome home;
    struct Case { QString topic; QStringList says, doesNotSay; };
    const QString kept = "A folder you type or pick with Browse is kept for next time: from the next start the "
                         "Save In boxes of the MP3, WMA and Wave pages show it (until then the other pages keep "
                         "what they show). A folder picked from the box's own list is used this time only.";
    const Case cases[] = {
        // Only the MP3 and WMA boxes store their folder, when typed or browsed; every box shows
        // it from the next start; the Wave box stores nothing.
        {"Page9.htm", {kept}, {"The box is shared"}},
        {"Page10.htm", {kept}, {"The box is shared"}},
        {"Page11.htm",
         {"At the start it shows the folder last typed or picked with Browse on the MP3 or WMA page.",
          "used this time only: it is not kept for next time"},
         {"The box is shared"}},
        // A track takes track 1's tags only when first shown; one never shown gets the
        // encoder's own (the MP3 encoder's defaults, none for WMA).
        {"Page9.htm",
         {"When a track is shown for the first time, its artist, album, year and genre start with track 1's",
          "a track shown before they were typed keeps its own",
          "a track never shown is tagged New Artist, New Album, this year and Other"},
         {"takes the one of track 1", "filling them in once is enough"}},
        {"Page10.htm",
         {"When a track is shown for the first time, these boxes start with track 1's values",
          "a track shown before they were typed keeps its own, and a track never shown has none"},
         {"A track without them takes those of track 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topic.toStdString());
        const QString words = TopicWords(c.topic);
        ASSERT_FALSE(words.isEmpty());
        for (const QString& s : c.says) EXPECT_TRUE(words.contains(s)) << "missing: " << s.toStdString();
        for (const QString& s : c.doesNotSay) EXPECT_FALSE(words.contains(s)) << "says: " << s.toStdString();
    }
}

class PreviewSliderText : public cdtest::DiscwrightTest {};

// The track page's preview: a click in the slider's groove moves the handle by the slider's page
// step (the preview tests hold the click to that), in seconds, towards the click; the topic says
// so with the same number of seconds, and not that the playback jumps to the click.
TEST_F(PreviewSliderText, TheTrackTopicTellsWhatAClickInTheGrooveDoes) {
    Open(BurnList({{Wav("a.wav", 5), QString("A")}}));
    const int step = w->sliPlayer->pageStep();

    const QStringList numbers{"zero", "one", "two", "three", "four", "five", "six", "seven", "eight",
                              "nine", "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen"};
    ASSERT_TRUE(step > 0 && step < numbers.size()) << step;
    const QString words = TopicWords("Page15.htm");
    EXPECT_TRUE(words.contains("a click in the groove beside the handle moves the handle " + numbers[step] +
                               " seconds towards the click, and the preview plays on from there"))
        << step;
    EXPECT_FALSE(words.contains("a click beside it moves the playback there"));
}

}  // namespace
