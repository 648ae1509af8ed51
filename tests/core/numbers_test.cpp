// Number and text helpers: the parsing and rounding rules other code relies on.
#include "core/numbers.h"

#include <gtest/gtest.h>
#include <QLocale>
#include <cmath>

using namespace core;

TEST(Numbers, ValReadsTheLeadingNumberOnly) {
    struct Case { const char* text; double value; };
    const Case cases[] = {
        {"12a", 12}, {" 3", 3}, {"  \t-4.25xyz", -4.25}, {"abc", 0}, {"", 0}, {"+7", 7},
        {"1.5e3 Hz", 1500}, {"2e", 2}, {"2e-1", 0.2}, {".5", 0.5}, {"-.5", -0.5}, {".", 0},
        {"1,5", 1},  // a comma ends the number whatever the locale says
        {"44100", 44100}, {"- 3", 0}, {"3 4", 3},
    };
    QLocale::setDefault(QLocale(QLocale::German));
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(c.text)), c.value) << c.text;
    QLocale::setDefault(QLocale::c());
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

TEST(Numbers, InStrAndMidCountFromOne) {
    EXPECT_EQ(InStr("abcabc", "b"), 2);
    EXPECT_EQ(InStr("abcabc", "b", 3), 5);
    EXPECT_EQ(InStr("abcabc", "x"), 0);
    EXPECT_EQ(InStr("abc", "c", 9), 0);
    EXPECT_EQ(InStr("abc", "", 2), 2);
    EXPECT_EQ(InStr("", ""), 0);
    EXPECT_EQ(InStr("abc", "a", 0), 1);  // a start before the text starts at its first character

    EXPECT_EQ(Mid("Hello", 2), "ello");
    EXPECT_EQ(Mid("Hello", 2, 3), "ell");
    EXPECT_EQ(Mid("Hello", 5, 10), "o");
    EXPECT_EQ(Mid("Hello", 6), "");
    EXPECT_EQ(Mid("Hello", 2, 0), "");
}

TEST(Numbers, TrimBlanksTouchesSpacesOnly) {
    EXPECT_EQ(TrimBlanks("  a b  "), "a b");
    EXPECT_EQ(TrimBlanks("\ta \n"), "\ta \n");
    EXPECT_EQ(TrimBlanks(" \t x\t "), "\t x\t");
    EXPECT_EQ(TrimBlanks("   "), "");
}

TEST(Numbers, UCaseKeepsTheLength) {
    EXPECT_EQ(UCase("Line In 2"), "LINE IN 2");
    const QString german = QString::fromUtf8("straße");
    EXPECT_EQ(UCase(german).size(), german.size());  // ß has no one-letter capital
    EXPECT_EQ(UCase(QString::fromUtf8("éà")), QString::fromUtf8("ÉÀ"));
}

TEST(Numbers, NumberTextIsTheShortestDecimal) {
    struct Case { double value; const char* text; };
    const Case cases[] = {{92, "92"}, {1.5, "1.5"}, {0, "0"}, {-0.0, "0"}, {-3, "-3"},
                          {0.1, "0.1"}, {1.25, "1.25"}, {44100, "44100"}, {1e12, "1000000000000"},
                          {2.0 / 3.0, "0.6666666666666666"}};
    for (const auto& c : cases) EXPECT_EQ(NumberText(c.value), QString(c.text)) << c.value;
}
