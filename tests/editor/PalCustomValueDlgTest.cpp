/*
 * Builds the small dialogs for custom values through their factory calls and reads back title, id,
 * labels and spin box limits. One helper compares the fields by index, so a test lists them in the
 * dialog's own order. No dialog is shown: values go in through the factory or the spin box and
 * come out through the box or Value().
 */
#include <algorithm>

#include <QLabel>
#include <QSpinBox>

#include <gtest/gtest.h>

#include "editor/PalCustomValueDlg.h"
#include "editor/QtCustomValueDialogs.h"

namespace {

struct FieldText {
    QString label;
    int low;
    int high;
    int value;
};

void ExpectFields(const CPalCustomValueDlg& dialog, const std::vector<FieldText>& fields)
{
    const auto labels = dialog.findChildren<QLabel*>();
    for (std::size_t index = 0; index < fields.size(); ++index) {
        QSpinBox* box = dialog.FieldBox(static_cast<int>(index));
        EXPECT_EQ(box->minimum(), fields[index].low);
        EXPECT_EQ(box->maximum(), fields[index].high);
        EXPECT_EQ(box->value(), fields[index].value);
        // The label is found by its buddy and not by position, which also proves that its shortcut
        // leads to this box.
        const auto label = std::find_if(labels.begin(), labels.end(), [&](QLabel* l) { return l->buddy() == box; });
        ASSERT_NE(label, labels.end());
        EXPECT_EQ((*label)->text(), fields[index].label);
    }
}

TEST(PalCustomValueDlg, CarriesTheTextsAndLimits)
{
    const auto rest = CQtCustomValueDialogs::MakeRestDialog(2);
    EXPECT_EQ(rest->windowTitle(), "Multiple-measure Rest");
    EXPECT_EQ(rest->property("dialogId").toInt(), 146);
    ExpectFields(*rest, {{"Measure &Count:", 1, 127, 2}});

    const auto time = CQtCustomValueDialogs::MakeTimeSignatureDialog(3, 8);
    EXPECT_EQ(time->windowTitle(), "Time Signature");
    EXPECT_EQ(time->property("dialogId").toInt(), 147);
    ExpectFields(*time, {{"&Numerator:", 1, 64, 3}, {"&Denominator:", 1, 64, 8}});

    const auto group = CQtCustomValueDialogs::MakeRhythmicGroupDialog(3, 1);
    EXPECT_EQ(group->windowTitle(), "Rhythmic Groups");
    EXPECT_EQ(group->property("dialogId").toInt(), 148);
    ExpectFields(*group, {{"&Divisions", 1, 64, 3}, {"&Value", 1, 64, 1}});
    const auto labels = group->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == ":"; }));
}

TEST(PalCustomValueDlg, FieldsRefuseValuesOutsideTheirRange)
{
    // A spin box clamps instead of refusing: the starting 200 becomes 127, and a later 0 becomes
    // 1.
    const auto rest = CQtCustomValueDialogs::MakeRestDialog(200);
    EXPECT_EQ(rest->Value(0), 127);
    rest->FieldBox(0)->setValue(0);
    EXPECT_EQ(rest->Value(0), 1);
}

} // namespace
