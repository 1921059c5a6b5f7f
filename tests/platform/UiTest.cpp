#include "platform/ui/Ui.h"

#include <gtest/gtest.h>

using namespace qor;

TEST(Ui, UnattendedQuestionsTakeTheirCancelLikeAnswer)
{
    struct Case {
        int style;
        int tested;     // answer of a test without a queued one
        int unattended; // answer when nobody is there
    };
    const Case cases[] = {
        {ui::YesNo | ui::Question, ui::Yes, ui::No},
        {ui::YesNoCancel | ui::Exclamation, ui::Yes, ui::Cancel},
        {ui::OKCancel, ui::OK, ui::Cancel},
        {ui::AbortRetryIgnore, ui::Abort, ui::Abort},
        {ui::OKOnly | ui::Information, ui::OK, ui::OK},
    };
    for (const Case& c : cases) {
        ui::testing::enable();
        EXPECT_EQ(ui::MsgBox("Confirma a exclusão?", c.style), c.tested) << c.style;
        ui::testing::enableUnattended();
        EXPECT_EQ(ui::MsgBox("Confirma a exclusão?", c.style), c.unattended) << c.style;
        // An answer queued on purpose still counts.
        ui::testing::queueAnswer(ui::Yes);
        EXPECT_EQ(ui::MsgBox("Confirma a exclusão?", c.style), ui::Yes) << c.style;
    }
    ui::testing::enable();
    ui::testing::clear();
}
