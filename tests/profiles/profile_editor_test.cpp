/*
 * Drives the new-profile dialog through its public widgets and slots, with message boxes captured
 * by testsupport::FakeMessages. The tests pin down the order of its OK checks, the widget that
 * takes focus when a check fails, and how the number and text boxes filter what is typed or
 * pasted. They also cover the half-length pause proposal and the description limit. The last test
 * replays every profile of the shipped profiles.xml through the same OK check, so the shipped list
 * and the dialog's rules must agree.
 */
#include "profile_fixture.h"

#include "core/numbers.h"
#include "wizard/frm_new_profile.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

using wizard::frmNewProfile;

namespace {

// One OK attempt: the four inputs, then the expected message title and text, and the objectName of
// the widget that must end up with focus.
struct EditorCase {
    QString name, length;
    bool pauseOn;
    QString pause;
    QString title, text, focus;  // empty title: accepted
};

}  // namespace

TEST(ProfileEditor, OkChecksInOrderWithFocusAndText) {
    testsupport::FakeMessages messages;
    // The first case has an empty name and a length of 4 but expects only the name message, so the
    // name is checked before the length, and the length before the pause. A length of 5 or 150
    // passes, and 4, 151 or an empty length fails. A pause must be at least 5 and strictly below
    // the length: 5 with 5 and 30 with 30 fail, while 5 with 6 passes.
    const EditorCase cases[] = {
        {"", "4", true, "", "Profile Name", "Please enter the profile's name.", "txtName"},
        {"N", "4", false, "", "Recording Length", "The recording length must be between 5 and 150 minutes.", "txtLength"},
        {"N", "151", false, "", "Recording Length", "The recording length must be between 5 and 150 minutes.", "txtLength"},
        {"N", "", false, "", "Recording Length", "The recording length must be between 5 and 150 minutes.", "txtLength"},
        {"N", "150", false, "", "", "", ""},
        {"N", "5", false, "", "", "", ""},
        {"N", "60", true, "", "Recording Pause", "Please enter a number between 1 and 5", "txtPause"},
        {"N", "60", true, "4", "Recording Pause", "The pause must be at least 5 minutes.", "txtPause"},
        {"N", "5", true, "5", "Recording Pause", "The pause must be less than the total recording time.", "txtPause"},
        {"N", "30", true, "30", "Recording Pause", "The pause must be less than the total recording time.", "txtPause"},
        {"N", "6", true, "5", "", "", ""},
    };
    for (const EditorCase& c : cases) {
        SCOPED_TRACE((c.name + "/" + c.length + "/" + c.pause).toStdString());
        messages.shown.clear();
        frmNewProfile dialog;
        // Shown so that isVisible() and focusWidget() carry meaning: an accepted OK hides the
        // dialog, and a refused one leaves it visible with focus on the box that failed.
        dialog.show();
        dialog.txtName->setText(c.name);
        dialog.txtLength->setText(c.length);
        dialog.chkPause->setChecked(c.pauseOn);
        dialog.txtPause->setText(c.pause);
        // -1 is neither Accepted nor Rejected, so a result still at -1 proves that the click did
        // neither.
        dialog.setResult(-1);
        dialog.cmdOK_Click();
        if (c.title.isEmpty()) {
            EXPECT_TRUE(messages.shown.isEmpty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.txtName->text(), c.name);  // the opener reads the values
            if (!c.pauseOn) {
                // On accept, an unticked pause is written back into txtPause as 0, whatever the
                // box held.
                EXPECT_EQ(dialog.txtPause->text(), "0");
            }
        } else {
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(messages.shown[0].title, c.title);
            EXPECT_EQ(messages.shown[0].prompt, c.text);
            EXPECT_EQ(messages.shown[0].style, 48);
            EXPECT_EQ(dialog.result(), -1);
            EXPECT_TRUE(dialog.isVisible());
            ASSERT_NE(dialog.focusWidget(), nullptr);
            EXPECT_EQ(dialog.focusWidget()->objectName(), c.focus);
        }
    }
}

TEST(ProfileEditor, NumberBoxesKeepOnlyAWholeNumberAndTheCaret) {
    struct Case { QString typed, shown; };
    // Typed key by key, the box keeps only digits and drops leading zeros: "0" leaves nothing,
    // "07" gives 7, and "1.5" gives 15 because the dot is refused before the 5 arrives.
    const Case cases[] = {{"12a", "12"}, {"abc", ""}, {"0", ""}, {"07", "7"}, {"1.5", "15"}, {"5", "5"}};
    frmNewProfile dialog;
    dialog.chkPause->setChecked(true);  // the pause box takes keys only while ticked
    for (QLineEdit* box : {dialog.txtLength, dialog.txtPause}) {
        for (const Case& c : cases) {
            box->clear();
            QTest::keyClicks(box, c.typed);
            EXPECT_EQ(box->text(), c.shown) << box->objectName().toStdString() << " " << c.typed.toStdString();
        }
    }
    // A pasted number with a fraction keeps its integer part.
    dialog.txtLength->clear();
    // Inserted in one step, the text is cut at its fraction instead: 92.7 gives 92, not 927.
    dialog.txtLength->insert("92.7");
    EXPECT_EQ(dialog.txtLength->text(), "92");
    // The caret is put back where it was.
    dialog.txtLength->setText("12");
    dialog.txtLength->setCursorPosition(0);
    // Typing 0 before 12 would give 012, so the leading zero is dropped and the caret stays at 1,
    // where the key landed.
    QTest::keyClicks(dialog.txtLength, "0");
    EXPECT_EQ(dialog.txtLength->text(), "12");
    EXPECT_EQ(dialog.txtLength->cursorPosition(), 1);
    dialog.txtLength->setCursorPosition(1);
    QTest::keyClicks(dialog.txtLength, "3");
    EXPECT_EQ(dialog.txtLength->text(), "132");
    EXPECT_EQ(dialog.txtLength->cursorPosition(), 2);
}

TEST(ProfileEditor, PauseBoxFollowsTheTickAndProposesHalfTheLength) {
    frmNewProfile dialog;
    dialog.show();  // Form_Activate
    EXPECT_FALSE(dialog.txtPause->isEnabled());
    EXPECT_FALSE(dialog.lblPause->isEnabled());
    dialog.txtLength->setText("91");
    dialog.chkPause->setChecked(true);
    EXPECT_TRUE(dialog.txtPause->isEnabled());
    EXPECT_TRUE(dialog.lblPause->isEnabled());
    // The proposal is half the length, rounded down: 91 / 2 = 45.
    EXPECT_EQ(dialog.txtPause->text(), "45");
    dialog.chkPause->setChecked(false);
    EXPECT_FALSE(dialog.txtPause->isEnabled());
    EXPECT_EQ(dialog.txtPause->text(), "45");  // unticking leaves the text
    dialog.txtLength->setText("1");
    // Cleared first so that an empty box shows no proposal rather than the 45 left from before,
    // since 1 / 2 rounds down to 0.
    dialog.txtPause->clear();
    dialog.chkPause->setChecked(true);
    EXPECT_EQ(dialog.txtPause->text(), "");  // no proposal for a length of 1
}

TEST(ProfileEditor, TextBoxesTurnClosingTagsHarmlessAndLimitTheDescription) {
    frmNewProfile dialog;
    dialog.txtName->setFocus();
    // When / follows <, a space goes between them, so a</b becomes a< /b; the caret ends at 5,
    // after the inserted space.
    QTest::keyClicks(dialog.txtName, "a</b");
    EXPECT_EQ(dialog.txtName->text(), "a< /b");
    EXPECT_EQ(dialog.txtName->cursorPosition(), 5);
    dialog.SetDescriptionText(QString(250, 'x'));
    EXPECT_EQ(dialog.DescriptionText().size(), frmNewProfile::kDescriptionMax);
    dialog.SetDescriptionText("one</two");
    EXPECT_EQ(dialog.DescriptionText(), "one< /two");

    // At the limit, typing in the middle is refused and the end of the text stays; a paste is
    // cut to what fits.
    const QString full = QString(100, 'x') + QString(100, 'y');
    dialog.SetDescriptionText(full);
    QTextCursor cursor = dialog.txtDescription->textCursor();
    cursor.setPosition(100);
    dialog.txtDescription->setTextCursor(cursor);
    dialog.txtDescription->setFocus();
    QTest::keyClicks(dialog.txtDescription, "Z");
    EXPECT_EQ(dialog.DescriptionText(), full);
    dialog.SetDescriptionText(full.left(198));
    cursor.setPosition(50);
    dialog.txtDescription->setTextCursor(cursor);
    // With 198 characters there is room for two more, so only AB of ABC goes in at 50, and the
    // caret ends after them at 52.
    dialog.txtDescription->insertPlainText("ABC");
    EXPECT_EQ(dialog.DescriptionText(), full.left(50) + "AB" + full.mid(50, 148));
    EXPECT_EQ(dialog.txtDescription->textCursor().position(), 52);
}

// Every ready-made profile passes the editor's own checks, and the file keeps CR LF line ends.
TEST(DefaultProfiles, EveryProfilePassesTheEditorAndTheFileIsCrLf) {
    testsupport::TempHome home;
    testsupport::FakeMessages messages;
    const QString path = PW_SOURCE_DIR "/assets/profiles.xml";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.startsWith("<XML Version=\"Cobaltmere\">\r\n<Param Name=\"LastUsed\" Value=\" 0\" />\r\n"));
    EXPECT_TRUE(bytes.endsWith("</XML>\r\n"));
    // Equal counts mean every LF has a CR before it and every CR has an LF after it, so the file
    // holds no bare line end of either kind.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    EXPECT_EQ(bytes.count("\r"), bytes.count("\r\n"));

    QStringList sections;
    settings::ListSections(sections, path);
    ASSERT_GE(sections.size(), 6);
    for (int i = 0; i < sections.size(); ++i) {
        const QString s = sections[i];
        SCOPED_TRACE(s.toStdString());
        EXPECT_EQ(s, QString("Profile%1").arg(i));
        const QString name = settings::ReadSetting("ProfileName", s, path, "");
        const QString description = settings::ReadSetting("Description", s, path, "");
        const QString length = settings::ReadSetting("RecordLength", s, path, "");
        const QString pause = settings::ReadSetting("Pause", s, path, "");
        EXPECT_FALSE(description.isEmpty());
        EXPECT_LE(description.size(), 200);
        frmNewProfile dialog;
        dialog.txtName->setText(name);
        dialog.txtLength->setText(length);
        // A pause of 0 stays unticked; on accept the dialog writes 0 back into txtPause, so the
        // pause comparison below still matches the stored 0.
        if (core::Val(pause) != 0) {
            dialog.chkPause->setChecked(true);
            dialog.txtPause->setText(pause);
        }
        dialog.SetDescriptionText(description);
        dialog.setResult(-1);
        dialog.cmdOK_Click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.txtName->text(), name);  // nothing cut by the box limits
        EXPECT_EQ(dialog.txtLength->text(), length);
        EXPECT_EQ(dialog.txtPause->text(), pause);
        EXPECT_EQ(dialog.DescriptionText(), description);
    }
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.Prompts().join(" | ").toStdString();
}
