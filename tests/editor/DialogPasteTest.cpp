// The paste options dialog: how it opens from the remembered choices, what each click changes at once, the check
// box that suppresses it until the next Paste command, and Cancel keeping the choices.

#include <QCheckBox>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "editor/DialogPaste.h"
#include "platform/Controls.h"

namespace {

// Each test fills a CPasteContext, builds the dialog on it and compares the buttons, found by
// control id, with the context's options. The dialog writes every tested click straight into the
// context, so the options are read without accepting the dialog, and a second dialog on the same
// context shows what the first one left behind.
QRadioButton* Radio(QDialog& dialog, int id)
{
    return platform::FindControl<QRadioButton>(&dialog, id);
}

TEST(DialogPaste, OpensFromTheRememberedChoices)
{
    struct Case {
        std::uint8_t insert, replace, before;
        int checked;
        bool sidesEnabled;
    };
    // Merge has no option of its own: it is what both flags at 0 mean. The two sides are enabled
    // in the Insert row only.
    const Case cases[] = {
        {0, 0, 1, CDialogPaste::kMerge, false},
        {0, 1, 1, CDialogPaste::kReplace, false},
        {1, 0, 0, CDialogPaste::kInsert, true},
    };
    for (const Case& c : cases) {
        CPasteContext context;
        context.Options().insertBars = c.insert;
        context.Options().replaceBars = c.replace;
        context.Options().beforeBarline = c.before;
        CDialogPaste dialog(context);
        for (int id : {CDialogPaste::kMerge, CDialogPaste::kInsert, CDialogPaste::kReplace})
            EXPECT_EQ(Radio(dialog, id)->isChecked(), id == c.checked) << id;
        EXPECT_EQ(Radio(dialog, CDialogPaste::kBefore)->isEnabled(), c.sidesEnabled);
        EXPECT_EQ(Radio(dialog, CDialogPaste::kAfter)->isEnabled(), c.sidesEnabled);
        // The side shows the remembered value even while it is disabled, as in the first two rows,
        // where it is 1.
        EXPECT_EQ(Radio(dialog, CDialogPaste::kBefore)->isChecked(), c.before == 1);
        EXPECT_EQ(dialog.property("dialogId").toInt(), CDialogPaste::kDialogId);
    }
}

TEST(DialogPaste, ClicksChangeTheChoicesAtOnceAndCancelKeepsThem)
{
    CPasteContext context;
    {
        CDialogPaste dialog(context);
        Radio(dialog, CDialogPaste::kInsert)->click();
        EXPECT_TRUE(Radio(dialog, CDialogPaste::kBefore)->isEnabled()) << "only Insert new bars enables the sides";
        EXPECT_EQ(context.Options().insertBars, 1);
        Radio(dialog, CDialogPaste::kAfter)->click();
        EXPECT_EQ(context.Options().beforeBarline, 0);
        Radio(dialog, CDialogPaste::kReplace)->click();
        EXPECT_FALSE(Radio(dialog, CDialogPaste::kBefore)->isEnabled());
        EXPECT_EQ(context.Options().insertBars, 0);
        EXPECT_EQ(context.Options().replaceBars, 1);
        auto* box = platform::FindControl<QCheckBox>(&dialog, CDialogPaste::kShowAgain);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isChecked());
        box->click();
        // The box opens checked, so this one click clears the flag in the context, again before
        // the dialog closes.
        EXPECT_FALSE(context.GetShowOptionsDialog());
        dialog.reject();
    }
    // Cancel undoes nothing.
    EXPECT_EQ(context.Options().replaceBars, 1);
    EXPECT_EQ(context.Options().beforeBarline, 0);
    // This dialog starts from the Replace left by the rejected one. Choosing Merge then has to
    // take replaceBars from 1 back to 0.
    CDialogPaste again(context);
    EXPECT_TRUE(Radio(again, CDialogPaste::kReplace)->isChecked());
    Radio(again, CDialogPaste::kMerge)->click();
    EXPECT_EQ(context.Options().insertBars, 0);
    EXPECT_EQ(context.Options().replaceBars, 0);
}

} // namespace
