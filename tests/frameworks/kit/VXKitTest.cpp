/*
 * Checks two colour makers and VXArray::map, free functions that keep no state between the calls
 * made here. The colour makers signal refused input with an empty optional.
 */
#include "kit/VXKit.h"
#include "kit/VXArray.h"

#include <QString>

#include <gtest/gtest.h>

#include <limits>

TEST(VXKit, ColorWithRGBAScalesChannelsAndRefusesValuesAboveTheRange)
{
    const std::optional<QColor> white = colorWithRGBA(255, 255, 255, 1);
    ASSERT_TRUE(white);
    EXPECT_EQ(white->rgba(), qRgba(255, 255, 255, 255));

    const std::optional<QColor> teal = colorWithRGBA(0, 128, 128, 0.5);
    ASSERT_TRUE(teal);
    EXPECT_DOUBLE_EQ(teal->greenF(), 128.0 / 255);
    // 0.5 * 255 is 127.5, which has no exact 8-bit value, so one step of 1/255 is allowed.
    EXPECT_NEAR(teal->alphaF(), 0.5, 1.0 / 255);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double red, green, blue, alpha;
    };
    // NaN needs rows of its own: each ordered comparison with it is false, so a plain "greater
    // than 255" check would let it through.
    const Case refused[] = {
        { 256, 0, 0, 1 },
        { 0, 256, 0, 1 },
        { 0, 0, 256, 1 },
        { 0, 0, 0, 1.01 },
        { 0, 0, 0, -0.1 },
        { nan, 0, 0, 1 },
        { 0, 0, 0, nan },
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(colorWithRGBA(c.red, c.green, c.blue, c.alpha))
            << c.red << " " << c.green << " " << c.blue << " " << c.alpha;
    }
    // A channel below zero is accepted, whereas a negative alpha is refused above.
    EXPECT_TRUE(colorWithRGBA(-10, 0, 0, 0));
}

TEST(VXKit, ColorWithHexReadsThreePairs)
{
    const std::optional<QColor> orange = colorWithHexAndAlpha("FF8000", 0.5);
    ASSERT_TRUE(orange);
    EXPECT_EQ(orange->red(), 255);
    EXPECT_EQ(orange->green(), 128);
    EXPECT_EQ(orange->blue(), 0);
    EXPECT_NEAR(orange->alphaF(), 0.5, 1.0 / 255);

    struct Case {
        const char* hex;
        QRgb rgb;
    };
    // Each pair is read up to its first character that is not a hex digit, after a leading blank:
    // "1G" gives 1, " A" gives 10, and "GG" and "0x" give 0.
    const Case cases[] = {
        { "ff8000", qRgb(255, 128, 0) },
        { "GG0000", qRgb(0, 0, 0) },
        { "1G2H3Z", qRgb(1, 2, 3) },
        { " A0B0C", qRgb(10, 11, 12) },
        { "0x0x0x", qRgb(0, 0, 0) },
    };
    for (const Case& c : cases) {
        const std::optional<QColor> color = colorWithHexAndAlpha(c.hex, 1);
        ASSERT_TRUE(color) << c.hex;
        EXPECT_EQ(color->rgb(), c.rgb) << c.hex;
    }
    // The length must be exactly six, so a leading "#" makes the text too long.
    for (const char* refused : { "#FF8000", "FF800", "FF80000", "" }) {
        EXPECT_FALSE(colorWithHexAndAlpha(refused, 1)) << refused;
    }
    EXPECT_FALSE(colorWithHexAndAlpha("FF8000", 1.5));
}

TEST(VXArray, MapKeepsOnePlacePerElement)
{
    const std::vector<int> numbers { 1, 2, 3 };
    // An element mapped to nothing keeps its place as nullopt, so result indices still match the
    // input.
    const auto texts = VXArray::map(numbers, [](int number) -> std::optional<QString> {
        if (number == 2) {
            return std::nullopt;
        }
        return QString::number(number * 10);
    });
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], QString("10"));
    EXPECT_EQ(texts[1], std::nullopt);
    EXPECT_EQ(texts[2], QString("30"));
    EXPECT_TRUE(VXArray::map(std::vector<int> {}, [](int) { return std::optional<int>(1); }).empty());
}
