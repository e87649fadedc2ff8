/*
 * Runs note velocities through a VelocityCurve of each kind and compares the results with fixed
 * values, then with rules that hold from 1 to 127. A curve gets its kind from the constructor or
 * from a later kind() call, and both ways are used here. The last test checks the text forms:
 * name() and parse() undo each other, while label() is for display.
 */
#include "midi/VelocityCurve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Kind = VelocityCurve::Kind;

} // namespace

TEST(VelocityCurveTest, EachCurveMapsVelocitiesRoundedIntoOneTo127)
{
    struct Row {
        Kind kind;
        unsigned char in, out;
    };
    // soft: 127 (v / 127)^0.6; hard: exponent 1.6.
    const Row rows[] = {
        { Kind::LINEAR, 1, 1 },
        { Kind::LINEAR, 64, 64 },
        { Kind::LINEAR, 127, 127 },
        { Kind::SOFT, 1, 7 },
        { Kind::SOFT, 32, 56 },
        { Kind::SOFT, 64, 84 },
        { Kind::SOFT, 127, 127 },
        { Kind::HARD, 1, 1 },
        { Kind::HARD, 10, 2 },
        { Kind::HARD, 64, 42 },
        { Kind::HARD, 127, 127 },
        { Kind::FIXED, 1, 100 },
        { Kind::FIXED, 127, 100 },
    };
    for (const Row& row : rows) {
        const VelocityCurve curve(row.kind);
        EXPECT_EQ(curve.apply(row.in), row.out)
            << VelocityCurve::name(row.kind) << " " << int(row.in);
    }
    // One curve switched from kind to kind, so a setting left over from the kind before would
    // show. SOFT's exponent is below 1 and can only raise a velocity; HARD's is above 1 and can
    // only lower it, down to the floor of 1: 127 (1 / 127)^1.6 is about 0.05.
    VelocityCurve curve;
    for (Kind kind : { Kind::LINEAR, Kind::SOFT, Kind::HARD, Kind::FIXED }) {
        curve.kind(kind);
        EXPECT_EQ(curve.apply(0), 0) << "a note-off stays one";
        for (unsigned int v = 1; v < 128; ++v) {
            const unsigned int out = curve.apply(static_cast<unsigned char>(v));
            EXPECT_TRUE(out >= 1 && out <= 127);
            if (kind == Kind::SOFT) {
                EXPECT_GE(out, v);
            } else if (kind == Kind::HARD) {
                EXPECT_LE(out, v);
            }
        }
    }
}

TEST(VelocityCurveTest, NamesRoundTrip)
{
    for (Kind kind : { Kind::LINEAR, Kind::SOFT, Kind::HARD, Kind::FIXED })
        EXPECT_EQ(VelocityCurve::parse(VelocityCurve::name(kind)), kind);
    EXPECT_STREQ(VelocityCurve::label(Kind::SOFT), "Soft");
    // The capitalised spelling is refused: parse() takes what name() gives.
    EXPECT_FALSE(VelocityCurve::parse("Linear"));
}
