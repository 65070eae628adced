#include <gtest/gtest.h>

#include <memory>

#include "notation/Alterations.h"

namespace {

TAlterations WithStep(std::size_t step, std::int8_t alteration)
{
    TAlterations states{};
    states[step] = alteration;
    return states;
}

// Holders of one pair share a single entry, counted, until the last lets go; a pair let go and asked for again
// (or asked for right after another) is made anew, and a closed set of holders leaves the table as it found it.
TEST(SharedAccidentalStates, HoldersShareOneCountedEntryUntilTheLastLetsGo)
{
    const TAlterations sharp = WithStep(30, 1);
    const TAlterations flat = WithStep(30, -1);
    const std::size_t before = CSharedAccidentalStates::CountShared();
    {
        auto first = std::make_unique<CSharedAccidentalStates>();
        CSharedAccidentalStates second;
        CSharedAccidentalStates third;
        first->Set(sharp, sharp);
        second.Set(sharp, sharp);
        EXPECT_EQ(&first->Before(), &second.Before()) << "alike pairs are held once";
        EXPECT_EQ(CSharedAccidentalStates::CountShared(), before + 1);

        third.Set(flat, sharp);
        EXPECT_EQ(CSharedAccidentalStates::CountShared(), before + 2);
        // The pair taken last loses its only holder, then is asked for again.
        third.Set(TAlterations{}, TAlterations{});
        EXPECT_EQ(CSharedAccidentalStates::CountShared(), before + 1);
        third.Set(flat, sharp);
        EXPECT_EQ(third.Before(), flat);
        EXPECT_EQ(third.After(), sharp);
        EXPECT_EQ(CSharedAccidentalStates::CountShared(), before + 2);

        // A holder taking the pair another took before: both counted, so one letting go keeps it for the other.
        CSharedAccidentalStates fourth;
        fourth.Set(sharp, sharp);
        first.reset();
        second.Set(flat, sharp);
        EXPECT_EQ(CSharedAccidentalStates::CountShared(), before + 2);
        EXPECT_EQ(fourth.Before(), sharp);
        const CSharedAccidentalStates copy(fourth);
        EXPECT_EQ(&copy.After(), &fourth.After());
    }
    EXPECT_EQ(CSharedAccidentalStates::CountShared(), before) << "every entry went with its last holder";
}

}  // namespace
