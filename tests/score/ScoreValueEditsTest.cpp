// The whole-score value edits on a score with two parts: each changes every object of its kind in both parts in
// one named undo step, and one undo gives back the score as it was, compared whole through its saved file.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notation/AccelerandoChunk.h"
#include "notation/ArpeggioChunk.h"
#include "notation/DynaSymbolChunk.h"
#include "notation/DynamicsChunkData.h"
#include "notation/SlurChunkData.h"
#include "notation/TextChunk.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/TempoMarkChunk.h"
#include "notation/TempoSymbolChunk.h"
#include "notation/TrillChunkData.h"
#include "notation/TupletChunkData.h"
#include "platform/Strings.h"
#include "core/EnfStream.h"
#include "tests/notation/MarkFixture.h"
#include "undo/OperationStack.h"
#include "undo/OperationTransaction.h"

using namespace notationtest;

namespace {

// Two parts of three columns; each part holds the same kinds of objects, placed without undo.
class TwoParts : public MarkDocument {
public:
    // The base document brings the first part and AddPart the second. They are filled in that
    // order, so each vector below holds the first part's objects before the second's, and the
    // checks rely on that order when they index by position.
    TwoParts()
    {
        second = AddPart(1, 3);
        for (CPart* p : {part, second})
            Fill(*p);
    }

    // A column is picked by system index, and measure 0 is taken within it, so columns 0 to 2
    // address the three places Fill uses in either part.
    CMeasure& In(CPart& p, int column) { return *p.GetSystemManager()->GetSystem(column)->GetMeasure(0); }

    void Fill(CPart& p)
    {
        // Each part gets a quiet note, then a loud one, at positions 4000 and 10000. In `notes`
        // the even indices are therefore the 40s and the odd ones the 100s.
        for (int velocity : {40, 100}) {
            auto* event = new CVerticalEventChunk(NewId());
            event->SetPosition(velocity * 100);
            In(p, 0).AddChunk(event);
            auto* stem = new CStemChunk(NewId(), 5, 0);
            event->AddVoiceChunk(stem, 0);
            stem->AddNote(NewId(), kOwn | 32772)->SetVelocity(static_cast<std::uint8_t>(velocity));
            // The stem is new and has just received its only note, so index 0 is that note.
            notes.push_back(stem->GetNote(0));
        }
        // Called once, after both events are in the measure with their stems and notes, so the
        // update sees the complete column.
        In(p, 0).UpdateVerticalEvents();
        // The mark at 60 is shown and the one at 180 is hidden. The removal case depends on this
        // difference: it must leave exactly one mark in each part.
        for (auto [bpm, shown] : {std::pair{60, true}, std::pair{180, false}}) {
            auto* mark = new CTempoMarkChunk(NewId());
            mark->SetPosition(bpm * 100);
            mark->SetTempo(4, 0, bpm, shown);
            In(p, 1).AddChunk(mark);
            marks.push_back(mark);
        }
        // Kind 3 here and kind 2 for the tempo word below are the kinds the table's edits ask for;
        // an edit asking for another kind would find nothing to change.
        auto* dynamic = new CDynaSymbolChunk(NewId(), 3);
        dynamic->SetPosition(2000);
        In(p, 2).AddChunk(dynamic);
        dynamics.push_back(dynamic);
        auto* word = new CTempoSymbolChunk(NewId(), 2);
        word->SetPosition(4000);
        In(p, 2).AddChunk(word);
        words.push_back(word);
        trills.push_back(Span(p, std::make_unique<CTrillChunkData>(NewId()), 1, 100, 1, 30000));
        auto tuplet = std::make_unique<CTupletChunkData>(NewId());
        // The ratio already is 3 to 2, which is what the tuplet edit looks for, while the text "3"
        // differs from the "3:2" it sets, so there is something to change.
        tuplet->SetRatio(3, 2, "3");
        tuplets.push_back(Span(p, std::move(tuplet), 2, 100, 2, 30000));
        // Hairpins and crescendos of both kinds: only those of the kind asked for change.
        for (std::int32_t kind : {1, 2}) {
            // Adding the kind to the positions keeps the ends of the two spans apart: kind 1 runs
            // from 201 to 20001, kind 2 from 202 to 20002.
            hairpins.push_back(Span(p, std::make_unique<CDynamicsChunkData>(MakeTag("dyn-"), NewId(), kind, 0), 0,
                                    200 + kind, 0, 20000 + kind));
            crescendos.push_back(Span(p, std::make_unique<CDynamicsChunkData>(MakeTag("cre-"), NewId(), kind, 0), 1,
                                      200 + kind, 1, 20000 + kind));
            // Tempo lines of kinds 3 (accelerando) and 4 (decelerando).
            tempoLines.push_back(Span(p, std::make_unique<CAccelerandoChunkData>(NewId(), kind + 2), 2, 300 + kind,
                                      2, 25000 + kind));
        }
        // The only span here that crosses columns: it begins in column 0 and ends in column 1.
        slurs.push_back(Span(p, std::make_unique<CSlurChunkData>(NewId()), 0, 300, 1, 300));
        // The cast relies on the tag: a chunk found under "vert" is one of the vertical events
        // added above.
        auto* event = static_cast<CVerticalEventChunk*>(In(p, 0).FindFirstChunkOfType(MakeTag("vert")));
        auto* arpeggio = new CArpeggioChunk(NewId(), 0);
        arpeggio->SetOwner(event);  // the event takes it over
        arpeggios.push_back(arpeggio);
        // Two texts in style 1; the second is selected.
        for (std::int32_t position : {5000, 9000}) {
            auto* text = new CTextChunk(NewId());
            text->SetPosition(position);
            text->SetLines(CTextLines("words", 1));
            In(p, 1).AddChunk(text);
            texts.push_back(text);
        }
        // After the loop, back() is this part's text at 9000, so the selected texts end up at the
        // odd indices of `texts`.
        texts.back()->Select();
    }

    // Places a spanning object: sets its staff, puts a begin and an end marker into their
    // measures, attaches both, and only then builds the segments, which need both ends. The
    // unique_ptr gives up ownership at the start, so the returned pointer is for looking only and
    // must not be deleted by the caller.
    template <class T>
    T* Span(CPart& p, std::unique_ptr<T> owned, int a, std::int32_t pa, int b, std::int32_t pb)
    {
        T* data = owned.release();
        data->SetStaff(p.GetSystemManager()->GetStaff(0));
        for (auto [tag, column, position] : {std::tuple{data->GetBeginTag(), a, pa}, std::tuple{data->GetEndTag(), b, pb}}) {
            auto* marker = new CLongChunkEnd(tag, NewId());
            marker->SetPosition(position);
            In(p, column).AddChunk(marker);
            // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and cannot be
            // used in a function that returns one.
            EXPECT_TRUE(data->AttachEnd(marker));
        }
        data->BuildSegments(&Score().GetIdCounter());
        return data;
    }

    // The whole score as its file holds it.
    std::vector<std::uint8_t> File()
    {
        // The writer is local, so its bytes are copied into the returned vector before its buffer
        // goes.
        CEnfWriter writer;
        Score().SaveEnf(writer, false);
        return {writer.GetBuffer(), writer.GetBuffer() + writer.GetLength()};
    }

    CPart* second = nullptr;
    std::vector<CNoteChunk*> notes;
    std::vector<CTempoMarkChunk*> marks;
    std::vector<CDynaSymbolChunk*> dynamics;
    std::vector<CTempoSymbolChunk*> words;
    std::vector<CTrillChunkData*> trills;
    std::vector<CTupletChunkData*> tuplets;
    std::vector<CDynamicsChunkData*> hairpins;  // kinds 1, 2 in each part
    std::vector<CDynamicsChunkData*> crescendos;
    std::vector<CAccelerandoChunkData*> tempoLines;
    std::vector<CSlurChunkData*> slurs;
    std::vector<CArpeggioChunk*> arpeggios;
    std::vector<CTextChunk*> texts;  // the second of each part is selected
};

// The name of the newest step of the undo list.
std::string NewestStep(const COperationStack& stack)
{
    // The newest step comes first in the list. An empty list yields a placeholder, since front()
    // on an empty vector is undefined; a name check then fails with a readable text.
    const std::vector<std::string> names = stack.FillListBox(COperationStack::kUndoCommand);
    return names.empty() ? std::string("(none)") : names.front();
}

// One row of the table: the edit returns whether it changed anything, which the test expects to be
// true the first time and, for all but the two evening edits, false the second time.
struct Case {
    const char* name;
    std::int32_t step;  // the step's name; 44000 for the edits that work in the caller's step
    std::function<bool(TwoParts&, COperationTransaction&)> edit;
    std::function<void(TwoParts&)> check;  // every object of the kind changed, in both parts
};

TEST(ScoreValueEdits, EachChangesEveryObjectOfItsKindAndOneUndoRestoresTheScore)
{
    const Case cases[] = {
        {"even velocities", 44130, [](TwoParts& d, COperationTransaction& t) { return d.Score().EvenVelocities(t, 0.5); },
         [](TwoParts& d) {
             // With 0.5 the values move towards each other without meeting: 40 rises to 55 and 100
             // falls to 86.
             for (std::size_t i = 0; i < d.notes.size(); ++i)
                 EXPECT_EQ(d.notes[i]->GetVelocity(), i % 2 == 0 ? 55 : 86);
         }},
        {"reset velocities", 44130, [](TwoParts& d, COperationTransaction& t) { return d.Score().ResetVelocities(t); },
         [](TwoParts& d) {
             for (const CNoteChunk* note : d.notes)
                 EXPECT_EQ(note->GetVelocity(), 85);
         }},
        {"even tempo changes", 63503,
         [](TwoParts& d, COperationTransaction& t) { return d.Score().EvenTempoChanges(t, 0.5); },
         [](TwoParts& d) {
             // The same evening for tempo: the shown 60 rises to 90 and the hidden 180 falls to
             // 151, so hidden marks take part too.
             for (std::size_t i = 0; i < d.marks.size(); ++i)
                 EXPECT_EQ(d.marks[i]->GetQuarterTempo(), i % 2 == 0 ? 90 : 151);
         }},
        {"remove tempo changes", 63503,
         [](TwoParts& d, COperationTransaction& t) { return d.Score().RemoveTempoChanges(t); },
         [](TwoParts& d) {
             for (CPart* p : {d.part, d.second}) {
                 std::map<std::uint32_t, int> counts;
                 // Counted in the measure by tag and not through `marks`, whose pointers to the
                 // hidden marks are not to be followed once the edit has removed them.
                 d.In(*p, 1).CountChunksByTag(counts);
                 EXPECT_EQ(counts[MakeTag("temk")], 1) << "the shown mark stays";
             }
         }},
        {"dynamics volume", 44109,
         [](TwoParts& d, COperationTransaction& t) { return d.Score().SetDynamicsVolume(t, 33, 3); },
         [](TwoParts& d) {
             for (const CDynaSymbolChunk* dynamic : d.dynamics)
                 EXPECT_EQ(dynamic->GetVelocity(), 33);
         }},
        {"tempo words", 44111,
         [](TwoParts& d, COperationTransaction& t) { return d.Score().SetTempoMarks(t, 77, 2); },
         [](TwoParts& d) {
             for (const CTempoSymbolChunk* word : d.words)
                 EXPECT_EQ(word->GetTempoValue(), 77);
         }},
        {"trill value", 44107, [](TwoParts& d, COperationTransaction& t) { return d.Score().SetTrillValue(t, 5); },
         [](TwoParts& d) {
             for (const CTrillChunkData* trill : d.trills)
                 EXPECT_EQ(trill->GetValue(), 5);
         }},
        {"tuplet text", 44000,
         [](TwoParts& d, COperationTransaction& t) { return d.Score().SetTupletText(t, 3, 2, "3:2"); },
         [](TwoParts& d) {
             for (const CTupletChunkData* tuplet : d.tuplets) {
                 EXPECT_EQ(tuplet->GetActual(), 3);
                 EXPECT_EQ(tuplet->GetText(), "3:2");
             }
         }},
        {"hairpin velocities", 44104,
         [](TwoParts& d, COperationTransaction& t) { return d.Score().SetHairpinVelocities(t, 20, 110, 2); },
         [](TwoParts& d) {
             for (const CDynamicsChunkData* hairpin : d.hairpins) {
                 // The comparison with `asked` works both ways: kind 2 must carry both new
                 // velocities, and kind 1 must not have the pair.
                 const bool asked = hairpin->GetKind() == 2;
                 EXPECT_EQ(hairpin->GetBeginVelocity() == 20 && hairpin->GetEndVelocity() == 110, asked);
             }
         }},
        {"crescendo velocities", 44104,
         [](TwoParts& d, COperationTransaction& t) { return d.Score().SetCrescendoVelocities(t, 30, 90, 1); },
         [](TwoParts& d) {
             for (const CDynamicsChunkData* crescendo : d.crescendos) {
                 const bool asked = crescendo->GetKind() == 1;
                 EXPECT_EQ(crescendo->GetBeginVelocity() == 30 && crescendo->GetEndVelocity() == 90, asked);
             }
             for (const CDynamicsChunkData* hairpin : d.hairpins)
                 EXPECT_NE(hairpin->GetBeginVelocity(), 30) << "hairpins are another kind of object";
         }},
        {"slur extension", 44105, [](TwoParts& d, COperationTransaction& t) { return d.Score().SetSlurExtension(t, 40, false); },
         [](TwoParts& d) {
             for (const CSlurChunkData* slur : d.slurs) {
                 EXPECT_EQ(slur->GetExtendDuration(), 40);
                 // Passing false switches the extension off, yet the duration of 40 is stored all
                 // the same.
                 EXPECT_TRUE(slur->IsExtendOff());
             }
         }},
        {"tempo range", 44108, [](TwoParts& d, COperationTransaction& t) { return d.Score().SetTempoRange(t, 70, 140, 3); },
         [](TwoParts& d) {
             for (const CAccelerandoChunkData* line : d.tempoLines) {
                 const bool asked = line->GetKind() == 3;
                 EXPECT_EQ(line->GetBeginValue() == 70 && line->GetEndValue() == 140, asked);
             }
         }},
        {"arpeggio", 44000, [](TwoParts& d, COperationTransaction& t) { return d.Score().SetArpeggioProperty(t, 9); },
         [](TwoParts& d) {
             // Without the size check an empty vector would pass the loop below unnoticed; one
             // arpeggio per part is expected.
             ASSERT_EQ(d.arpeggios.size(), 2u);
             for (const CArpeggioChunk* arpeggio : d.arpeggios)
                 EXPECT_EQ(arpeggio->GetSpread(), 9);
         }},
        {"selected text style", 44000,
         [](TwoParts& d, COperationTransaction& t) { return d.Score().ApplyTextStyleToSelection(t, 0); },
         [](TwoParts& d) {
             for (std::size_t i = 0; i < d.texts.size(); ++i)
                 EXPECT_EQ(d.texts[i]->Lines().style, i % 2 == 1 ? 0 : 1) << "only the selected texts";
         }},
        {"reset text style", 44128, [](TwoParts& d, COperationTransaction& t) { return d.Score().ResetTextStyle(t, 1); },
         [](TwoParts& d) {
             for (const CTextChunk* text : d.texts)
                 EXPECT_EQ(text->Lines().style, 0) << "every text of the removed style, selected or not";
         }},
        {"duration parameter", 44000,
         [](TwoParts& d, COperationTransaction& t) {
             return d.Score().SetDurationParam(t, CDurationChunk::kParamSlowdown, 70, true, false);
         },
         [](TwoParts& d) {
             for (const CNoteChunk* note : d.notes)
                 EXPECT_EQ(note->GetStem()->GetParam(CDurationChunk::kParamSlowdown), 70);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh document for each case: its contents are placed without undo, so the single step
        // counted below can only come from this edit.
        TwoParts doc;
        const std::vector<std::uint8_t> before = doc.File();
        doc.Transaction().Begin(c.step);
        EXPECT_TRUE(c.edit(doc, doc.Transaction()));
        doc.Transaction().End();
        // Edits that can open a step of their own run inside the caller's step here, and must
        // still leave one step, not two. The undo below relies on that to take back the whole
        // edit.
        ASSERT_EQ(doc.Stack().GetUndoCount(), 1u);
        EXPECT_EQ(NewestStep(doc.Stack()), platform::LoadString(static_cast<unsigned>(c.step)));
        // Must run before the undo, while the edited values are still in place.
        c.check(doc);
        const std::vector<std::uint8_t> after = doc.File();
        ASSERT_TRUE(doc.Stack().Undo());
        EXPECT_TRUE(doc.File() == before) << "one undo restores the whole score";
        ASSERT_TRUE(doc.Stack().Redo());
        EXPECT_TRUE(doc.File() == after);
        // Applied again, nothing is left to change.
        doc.Transaction().Begin(c.step);
        // The evening edits are left out because repeating them goes on narrowing the gap: 55 and
        // 86 are still apart, so a second run has something to change.
        if (std::string(c.name) != "even velocities" && std::string(c.name) != "even tempo changes") {
            EXPECT_FALSE(c.edit(doc, doc.Transaction()));
        }
        doc.Transaction().End();
    }
}

TEST(ScoreValueEdits, NamedStepsOpenTheirOwnStep)
{
    TwoParts doc;
    // Without a step of the caller, the edit still lands as one named step.
    EXPECT_TRUE(doc.Score().SetTrillValue(doc.Transaction(), 7));
    ASSERT_EQ(doc.Stack().GetUndoCount(), 1u);
    // The name is written out here, while the table test loads it by number.
    EXPECT_EQ(NewestStep(doc.Stack()), "Trill properties");
}

TEST(ScoreValueEdits, RemoveUselessClefsInEveryPart)
{
    TwoParts doc;
    for (CPart* p : {doc.part, doc.second}) {
        for (int column : {0, 1}) {
            // Both columns get the same bass clef, which makes the one in column 1 a repetition
            // that the edit should drop.
            auto* clef = new CClefChunk(doc.NewId(), CClefChunk::kBass);
            doc.In(*p, column).AddChunk(clef);
        }
        p->GetSystemManager()->GetStaff(0)->UpdateClefChains();
    }
    // Taken after the clefs are placed and chained, so the undo has to bring back the repeated
    // clef as well.
    const std::vector<std::uint8_t> before = doc.File();
    doc.Score().RemoveUselessClefs(doc.Transaction());
    EXPECT_EQ(NewestStep(doc.Stack()), "Remove useless clefs");
    for (CPart* p : {doc.part, doc.second}) {
        EXPECT_NE(doc.In(*p, 0).FindClefAtStart(), nullptr);
        EXPECT_EQ(doc.In(*p, 1).FindClefAtStart(), nullptr);
        // With its own clef gone, column 1 starts under the very clef object of column 0; the
        // pointers are compared, not just the clef kinds.
        EXPECT_EQ(doc.In(*p, 1).GetStartClef(), doc.In(*p, 0).FindClefAtStart());
    }
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_TRUE(doc.File() == before);
}

}  // namespace
