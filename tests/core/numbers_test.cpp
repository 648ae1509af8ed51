// Number and text helpers: the parsing and rounding rules other code relies on.
#include "core/numbers.h"

#include <gtest/gtest.h>
#include <QLocale>
#include <cmath>
#include <optional>
#include <string>

using namespace core;

TEST(Numbers, ValReadsTheLeadingNumberOnly) {
    struct Case { const char* text; double value; };
    const Case cases[] = {
        {"12a", 12}, {" 3", 3}, {"  \t-4.25xyz", -4.25}, {"abc", 0}, {"", 0}, {"+7", 7},
        {"1.5e3 Hz", 1500}, {"2e", 2}, {"2e-1", 0.2}, {".5", 0.5}, {"-.5", -0.5}, {".", 0},
        {"1,5", 1},  // a comma ends the number whatever the locale says
        {"44100", 44100}, {"- 3", 0}, {"3 4", 3},
    };
    const QLocale before;  // whatever the program had, not "C"
    QLocale::setDefault(QLocale(QLocale::German));
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(c.text)), c.value) << c.text;
    QLocale::setDefault(before);
    EXPECT_TRUE(std::isinf(Val("1e999")));
    EXPECT_EQ(Val("1e-999"), 0.0);
}

TEST(Numbers, CIntRoundsHalvesToEven) {
    struct Case { double value; int64_t whole; };
    const Case cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2},
                          {2.4999, 2}, {2.5001, 3}, {-0.4, 0}, {1e10 + 0.5, 10000000000}};
    for (const auto& c : cases) EXPECT_EQ(CInt(c.value), c.whole) << c.value;
    EXPECT_EQ(CInt(std::nan("")), 0);
    EXPECT_EQ(CInt(1e300), INT64_MAX);
}

TEST(Numbers, IntIsTheFloor) {
    EXPECT_EQ(Int(-1.5), -2);
    EXPECT_EQ(Int(1.999), 1);
    EXPECT_EQ(Int(-2), -2);
}

TEST(Numbers, InStrCountsFromOne) {
    struct Case { const char* text; const char* find; qsizetype start; qsizetype at; };
    const Case cases[] = {
        {"abcabc", "b", 1, 2}, {"abcabc", "b", 3, 5}, {"abcabc", "x", 1, 0}, {"abc", "c", 3, 3},
        {"abc", "c", 9, 0}, {"abc", "", 2, 2}, {"abc", "", 3, 3}, {"abc", "", 4, 0}, {"", "", 1, 0},
        {"abc", "c", 4, 0},
        // A start before the text is no search at all: the settings scanner never finds a
        // quote or a ">" there, so neither does the shared helper.
        {"abc", "a", 0, 0}, {"abc", "a", -3, 0},
        // Positions count UTF-16 units, as Mid cuts them.
        {"\xF0\x90\x90\xA8=x", "=", 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.find + " from " + std::to_string(c.start));
        EXPECT_EQ(InStr(QString::fromUtf8(c.text), QString::fromUtf8(c.find), c.start), c.at);
    }
}

TEST(Numbers, MidCutsOrRefusesTheCut) {
    struct Case { const char* text; qsizetype start; qsizetype length; std::optional<const char*> cut; };
    const Case cases[] = {
        {"Hello", 2, 3, "ell"}, {"Hello", 5, 10, "o"}, {"Hello", 2, 0, ""}, {"Hello", 6, 1, ""},
        {"Hello", 9, 2, ""},
        // A negative length or a start before the text: the cut cannot be made (the settings
        // scanner fails on such a line), never "to the end" nor "from the first character".
        {"Hello", 2, -1, std::nullopt}, {"Hello", 0, 2, std::nullopt}, {"", 1, -1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.start) + "," + std::to_string(c.length));
        const auto cut = Mid(QString::fromUtf8(c.text), c.start, c.length);
        if (c.cut)
            EXPECT_EQ(cut, QString::fromUtf8(*c.cut));
        else
            EXPECT_EQ(cut, std::nullopt);
    }
    EXPECT_EQ(Mid("Hello", 2), QString("ello"));
    EXPECT_EQ(Mid("Hello", 6), QString(""));
    EXPECT_EQ(Mid("Hello", 0), std::nullopt);
}

TEST(Numbers, TrimBlanksTouchesSpacesOnly) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"  a b  ", "a b"}, {"\ta \n", "\ta \n"}, {" \t x\t ", "\t x\t"}, {"   ", ""}, {"", ""},
        {" \t<A> ", "\t<A>"},
    };
    for (const auto& c : cases) EXPECT_EQ(TrimBlanks(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(Numbers, UCaseKeepsTheLength) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"Line In 2", "LINE IN 2"},
        {"straße value äb", "STRAßE VALUE ÄB"},  // ß has no one-letter capital
        {"éà", "ÉÀ"},
        // Letters outside the basic plane are one character in two units: upper-cased as one, so
        // a key or section name written in them matches whatever its case (Deseret long i).
        {"\xF0\x90\x90\xA8x", "\xF0\x90\x90\x80X"},
        {"a\xF0\x90\x90\xA8\xF0\x90\x90\x80", "A\xF0\x90\x90\x80\xF0\x90\x90\x80"},
        // Already capital, or without case: unchanged.
        {"\xF0\x9F\x8E\xB5 1", "\xF0\x9F\x8E\xB5 1"},
    };
    for (const auto& c : cases) {
        const QString in = QString::fromUtf8(c.in);
        SCOPED_TRACE(c.in);
        EXPECT_EQ(UCase(in), QString::fromUtf8(c.out));
        EXPECT_EQ(UCase(in).size(), in.size());
    }
    // A lone surrogate (a cut through a pair) stays as it is.
    const QString lone(QChar(0xD801));
    EXPECT_EQ(UCase(lone + "a"), lone + "A");
}

TEST(Numbers, NumberTextIsTheShortestDecimal) {
    struct Case { double value; const char* text; };
    const Case cases[] = {{92, "92"}, {1.5, "1.5"}, {0, "0"}, {-0.0, "0"}, {-3, "-3"},
                          {0.1, "0.1"}, {1.25, "1.25"}, {44100, "44100"}, {1e12, "1000000000000"},
                          {2.0 / 3.0, "0.6666666666666666"}};
    for (const auto& c : cases) EXPECT_EQ(NumberText(c.value), QString(c.text)) << c.value;
}
