// The line scanner's cutting rules, one table per rule.
#include <gtest/gtest.h>

#include <optional>

#include "settings/settings_detail.h"
#include "support/test_paths.h"

namespace settings::detail {
namespace {

struct TextCase {
    const char* in;
    const char* out;
};

TEST(SettingsText, StripQuotesRemovesOneQuoteAtEachEnd) {
    const TextCase cases[] = {
        {" \"x\" ", "x"}, {"\"\"", ""}, {"\"", ""}, {"\"a", "a"}, {"a\"", "a"},
        {" \"a\"\" ", "a\""}, {"\" a \"", " a "}, {"x", "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(StripQuotes(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(SettingsText, LineKinds) {
    struct Case {
        const char* line;
        bool open;
        bool close;
    } const cases[] = {
        {"<A>", true, false},
        {"<Track Detection>", true, false},
        {"</A>", false, true},
        {"</XML>", false, true},
        {"<XML Version=\"Cobaltmere\">", true, false},
        {"<Param Name=\"K\" Value=\"V\" />", false, false},
        // A key line whose value holds "</" is still no close tag.
        {"<Param Name=\"K\" Value=\"a</Sec>\" />", false, false},
        {"<A/>", false, false},
        {"<A", false, false},
        {"A>", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsOpenTag(QString::fromUtf8(c.line)), c.open) << c.line;
        EXPECT_EQ(IsCloseTag(QString::fromUtf8(c.line)), c.close) << c.line;
    }
}

TEST(SettingsText, TagNamesAndLinesThatCannotBeCut) {
    EXPECT_EQ(OpenTagName("<Track Detection>"), QString("Track Detection"));
    EXPECT_EQ(OpenTagName("<A> tail"), QString("A"));
    EXPECT_EQ(OpenTagName("><A"), std::nullopt);
    EXPECT_EQ(CloseTagName("</Messages>"), QString("Messages"));
    EXPECT_EQ(CloseTagName("ab>"), QString(""));
    // No ">" or one among the first two characters: the line cannot be cut.
    EXPECT_EQ(CloseTagName("plain text"), std::nullopt);
    EXPECT_EQ(CloseTagName("<>"), std::nullopt);
    EXPECT_EQ(CloseTagName(">"), std::nullopt);
}

struct CutCase {
    const char* line;
    std::optional<const char*> main;  // nullopt: the line cannot be cut
    const char* cd;
};

TEST(SettingsText, GetParamName) {
    const CutCase cases[] = {
        {"", "", ""},
        {"<Sec>", "", ""},
        {"<Param Name=\"Key\" Value=\"V\" />", "Key", "Key"},
        {"<Param Name=\"K\" Value=\"V\" />", "K", "K"},
        // A blank before "=" shifts the cut by one; the quote it then takes is stripped.
        {"<Param Name =\"Key\" Value=\"V\" />", "Key", "Key"},
        {"<Param Name = \"Key\" Value=\"V\" />", "Key", "Key"},
        // "/>" but no double quote after the "=": only the CD program's copy passes over it.
        {"<Param Name=K />", std::nullopt, ""},
        {"<Param Name=\"K />", std::nullopt, ""},
        // A line that also holds "</": the text between the first "<" and the next ">".
        {"</x/>", "/x/", "/x/"},
        {"<K>v</K> />", "K", "K"},
        {"<Param Name=\"Key\" Value=\"a</b>\" />", "Key", "Key"},
    };
    for (const auto& c : cases) {
        const QString line = QString::fromUtf8(c.line);
        const auto main = GetParamName(line, Flavour::Main);
        if (c.main)
            EXPECT_EQ(main, QString::fromUtf8(*c.main)) << c.line;
        else
            EXPECT_EQ(main, std::nullopt) << c.line;
        EXPECT_EQ(GetParamName(line, Flavour::CdProgram), QString::fromUtf8(c.cd)) << c.line;
    }
}

TEST(SettingsText, GetParamValue) {
    struct Case {
        const char* line;
        std::optional<const char*> value;
    } const cases[] = {
        {"<Param Name=\"K\" Value=\"V\" />", "V"},
        {"     <Param Name=\"K\" Value=\"V\" />  ", "V"},
        {"<Param Name=\"RecordDirectory\" Value=\"C:\\Temp\\\" />", "C:\\Temp\\"},
        {"<Param Name=\"K\" Value=\" 1\" />", "1"},
        {"<Param Name=\"K\" Value=\"a \" />", "a "},
        {"<Param Name=\"K\" Value=\"\" />", ""},
        {"<Param Name=\"K\" Value=\"say \"hi\"\" />", "say \"hi\""},
        {"<Param Name=\"K\" value=\"lower\" />", "lower"},
        // A blank between VALUE and "=" is tolerated.
        {"<Param Name=\"K\" Value = \"V\" />", "V"},
        // Without its closing quote the value reads as "".
        {"<Param Name=\"K\" Value=\"abc />", ""},
        // "</" in a line: the text between the first ">" and the next "<".
        {"<K>v</K>", "v"},
        // A key line keeps its attribute form whatever its value holds.
        {"<Param Name=\"K\" Value=\"a</b\" />", "a</b"},
        {"<K>v</K> />", "v"},
    };
    for (const auto& c : cases) {
        const auto value = GetParamValue(QString::fromUtf8(c.line));
        if (c.value)
            EXPECT_EQ(value, QString::fromUtf8(*c.value)) << c.line;
        else
            EXPECT_EQ(value, std::nullopt) << c.line;
    }
}

TEST(SettingsText, SplitSectionPath) {
    struct Case {
        const char* path;
        QStringList components;
    } const cases[] = {
        {"", {""}},
        {"A", {"A"}},
        {"\\", {""}},
        {"A\\B", {"A", "B"}},
        {"\\A\\B\\", {"A", "B"}},
        {"A\\\\B\\\\", {"A", "B"}},
        {"\\\\A", {"", "A"}},
        {"Advanced\\Track Detection", {"Advanced", "Track Detection"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitSectionPath(QString::fromUtf8(c.path)), c.components) << c.path;
}

TEST(SettingsText, NonNegative) {
    EXPECT_EQ(NonNegative(-1), 0);
    EXPECT_EQ(NonNegative(INT16_MIN), 0);
    EXPECT_EQ(NonNegative(0), 0);
    EXPECT_EQ(NonNegative(7), 7);
}

TEST(SettingsText, KeyLineNeverBreaksTheLineOrClosesATag) {
    EXPECT_EQ(KeyLine("Mixer", "0", 5), "     <Param Name=\"Mixer\" Value=\"0\" />");
    EXPECT_EQ(KeyLine("K", "a\r\nb\rc\nd", 0), "<Param Name=\"K\" Value=\"a  b c d\" />");
    EXPECT_EQ(KeyLine("K", "x</y></</", 0), "<Param Name=\"K\" Value=\"x< /y>< /< /\" />");
    // Quotes inside a value are written as they are and read back.
    EXPECT_EQ(GetParamValue(KeyLine("K", "say \"hi\"", 0)), QString("say \"hi\""));
}

}  // namespace
}  // namespace settings::detail

namespace settings {
namespace {

// What the tag pages show after a save is exactly what a read gives back.
TEST(StoredValue, EqualsTheStoresRoundTrip) {
    testsupport::TempHome home;
    SetFlavour(Flavour::Main);
    const QString file = home.File("recording.xml");
    const QStringList values{"plain", "\"Live\"", "=x", "  lead", "a</b", "two\r\nlines",
                             QString::fromUtf8("Café–東京"), "", "\"", "=\"=y", "trail  ",
                             "Value=\"q\"", "<Param Name=\"x\">"};
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        ASSERT_TRUE(WriteSetting(value, "Name", "Track1", file));
        EXPECT_EQ(StoredValue(value), ReadSetting("Name", "Track1", file, "<absent>"));
    }
    EXPECT_EQ(StoredValue("\"Live\""), "Live\"");
    EXPECT_EQ(StoredValue("=x"), "x");
}

}  // namespace
}  // namespace settings
