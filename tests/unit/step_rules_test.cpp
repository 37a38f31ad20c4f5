// The one table of what each step enables, which both four-step windows map to
// their controls.
#include <gtest/gtest.h>

#include "app/step_rules.h"

namespace {

constexpr StepRole kRoles[] = {StepRole::OpenFile,   StepRole::Port,     StepRole::Connect,
                               StepRole::Disconnect, StepRole::SpeedBox, StepRole::Upload,
                               StepRole::Finish};

// Each control belongs to one step: it is enabled there and nowhere else, so a
// user can never, say, open another file while connected.
TEST(StepRulesTest, EachRoleIsEnabledInExactlyOneStep) {
    for (StepRole role : kRoles) {
        SCOPED_TRACE(static_cast<int>(role));
        int steps = 0;
        for (int step = 0; step < kStepCount; ++step) {
            steps += stepEnables(step, role) ? 1 : 0;
        }
        EXPECT_EQ(steps, 1);
    }
    EXPECT_TRUE(stepEnables(kStepSelectFile, StepRole::OpenFile));
    EXPECT_TRUE(stepEnables(kStepConnect, StepRole::Disconnect));
    EXPECT_TRUE(stepEnables(kStepUpload, StepRole::Upload));
    EXPECT_TRUE(stepEnables(kStepFinished, StepRole::Finish));
}

// kStepUnchanged or a step beyond the last one reads nothing outside the table.
TEST(StepRulesTest, AStepOutOfRangeEnablesNothing) {
    for (int step : {kStepUnchanged, kStepCount, 1000}) {
        for (StepRole role : kRoles) {
            EXPECT_FALSE(stepEnables(step, role)) << step;
        }
    }
    EXPECT_FALSE(stepEnables(kStepSelectFile, static_cast<StepRole>(99)));
}

}  // namespace
