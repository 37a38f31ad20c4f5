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
        for (Step step : kSteps) {
            steps += stepEnables(step, role) ? 1 : 0;
        }
        EXPECT_EQ(steps, 1);
    }
    EXPECT_TRUE(stepEnables(Step::SelectFile, StepRole::OpenFile));
    EXPECT_TRUE(stepEnables(Step::Connect, StepRole::Disconnect));
    EXPECT_TRUE(stepEnables(Step::Upload, StepRole::Upload));
    EXPECT_TRUE(stepEnables(Step::Finished, StepRole::Finish));
}

// A step or role outside the table reads nothing outside it.
TEST(StepRulesTest, AStepOutOfRangeEnablesNothing) {
    for (int number : {0, 5, 200}) {
        for (StepRole role : kRoles) {
            EXPECT_FALSE(stepEnables(static_cast<Step>(number), role)) << number;
        }
    }
    EXPECT_FALSE(stepEnables(Step::SelectFile, static_cast<StepRole>(99)));
}

}  // namespace
