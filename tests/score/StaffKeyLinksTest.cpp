// The key links a step leaves on a staff: a key put in, changed or taken out links again only the measures up to the
// next key that starts; what it leaves must be what linking the whole staff gives, after the step, its undo and its
// redo.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notation/KeySignatureChunk.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "tests/notation/NotationFixture.h"
#include "undo/OperationStack.h"
#include "undo/OperationTransaction.h"

namespace staffkeylinks {

using notationtest::NotationDocument;

// Every measure's key (id, values, whether it starts there) and every key's previous and next, as text.
std::string KeyLinks(CStaff& staff)
{
    const auto id = [](const CKeySignatureChunk* key) { return key ? std::to_string(key->GetId()) : std::string("-"); };
    std::ostringstream out;
    for (int i = 0; i < staff.GetMeasureCount(); ++i) {
        const CMeasure* measure = staff.GetMeasure(i);
        const CKeySignatureChunk* key = measure ? measure->GetKeySignature() : nullptr;
        out << 'm' << i << ' ' << id(key);
        if (key)
            out << ' ' << int(key->GetCount()) << '/' << int(key->GetMode()) << (key->StartsIn(measure) ? " starts" : "")
                << " prev " << id(key->GetPrevious()) << " next " << id(key->GetNext()) << " of "
                << key->GetMeasures().size();
        out << '\n';
    }
    return out.str();
}

// The links as they stand, then linked again over the whole staff: equal when the step left them whole.
void ExpectWholeLinks(CStaff& staff, const std::string& when)
{
    const std::string left = KeyLinks(staff);
    staff.LinkKeySignatures();
    EXPECT_EQ(left, KeyLinks(staff)) << when;
}

using Edit = std::function<void(NotationDocument&, COperationTransaction&)>;

Edit SetKey(int column, std::uint8_t count, std::uint8_t mode, bool thisMeasureOnly)
{
    return [=](NotationDocument& doc, COperationTransaction& t) {
        doc.At(column).SetKeySignatureWithUndo(t, count, mode, thisMeasureOnly);
    };
}

Edit DeleteKeyAt(int column)
{
    return [=](NotationDocument& doc, COperationTransaction& t) {
        CMeasure& measure = doc.At(column);
        ASSERT_TRUE(measure.KeySignatureStartsHere()) << "no key starts in column " << column;
        measure.GetKeySignature()->DeleteWithUndo(t);
    };
}

// Every measure of the staff gets its own key, from the last to the first, as a transposition by key sets them.
Edit EveryMeasureBackwards(std::uint8_t count, std::uint8_t mode)
{
    return [=](NotationDocument& doc, COperationTransaction& t) {
        for (int column = doc.Grid().GetSystemCount() - 1; column >= 0; --column)
            doc.At(column).SetKeySignatureWithUndo(t, count, mode, true);
    };
}

constexpr std::uint8_t kSharps = CKeySignatureChunk::kSharps;
constexpr std::uint8_t kFlats = CKeySignatureChunk::kFlats;

TEST(StaffKeyLinks, EveryStepLeavesTheLinksOfTheWholeStaff)
{
    struct Case {
        const char* name;
        std::vector<int> keys;  // columns where a key of one sharp starts before the steps
        std::vector<Edit> steps;
    };
    const Case cases[] = {
        {"a key in the middle of a staff without keys", {}, {SetKey(3, 2, kSharps, false)}},
        {"a key for one measure between two keys", {0, 5}, {SetKey(2, 3, kFlats, true)}},
        {"the first measure's key changed", {0, 4}, {SetKey(0, 4, kFlats, false)}},
        {"a key before the first key", {4}, {SetKey(1, 2, kFlats, false)}},
        {"the last measure's own key", {0}, {SetKey(7, 2, kSharps, true)}},
        {"the middle key taken out", {0, 3, 6}, {DeleteKeyAt(3)}},
        {"the first key taken out", {0, 3}, {DeleteKeyAt(0)}},
        {"the only key taken out", {2}, {DeleteKeyAt(2)}},
        {"keys put in and taken out in turn", {0, 6},
         {SetKey(2, 1, kFlats, true), SetKey(4, 5, kSharps, false), DeleteKeyAt(6), DeleteKeyAt(2), SetKey(7, 0, kSharps, true)}},
        {"every measure's own key, last first", {0, 3}, {EveryMeasureBackwards(2, kSharps)}},
        {"every measure's own key, then every one again", {5}, {EveryMeasureBackwards(3, kFlats), EveryMeasureBackwards(1, kSharps)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotationDocument doc(1, 8);
        CStaff& staff = *doc.Grid().GetStaff(0);
        for (int column : c.keys)
            doc.AddKey(column, 1, kSharps);
        const std::string before = KeyLinks(staff);
        for (std::size_t s = 0; s < c.steps.size(); ++s) {
            const std::string ahead = KeyLinks(staff);
            doc.Transaction().Begin(44000);
            c.steps[s](doc, doc.Transaction());
            doc.Transaction().End();
            const std::string after = KeyLinks(staff);
            EXPECT_NE(after, ahead) << "step " << s << " changed no key";
            ExpectWholeLinks(staff, "after step " + std::to_string(s));
            ASSERT_TRUE(doc.Stack().Undo());
            ExpectWholeLinks(staff, "after the undo of step " + std::to_string(s));
            EXPECT_EQ(KeyLinks(staff), ahead) << "the undo of step " << s;
            ASSERT_TRUE(doc.Stack().Redo());
            ExpectWholeLinks(staff, "after the redo of step " + std::to_string(s));
            EXPECT_EQ(KeyLinks(staff), after) << "the redo of step " << s;
        }
        while (doc.Stack().GetUndoCount() > 0)
            ASSERT_TRUE(doc.Stack().Undo());
        EXPECT_EQ(KeyLinks(staff), before);
    }
}

// The measures a key step threads again end at the next key that starts: the answer of the link from a measure.
TEST(StaffKeyLinks, LinkFromAMeasureAnswersTheNextKeyStart)
{
    struct Case {
        std::vector<int> keys;
        int first;
        int expected;
    };
    const Case cases[] = {
        {{}, 2, 8}, {{0, 5}, 0, 5}, {{0, 5}, 2, 5}, {{0, 5}, 5, 8}, {{0, 3, 4}, 3, 4}, {{6}, 0, 6},
    };
    for (const Case& c : cases) {
        NotationDocument doc(1, 8);
        for (int column : c.keys)
            doc.AddKey(column, 2, kFlats);
        CStaff& staff = *doc.Grid().GetStaff(0);
        const std::string linked = KeyLinks(staff);
        EXPECT_EQ(staff.LinkKeySignaturesFrom(c.first), c.expected) << "from " << c.first;
        EXPECT_EQ(KeyLinks(staff), linked) << "a linked staff changed";
    }
}

}  // namespace staffkeylinks
