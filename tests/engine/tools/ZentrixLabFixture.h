#pragma once
// The widget tests' fixture: a lab rig over a null window of 800 x 600 on
// the installed manual clock, with the pointer outside the window.
#include <gtest/gtest.h>

#include "tests/engine/tools/ZentrixLabRig.h"

class WidgetTest : public ::testing::Test {
protected:
    WidgetTest() { win_.null->SetMousePosition({-50, -50}); }
    // Runs what is pending and forgets the sounds and messages it produced.
    void Settle() {
        rig_.Wait(20);
        rig_.TakeSounds();
        rig_.TakeMessages();
    }

    testing_support::ScopedProgramDir dir_;
    testing_support::ScopedManualClock clock_;
    display_test::NullWindowRig win_{{0, 0, lab::LabRig::kWidth, lab::LabRig::kHeight}};
    lab::LabRig rig_{win_.window.get(), *clock_};
};
