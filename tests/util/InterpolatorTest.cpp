/*
 * Checks that step() covers a fixed share of the remaining gap: from 0 towards 10 at 0.3 it
 * reaches 3, then 3 + 0.3 * 7 = 5.1.
 */
#include "util/Interpolator.h"

#include <gtest/gtest.h>

TEST(InterpolatorTest, eachStepCoversTheRateOfTheRemainingDistance)
{
    Interpolator value(0, 10, 0.3f);
    value.step();
    EXPECT_FLOAT_EQ(value.current, 3.0f);
    value.step();
    EXPECT_FLOAT_EQ(value.current, 5.1f);
    EXPECT_FLOAT_EQ(value.target, 10.0f);
    EXPECT_FLOAT_EQ(value.rate, 0.3f);

    // The copy moves on alone: 5.1 + 0.3 * (-10 - 5.1) = 0.57.
    Interpolator copy(value);
    copy.target = -10;
    copy.step();
    EXPECT_NEAR(copy.current, 0.57f, 1e-5f);
    EXPECT_FLOAT_EQ(value.target, 10.0f);

    Interpolator jump(2, 8, 1.0f);
    jump.step();
    EXPECT_FLOAT_EQ(jump.current, 8.0f);
}
