#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notation/DeferredHeadLayouts.h"
#include "notation/DurationChunkFactory.h"
#include "notation/KeySignatureChunk.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "score/LoadedIndex.h"
#include "core/EnfStream.h"
#include "tests/notation/NotationFixture.h"
#include "tests/render/RenderTestSupport.h"
#include "undo/MultiOperation.h"
#include "undo/NoteOperations.h"
#include "undo/OperationTransaction.h"
#include "undo/StemOperations.h"

namespace {

using namespace notationtest;

constexpr std::int32_t kOwn = 0x80000;

// A document with a vertical event at 8000 in the first measure and helpers that put stems, notes and rests in.
class ChordDocument : public NotationDocument {
public:
    explicit ChordDocument(int staves = 1, int columns = 2) : NotationDocument(staves, columns)
    {
        event = AddEvent(0, 8000);
    }
    CStemChunk* AddStem(CVerticalEventChunk* owner, int slot, std::int32_t code, std::vector<std::int32_t> steps,
                        int staffFlags = kOwn)
    {
        auto* stem = new CStemChunk(NewId(), code, 0);
        EXPECT_TRUE(owner->AddVoiceChunk(stem, slot));
        for (std::int32_t step : steps)
            stem->AddNote(NewId(), staffFlags | step);
        owner->GetMeasure()->UpdateVerticalEvents();
        return stem;
    }
    CRestChunk* AddRest(CVerticalEventChunk* owner, int slot, std::int32_t code)
    {
        auto* rest = new CRestChunk(NewId(), code, 0);
        EXPECT_TRUE(owner->AddVoiceChunk(rest, slot));
        return rest;
    }

    CVerticalEventChunk* event = nullptr;
};

std::vector<std::int32_t> Words(const CStemChunk& stem)
{
    std::vector<std::int32_t> words;
    for (int i = 0; i < stem.GetNoteCount(); ++i)
        words.push_back(stem.GetNote(i)->GetPosition());
    return words;
}

// ---- records ----

using ReadBack = notationtest::RecordsReadBack;

TEST(Stem, TheRecordKeepsMarksLengthAndNotes)
{
    ChordDocument doc;
    CStemChunk* stem = doc.AddStem(doc.event, 0, 5, {32768, 32772});
    CStemArticulations marks = stem->GetArticulations();
    for (std::size_t i = 0; i < marks.bytes.size(); ++i)
        marks.bytes[i] = static_cast<std::int8_t>(i + 1);
    stem->SetArticulations(marks);
    stem->SetStoredLength(-900);
    stem->SetParam(CStemChunk::kParamHalfBeam, 0);
    stem->GetNote(1)->SetAccidental(CNoteChunk::kFlat);
    CEnfWriter writer;
    ASSERT_TRUE(stem->SaveRecord(writer, 0));

    struct Case {
        std::uint16_t version;
        std::vector<int> zeroBytes;
        int halfBeam;
    };
    for (const Case& c : {Case{530, {}, 0}, Case{517, {}, 1}, Case{512, {9, 13, 14}, 1}}) {
        SCOPED_TRACE(c.version);
        // An older file holds fewer bytes: the same record is cut to the older layout.
        CEnfWriter records;
        CStemChunk older(stem->GetId(), 5, 0);
        ReadBack whole(writer, 530);
        ASSERT_TRUE(whole.ok);
        auto* full = dynamic_cast<CStemChunk*>(whole.list.front().get());
        ASSERT_NE(full, nullptr);
        if (c.version == 530) {
            CLoadedIndex index(whole.list);
            auto back = index.Take(full);
            ASSERT_TRUE(back->AdoptLoadedChildren(index));
            EXPECT_EQ(back->GetArticulations(), marks);
            EXPECT_EQ(back->GetStoredLength(), -900);
            EXPECT_EQ(back->GetParam(CStemChunk::kParamHalfBeam), 0);
            EXPECT_EQ(Words(*back), Words(*stem));
            EXPECT_EQ(back->GetNote(1)->GetAccidental(), CNoteChunk::kFlat);
            EXPECT_EQ(back->GetNote(1)->GetStem(), back.get());
            continue;
        }
        // Write the body of the older layout by hand from the full one.
        records.BeginRecord(MakeTag("stem"), stem->GetId());
        full->CDurationChunk::WriteBody(records, 0);
        const auto& b = marks.bytes;
        for (int i = 0; i <= 8; ++i)
            records.WriteU8(static_cast<std::uint8_t>(b[static_cast<std::size_t>(i)]));
        if (c.version > 512)
            records.WriteU8(static_cast<std::uint8_t>(b[9]));
        for (int i : {12, 10, 11})
            records.WriteU8(static_cast<std::uint8_t>(b[static_cast<std::size_t>(i)]));
        if (c.version >= 517) {
            records.WriteU8(static_cast<std::uint8_t>(b[13]));
            records.WriteU8(static_cast<std::uint8_t>(b[14]));
        }
        records.WriteU32(static_cast<std::uint32_t>(-900));
        records.WriteU16(0);
        records.WriteU16(0);
        records.EndRecord();
        ReadBack old(records, c.version);
        ASSERT_TRUE(old.ok);
        auto* read = dynamic_cast<CStemChunk*>(old.list.front().get());
        ASSERT_NE(read, nullptr);
        for (std::size_t i = 0; i < 15; ++i) {
            const bool zero = std::find(c.zeroBytes.begin(), c.zeroBytes.end(), static_cast<int>(i)) != c.zeroBytes.end();
            EXPECT_EQ(read->GetArticulations().bytes[i], zero ? 0 : b[i]) << i;
        }
        EXPECT_EQ(read->GetParam(CStemChunk::kParamHalfBeam), c.halfBeam);
        EXPECT_EQ(read->GetStoredLength(), -900);
    }
}

// A source rectangle is kept apart from the stem or note that has one; the records carry each object's own, and an
// object without one reads back without one.
TEST(Stem, TheRecordsKeepTheSourceRectanglesOfStemAndNotes)
{
    ChordDocument doc;
    CStemChunk* stem = doc.AddStem(doc.event, 0, 5, {32768, 32772, 32776});
    CChunkRef stemSource;
    stemSource.CopyWithTag(2, 10, 20, 30, 40);
    CChunkRef noteSource;
    noteSource.CopyWithTag(0, -5, 7, 9, 11);
    stem->SetSourceRect(stemSource);
    stem->GetNote(0)->SetSourceRect(noteSource);
    // A rectangle set and taken away again leaves none.
    stem->GetNote(2)->SetSourceRect(stemSource);
    stem->GetNote(2)->SetSourceRect(CChunkRef());
    CEnfWriter writer;
    ASSERT_TRUE(stem->SaveRecord(writer, 0));

    ReadBack whole(writer, 530);
    ASSERT_TRUE(whole.ok);
    auto* read = dynamic_cast<CStemChunk*>(whole.list.front().get());
    ASSERT_NE(read, nullptr);
    CLoadedIndex index(whole.list);
    auto back = index.Take(read);
    ASSERT_TRUE(back->AdoptLoadedChildren(index));
    ASSERT_EQ(back->GetNoteCount(), 3);
    EXPECT_EQ(back->GetSourceRect(), stemSource);
    const CChunkRef expected[] = {noteSource, CChunkRef(), CChunkRef()};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back->GetNote(i)->GetSourceRect(), expected[i]) << i;
        EXPECT_EQ(stem->GetNote(i)->GetSourceRect(), expected[i]) << i;
    }
    EXPECT_TRUE(back->GetNote(1)->GetSourceRect().IsEmpty());
}

TEST(Stem, CrossStaffNotesSortBelowOwnAbove)
{
    ChordDocument doc;
    CStemChunk* stem = doc.AddStem(doc.event, 0, 4, {});
    stem->AddNote(doc.NewId(), 0x200000 | 32768);
    stem->AddNote(doc.NewId(), kOwn | 32772);
    stem->AddNote(doc.NewId(), 0x10000 | 32776);
    EXPECT_EQ(Words(*stem), (std::vector<std::int32_t>{0x10000 | 32776, kOwn | 32772, 0x200000 | 32768}));
    EXPECT_EQ(stem->GetLowestWord(), 0x10000 | 32776);
    EXPECT_EQ(stem->GetHighestWord(), 0x200000 | 32768);
}

TEST(Stem, SecondsAlternateSides)
{
    ChordDocument doc;
    CStemChunk* stem = doc.AddStem(doc.event, 0, 4, {32760, 32761, 32762});
    EXPECT_TRUE(stem->GetNote(0)->IsLeftColumn());
    EXPECT_FALSE(stem->GetNote(1)->IsLeftColumn());
    EXPECT_TRUE(stem->GetNote(2)->IsLeftColumn());
    EXPECT_TRUE(stem->HasSeconds());
    stem->SetStoredLength(-1792);
    EXPECT_FALSE(stem->GetNote(2)->IsLeftColumn());
    EXPECT_TRUE(stem->GetNote(1)->IsLeftColumn());
    EXPECT_FALSE(stem->GetNote(0)->IsLeftColumn());
}

// A half note's heads a second apart alternate from the lowest, beside its stem up; a whole note has no stem and
// they alternate from the highest. A new value lays the heads out again, and its undo lays them out as they were.
TEST(Stem, ANewValueLaysTheHeadsOutAgain)
{
    ChordDocument doc;
    CStemChunk* stem = doc.AddStem(doc.event, 0, 3, {32760, 32761, 32762});
    const auto sides = [&] {
        std::vector<bool> left;
        for (int i = 0; i < stem->GetNoteCount(); ++i)
            left.push_back(stem->GetNote(i)->IsLeftColumn());
        return left;
    };
    const std::vector<bool> halfNote{true, false, true};
    const std::vector<bool> wholeNote{false, true, false};
    ASSERT_EQ(sides(), halfNote);
    doc.CheckUndoRedo([&] { stem->SetDurationWithUndo(doc.Transaction(), 2); });
    EXPECT_EQ(stem->GetDurationCode(), 2);
    EXPECT_EQ(sides(), wholeNote);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(stem->GetDurationCode(), 3);
    EXPECT_EQ(sides(), halfNote);
    stem->SetParam(CDurationChunk::kParamDuration, 1);
    EXPECT_EQ(sides(), wholeNote) << "a breve has no stem either";
}

// Chords built note by note with their head layout put off, with a side read on the way, a place set again, a
// note moved and an accidental set, end with their heads where laying them out at once puts them: stems up and
// down and without a stem, clusters of seconds entered in any order.
TEST(Stem, PuttingTheHeadLayoutOffPlacesTheHeadsAsAtOnce)
{
    struct TCase {
        std::int32_t code;
        bool down;
        std::vector<std::int32_t> steps;
    };
    const std::vector<TCase> cases = {
        {4, false, {32760, 32761, 32762}},
        {4, true, {32760, 32761, 32762}},
        {3, false, {32762, 32760, 32761, 32765, 32766}},
        {5, true, {32770, 32764, 32765, 32771, 32772, 32760}},
        {2, false, {32761, 32760, 32762, 32763}},
    };
    // The words and sides of the heads from the lowest, and whether seconds were found.
    using TShot = std::pair<std::vector<std::int32_t>, std::vector<bool>>;
    const auto shot = [](const CStemChunk& stem) {
        TShot taken;
        for (int i = 0; i < stem.GetNoteCount(); ++i) {
            taken.first.push_back(stem.GetNote(i)->GetPosition());
            taken.second.push_back(stem.GetNote(i)->IsLeftColumn());
        }
        taken.second.push_back(stem.HasSeconds());
        return taken;
    };
    for (const TCase& c : cases) {
        // The shots of one build: halfway, after the edits, and after the scope (when there is one) has ended.
        const auto build = [&](bool putOff) {
            ChordDocument doc;
            std::vector<TShot> shots;
            auto* stem = new CStemChunk(doc.NewId(), c.code, 0);
            EXPECT_TRUE(doc.event->AddVoiceChunk(stem, 0));
            {
                const auto scope = putOff ? std::make_unique<CDeferredHeadLayouts>() : nullptr;
                EXPECT_EQ(CDeferredHeadLayouts::Active(), putOff);
                if (c.down)
                    stem->SetStoredLength(-1792);
                for (std::size_t i = 0; i < c.steps.size(); ++i) {
                    stem->AddNote(doc.NewId(), kOwn | c.steps[i]);
                    if (i == c.steps.size() / 2)
                        shots.push_back(shot(*stem));
                }
                CNoteChunk* first = stem->GetNote(0);
                first->SetParam(CNoteChunk::kParamPosition, first->GetPosition());
                stem->GetNote(1)->SetParam(CNoteChunk::kParamAccidental, CNoteChunk::kSharp);
                CNoteChunk* last = stem->GetNote(stem->GetNoteCount() - 1);
                last->SetParam(CNoteChunk::kParamPosition, kOwn | (c.steps.front() - 1));
                shots.push_back(shot(*stem));
            }
            shots.push_back(shot(*stem));
            return shots;
        };
        EXPECT_EQ(build(true), build(false)) << "code " << c.code << (c.down ? " down" : " up");
    }
}

// A note added to a chord goes where a stable sort of the chord by place puts it: after the notes at its place
// already, the staff above's and below's notes by their flags; tables of places entered in different orders.
TEST(Stem, AnAddedNoteStandsWhereSortingPutsIt)
{
    constexpr std::int32_t kAbove = 0x10000;
    constexpr std::int32_t kBelow = 0x200000;
    const std::vector<std::vector<std::int32_t>> cases = {
        {kOwn | 32764, kOwn | 32760, kOwn | 32768},
        {kOwn | 32760, kOwn | 32760, kOwn | 32761, kOwn | 32760},
        {kBelow | 32768, kOwn | 32772, kAbove | 32776, kOwn | 32772, kAbove | 32760},
        {kOwn | 32770, kOwn | 32769, kOwn | 32768, kOwn | 32767, kOwn | 32769},
    };
    for (const auto& words : cases) {
        ChordDocument doc;
        auto* stem = new CStemChunk(doc.NewId(), 4, 0);
        ASSERT_TRUE(doc.event->AddVoiceChunk(stem, 0));
        std::vector<std::pair<std::int32_t, CNoteChunk*>> sorted;
        for (const std::int32_t word : words) {
            CNoteChunk* note = stem->AddNote(doc.NewId(), word);
            ASSERT_NE(note, nullptr);
            sorted.emplace_back(word, note);
            std::stable_sort(sorted.begin(), sorted.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            std::vector<CNoteChunk*> expected;
            for (const auto& entry : sorted)
                expected.push_back(entry.second);
            std::vector<CNoteChunk*> order;
            for (int i = 0; i < stem->GetNoteCount(); ++i)
                order.push_back(stem->GetNote(i));
            EXPECT_EQ(order, expected) << "after adding " << word;
            EXPECT_EQ(stem->GetLowestWord(), sorted.front().first);
            EXPECT_EQ(stem->GetHighestWord(), sorted.back().first);
        }
    }
}

// A note of a chord moved to another place goes where a stable sort of the chord by place puts it: before the
// notes at its new place when it moved up, after them when it moved down. Every note of a chord with repeated
// places, moved to every place below, at, between and above the others.
TEST(Stem, AMovedNoteStandsWhereSortingPutsIt)
{
    const std::vector<std::int32_t> words = {32760, 32762, 32762, 32764, 32767, 32767, 32770};
    std::vector<std::int32_t> targets = {32750, 32761, 32763, 32766, 32769, 32780};
    targets.insert(targets.end(), words.begin(), words.end());
    int moves = 0;
    for (std::size_t moved = 0; moved < words.size(); ++moved) {
        for (const std::int32_t target : targets) {
            ChordDocument doc;
            auto* stem = new CStemChunk(doc.NewId(), 4, 0);
            ASSERT_TRUE(doc.event->AddVoiceChunk(stem, 0));
            for (const std::int32_t word : words)
                ASSERT_NE(stem->AddNote(doc.NewId(), kOwn | word), nullptr);
            std::vector<std::pair<std::int32_t, CNoteChunk*>> expected;
            for (int i = 0; i < stem->GetNoteCount(); ++i)
                expected.emplace_back(stem->GetNote(i)->GetPosition(), stem->GetNote(i));
            CNoteChunk* note = stem->GetNote(static_cast<int>(moved));
            expected[moved].first = kOwn | target;
            std::stable_sort(expected.begin(), expected.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            note->SetPosition(kOwn | target);
            std::vector<CNoteChunk*> order;
            for (int i = 0; i < stem->GetNoteCount(); ++i)
                order.push_back(stem->GetNote(i));
            std::vector<CNoteChunk*> sorted;
            for (const auto& entry : expected)
                sorted.push_back(entry.second);
            EXPECT_EQ(order, sorted) << "note " << moved << " moved to " << target;
            EXPECT_EQ(stem->GetLowestWord(), expected.front().first);
            EXPECT_EQ(stem->GetHighestWord(), expected.back().first);
            ++moves;
        }
    }
    EXPECT_EQ(moves, 91);
}

// ---- marks ----

TEST(Stem, DeletingTheMarksAboveKeepsTheStaccatoBelow)
{
    ChordDocument doc;
    CStemChunk* stem = doc.AddStem(doc.event, 0, 4, {32768});
    CStemArticulations marks = stem->GetArticulations();
    marks.bytes[1] = -1;  // accent above
    marks.bytes[0] = 1;   // staccato below
    stem->SetArticulations(marks);
    stem->SetFermata(-1);
    CLayoutRect above;
    above.flags = CStemChunk::kMarksAbove;
    doc.Transaction().Begin(44000);
    EXPECT_TRUE(stem->DeleteWithUndo(doc.Transaction(), &above));
    doc.Transaction().End();
    EXPECT_EQ(stem->GetFermata(), 0);
    EXPECT_EQ(stem->GetArticulations().bytes[1], 0);
    EXPECT_EQ(stem->GetArticulations().bytes[0], 1);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(stem->GetArticulations(), marks);
    EXPECT_EQ(stem->GetFermata(), -1);
}

TEST(Stem, ArticulationTwinKinds)
{
    struct Case {
        int byte;
        std::int8_t value;
        std::vector<CArticulationTwin> twins;
    };
    using T = EArticulationTwin;
    for (const Case& c : {Case{9, 2, {{T::kAccent, 4}}}, Case{9, 1, {{T::kAccent, 3}}}, Case{8, -1, {}},
                          Case{8, -2, {}}, Case{1, -1, {{T::kAccent, 6}}}, Case{2, 1, {{T::kAccent, 5}}},
                          Case{0, 1, {{T::kStaccatoTenuto, 1}}}, Case{4, -1, {{T::kStaccatoTenuto, 0}}},
                          Case{5, -1, {{T::kMordent, 0}}}, Case{6, -1, {{T::kMordent, 1}}},
                          Case{7, 3, {{T::kTremolo, 0}}}, Case{3, -1, {{T::kTurn, 0}}}}) {
        CStemArticulations record{};
        record.bytes[static_cast<std::size_t>(c.byte)] = c.value;
        EXPECT_EQ(ArticulationTwins(record), c.twins) << c.byte;
    }
}

// ---- splitting ----

TEST(Stem, AFourNoteChordSplitsIntoTwoVoices)
{
    ChordDocument doc;
    CStemChunk* stem = doc.AddStem(doc.event, 0, 4, {32766, 32768, 32770, 32772});
    stem->SetStoredLength(-1792);  // down: it is flipped up
    doc.CheckUndoRedo([&] { stem->SplitVoicesWithUndo(doc.Transaction()); }, 44099);
    ASSERT_EQ(doc.event->CountVoices(true), 2);
    auto* lower = dynamic_cast<CStemChunk*>(doc.event->GetVoiceChunk(1));
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(Words(*lower), (std::vector<std::int32_t>{kOwn | 32766, kOwn | 32768}));
    EXPECT_EQ(Words(*stem), (std::vector<std::int32_t>{kOwn | 32770, kOwn | 32772}));
    EXPECT_TRUE(lower->IsStemDown());
    EXPECT_FALSE(stem->IsStemDown());

    // An odd chord stays as it is.
    CStemChunk* odd = doc.AddStem(doc.AddEvent(0, 20000), 0, 4, {32766, 32768, 32770});
    doc.Transaction().Begin(44099);
    odd->SplitVoicesWithUndo(doc.Transaction());
    doc.Transaction().End();
    EXPECT_EQ(odd->GetOwnerEvent()->CountVoices(false), 1);
}

// ---- pitch ----

TEST(Note, PitchByClefKeyAndAccidental)
{
    struct Case {
        std::uint8_t clef;
        std::int32_t step;
        std::uint8_t override;
        int pitch;
    };
    for (const Case& c : {Case{1, 32768, 0, 64}, Case{1, 32770, 0, 67}, Case{1, 32770, CNoteChunk::kFlat, 66},
                          Case{1, 32770, 132, 68}, Case{2, 32768, 0, 43}, Case{4, 32768, 0, 53},
                          Case{9, 32768, 0, 31}}) {
        ChordDocument doc;
        doc.AddClef(0, 0, c.clef);
        CStemChunk* stem = doc.AddStem(doc.event, 0, 4, {c.step});
        doc.At(0).UpdateAccidentals();
        EXPECT_EQ(stem->GetNote(0)->GetMidiPitch(kOwn | c.step, c.override), c.pitch) << int(c.clef) << ' ' << c.step;
    }
}

TEST(Note, AVeryLowNoteStillHasAPitch)
{
    ChordDocument doc;
    CStemChunk* stem = doc.AddStem(doc.event, 0, 4, {32766 - 36 - 30});
    doc.At(0).UpdateAccidentals();
    const int pitch = stem->GetNote(0)->GetPitch();
    EXPECT_GE(pitch, 0);
    EXPECT_LE(pitch, 127);
}

TEST(Note, RespellingInOneFlat)
{
    ChordDocument doc;
    doc.AddClef(0, 0, CClefChunk::kTreble);
    doc.AddKey(0, 1, CKeySignatureChunk::kFlats);
    CStemChunk* stem = doc.AddStem(doc.event, 0, 4, {32772});
    doc.At(0).UpdateAccidentals();
    CNoteChunk* b = stem->GetNote(0);
    EXPECT_EQ(b->GetPitch(), 70) << "B is flat in one flat";
    doc.CheckUndoRedo([&] { b->SetPitchWithUndo(71, doc.Transaction()); });
    b = stem->GetNote(0);
    EXPECT_EQ(b->GetPosition(), kOwn | 32772);
    EXPECT_EQ(b->GetAccidental(), CNoteChunk::kNatural);
    doc.At(0).UpdateAccidentals();
    EXPECT_EQ(b->GetPitch(), 71);

    int octave = 0, degree = 0;
    std::uint8_t accidental = 0;
    SpellMidiPitch(66, CKeySignatureChunk::kSharps, 1, octave, degree, accidental);
    EXPECT_EQ(std::make_tuple(octave, degree, int(accidental)), std::make_tuple(5, 3, 128)) << "F sharp in G";
    SpellMidiPitch(70, CKeySignatureChunk::kFlats, 1, octave, degree, accidental);
    EXPECT_EQ(std::make_tuple(octave, degree, int(accidental)), std::make_tuple(5, 6, 32)) << "B flat in F";
    SpellMidiPitch(60, 0, 0, octave, degree, accidental);
    EXPECT_EQ(std::make_tuple(octave, degree, int(accidental)), std::make_tuple(5, 0, 0));
}

// Two heads of one chord on one step (F and F sharp) each keep their pitch, whatever order they are spelled in
// and whatever the key, and both show a sign: a plain head beside an altered one would be read either way.
TEST(Note, TwoHeadsOnOneStepOfAChordKeepTheirOwnPitches)
{
    struct Case {
        int sharps;  // the key: 0 for C major, 1 for G major
        int first;   // pitch given to the first head, then to the second
        int second;
    };
    for (const Case& c : {Case{0, 65, 66}, Case{0, 66, 65}, Case{1, 65, 66}, Case{1, 66, 65}}) {
        ChordDocument doc;
        doc.AddClef(0, 0, CClefChunk::kTreble);
        if (c.sharps)
            doc.AddKey(0, c.sharps, CKeySignatureChunk::kSharps);
        CStemChunk* stem = doc.AddStem(doc.event, 0, 4, {32772, 32774});
        doc.At(0).UpdateAccidentals();
        doc.CheckUndoRedo([&] {
            stem->GetNote(0)->SetPitchWithUndo(c.first, doc.Transaction());
            doc.At(0).UpdateAccidentals();
            stem->GetNote(1)->SetPitchWithUndo(c.second, doc.Transaction());
        });
        doc.At(0).UpdateAccidentals();
        std::vector<int> pitches;
        for (int n = 0; n < stem->GetNoteCount(); ++n) {
            const CNoteChunk* note = stem->GetNote(n);
            pitches.push_back(note->GetPitch());
            EXPECT_NE(note->GetAccidental(), CNoteChunk::kNone) << "head " << n << " shows no sign";
            EXPECT_EQ(note->GetPosition(), stem->GetNote(0)->GetPosition()) << "both heads stand on F";
        }
        std::sort(pitches.begin(), pitches.end());
        EXPECT_EQ(pitches, (std::vector<int>{65, 66})) << "key " << c.sharps << ", spelled " << c.first << " first";
    }
}

// Without an undo stack (a conversion) the heads of a chord are spelled as with one: the same places, signs and
// sign offsets, also when each head is spelled a second time, as the converter does once the accidentals before
// the event are threaded, and the sign it shows already stays.
TEST(Note, SpellingWithoutUndoEndsAsSpellingWithUndo)
{
    struct Case {
        int sharps;               // the key
        std::vector<int> pitches; // one a head, spelled in this order
    };
    const Case cases[] = {{0, {65, 66}},         {0, {66, 65, 66}},     {1, {65, 66, 77}},
                          {0, {60, 61, 62, 63}}, {2, {61, 60, 73, 72}}, {0, {72, 60, 71, 61, 70}}};
    for (const Case& c : cases) {
        std::string shots[2];
        for (const bool recorded : {true, false}) {
            ChordDocument doc;
            doc.AddClef(0, 0, CClefChunk::kTreble);
            if (c.sharps)
                doc.AddKey(0, c.sharps, CKeySignatureChunk::kSharps);
            std::vector<std::int32_t> steps;
            for (std::size_t n = 0; n < c.pitches.size(); ++n)
                steps.push_back(32760 + static_cast<std::int32_t>(n));
            CStemChunk* stem = doc.AddStem(doc.event, 0, 4, steps);
            doc.At(0).UpdateAccidentals();
            std::vector<CNoteChunk*> heads;
            for (int n = 0; n < stem->GetNoteCount(); ++n)
                heads.push_back(stem->GetNote(n));
            COperationTransaction bare(nullptr, nullptr, &doc.Score().GetIdCounter());
            COperationTransaction& transaction = recorded ? doc.Transaction() : bare;
            const std::size_t steps0 = doc.Stack().GetUndoCount();
            transaction.Begin(44000);
            for (int pass = 0; pass < 2; ++pass) {
                for (std::size_t n = 0; n < heads.size(); ++n)
                    heads[n]->SetPitchWithUndo(c.pitches[n], transaction);
                doc.At(0).UpdateAccidentals();
            }
            transaction.End();
            EXPECT_EQ(doc.Stack().GetUndoCount(), steps0 + (recorded ? 1 : 0));
            for (std::size_t n = 0; n < heads.size(); ++n)
                EXPECT_EQ(heads[n]->GetPitch(), c.pitches[n]) << "head " << n << (recorded ? " recorded" : " bare");
            std::string& shot = shots[recorded ? 0 : 1];
            shot = Snapshot(*doc.part);
            for (int n = 0; n < stem->GetNoteCount(); ++n) {
                const CNoteChunk* note = stem->GetNote(n);
                shot += (note->IsLeftColumn() ? " left " : " right ") + std::to_string(note->GetColumnOffset()) +
                        " sign at " + std::to_string(note->GetAccidentalOffset());
            }
        }
        EXPECT_EQ(shots[1], shots[0]) << "key " << c.sharps << ", " << c.pitches.size() << " heads";
    }
}

// A head with a sign of its own sounds as its sign says, though a later head of its chord on the same step has
// another sign (the sign threaded last used to hold for both).
TEST(Note, AHeadWithItsOwnSignSoundsAsTheSignSays)
{
    ChordDocument doc;
    doc.AddClef(0, 0, CClefChunk::kTreble);
    CStemChunk* stem = doc.AddStem(doc.event, 0, 4, {32769, 32769});
    stem->GetNote(0)->SetAccidental(CNoteChunk::kNatural);
    stem->GetNote(1)->SetAccidental(CNoteChunk::kSharp);
    doc.At(0).UpdateAccidentals();
    EXPECT_EQ(stem->GetNote(0)->GetPitch(), 65);
    EXPECT_EQ(stem->GetNote(1)->GetPitch(), 66);
}

// A key put in, changed or taken out with undo re-threads the measures it governs: a plain F later in the piece
// sounds as the key in force says at once, with no other refresh, through undo and redo too.
TEST(Note, APlainNoteSoundsAsTheKeyInForceAfterEveryKeyEdit)
{
    ChordDocument doc(1, 3);
    doc.AddClef(0, 0, CClefChunk::kTreble);
    CStemChunk* stem = doc.AddStem(doc.AddEvent(2, 8000), 0, 4, {32769});
    for (int c = 0; c < 3; ++c)
        doc.At(c).UpdateAccidentals();
    const CNoteChunk& f = *stem->GetNote(0);
    ASSERT_EQ(f.GetPitch(), 65);

    CKeySignatureChunk* key = nullptr;
    doc.Transaction().Begin(44000);
    key = CKeySignatureChunk::InsertWithUndo(doc.Transaction(), doc.NewId(), &doc.At(1));
    ASSERT_NE(key, nullptr);
    key->ChangeWithUndo(doc.Transaction(), 1, CKeySignatureChunk::kSharps, 0);
    doc.Transaction().End();
    EXPECT_EQ(f.GetPitch(), 66) << "G major from measure 2";

    doc.Transaction().Begin(44000);
    key->ChangeWithUndo(doc.Transaction(), 2, CKeySignatureChunk::kFlats, 0);
    doc.Transaction().End();
    EXPECT_EQ(f.GetPitch(), 65) << "B flat major";
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(f.GetPitch(), 66) << "the change undone";
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(f.GetPitch(), 65) << "the key taken out again";
    ASSERT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(f.GetPitch(), 66) << "the key redone";
}

TEST(Note, TieCandidatesReachAtMostTwoSystemsOn)
{
    struct Case {
        int column;
        std::int32_t position;
        bool found;
    };
    for (const Case& c : {Case{0, 20000, true}, Case{1, 30000, true}, Case{2, 8000, true}, Case{2, 8001, false},
                          Case{3, 100, false}}) {
        ChordDocument doc(1, 4);
        CStemChunk* from = doc.AddStem(doc.event, 0, 4, {32770});
        CStemChunk* to = doc.AddStem(doc.AddEvent(c.column, c.position), 0, 4, {32770});
        EXPECT_EQ(from->GetNote(0)->GetTieCandidate() == to->GetNote(0), c.found) << c.column << ' ' << c.position;
        EXPECT_EQ(from->GetNote(0)->CanTieForward(), c.found);
    }
}

TEST(Note, ACautionarySharpAnswersItsTools)
{
    CNoteChunk note(1, kOwn | 32770, 132);
    CLayoutRect accidental;
    accidental.flags = CNoteChunk::kAccidentalRect;
    CLayoutRect head;
    EXPECT_EQ(note.GetToolId(&accidental), 16416);
    EXPECT_EQ(note.GetFirstPartToolId(&accidental), 16421);
    EXPECT_EQ(note.GetToolId(&head), 16409);
    EXPECT_EQ(note.GetFirstPartToolId(&head), 0);
    EXPECT_TRUE(note.AcceptsTool(0, 0, 1, accidental));
    EXPECT_FALSE(note.AcceptsTool(0, 0, 1, head));
    std::int32_t upper = 0, lower = 0, width = 0;
    CNoteChunk::GetAccidentalMetrics(132, upper, lower, width);
    EXPECT_EQ(std::make_tuple(upper, lower, width), std::make_tuple(3, 3, 6));
}

TEST(Note, APasteKeepsTheSoundingPitch)
{
    ChordDocument doc(1, 2);
    doc.AddClef(0, 0, CClefChunk::kTreble);
    doc.AddClef(1, 0, CClefChunk::kBass);
    CStemChunk* stem = doc.AddStem(doc.event, 0, 4, {32768});
    doc.At(0).UpdateAccidentals();
    CVerticalEventChunk* target = doc.AddEvent(1, 5000);
    doc.At(1).UpdateAccidentals();
    CPasteMap map;
    doc.Transaction().Begin(44000);
    const std::uint32_t id = stem->PasteCopy(target, 0, doc.Transaction(), map);
    doc.Transaction().End();
    auto* copy = dynamic_cast<CStemChunk*>(target->GetVoiceChunk(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetId(), id);
    ASSERT_EQ(copy->GetNoteCount(), 1);
    doc.At(1).UpdateAccidentals();
    EXPECT_EQ(copy->GetNote(0)->GetPitch(), 64);
    EXPECT_EQ(copy->GetNote(0)->GetPosition(), kOwn | 32780) << "E4 on the bass staff";
    EXPECT_EQ(map.size(), 2u);
}

// The measure threads one accidental state through its events; each event keeps the pair before and after it in
// a table shared by all events, so that alike events hold one copy between them.
TEST(Note, AccidentalStatesFollowTheMeasureAndAreSharedByAlikeEvents)
{
    const std::size_t sharedBefore = CSharedAccidentalStates::CountShared();
    {
        ChordDocument doc(1, 2);
        doc.AddClef(0, 0, CClefChunk::kTreble);
        CStemChunk* sharp = doc.AddStem(doc.event, 0, 4, {32770});  // G4
        sharp->GetNote(0)->SetAccidental(CNoteChunk::kSharp);
        CVerticalEventChunk* second = doc.AddEvent(0, 16000);
        CStemChunk* plain = doc.AddStem(second, 0, 4, {32770});
        CVerticalEventChunk* third = doc.AddEvent(0, 24000);
        doc.AddStem(third, 0, 4, {32772});
        doc.At(0).UpdateAccidentals();

        // The sharp's step: the one entry the first event changes.
        const TAlterations& after = doc.event->GetAccidentalsAfter();
        ASSERT_EQ(std::count_if(after.begin(), after.end(), [](std::int8_t a) { return a != 0; }), 1);
        const auto g4 = static_cast<std::size_t>(std::find(after.begin(), after.end(), 1) - after.begin());
        ASSERT_LT(g4, after.size());
        EXPECT_EQ(doc.event->GetAccidentalsBefore(), TAlterations{});
        EXPECT_EQ(second->GetAccidentalsBefore()[g4], 1) << "the sharp holds to the end of the measure";
        EXPECT_EQ(plain->GetNote(0)->GetPitch(), 68);
        EXPECT_EQ(&second->GetAccidentalsBefore(), &third->GetAccidentalsBefore()) << "alike events share a pair";
        EXPECT_EQ(CSharedAccidentalStates::CountShared(), sharedBefore + 2);

        // A changed accidental changes the states of the events after it, and only theirs.
        sharp->GetNote(0)->SetAccidental(CNoteChunk::kFlat);
        doc.At(0).UpdateAccidentals();
        EXPECT_EQ(second->GetAccidentalsBefore()[g4], -1);
        EXPECT_EQ(plain->GetNote(0)->GetPitch(), 66);
        EXPECT_EQ(CSharedAccidentalStates::CountShared(), sharedBefore + 2) << "the sharp's pairs are let go";
    }
    EXPECT_EQ(CSharedAccidentalStates::CountShared(), sharedBefore) << "closed scores leave nothing in the table";
}

// The table remembers the pair it handed out last, as consecutive events mostly hold the same pair: a pair let go
// by its last holder leaves the table and the memory both, and comes back as a fresh entry.
TEST(Note, AnAccidentalPairLetGoAndTakenAgainIsEnteredAfresh)
{
    TAlterations sharp{};
    sharp[30] = 1;
    TAlterations flat{};
    flat[30] = -1;
    const std::size_t sharedBefore = CSharedAccidentalStates::CountShared();
    {
        CSharedAccidentalStates first;
        first.Set(sharp, sharp);
        CSharedAccidentalStates second;
        second.Set(sharp, sharp);
        EXPECT_EQ(&first.Before(), &second.Before()) << "the remembered pair is shared";
        EXPECT_EQ(CSharedAccidentalStates::CountShared(), sharedBefore + 1);

        first.Set(TAlterations{}, TAlterations{});
        second.Set(flat, sharp);
        EXPECT_EQ(CSharedAccidentalStates::CountShared(), sharedBefore + 1) << "the sharp pair left with its holders";
        second.Set(TAlterations{}, TAlterations{});
        EXPECT_EQ(CSharedAccidentalStates::CountShared(), sharedBefore) << "the last pair handed out left too";

        first.Set(flat, sharp);
        second.Set(sharp, sharp);
        EXPECT_EQ(CSharedAccidentalStates::CountShared(), sharedBefore + 2);
        EXPECT_EQ(first.Before(), flat);
        EXPECT_EQ(first.After(), sharp);
        EXPECT_EQ(second.Before(), sharp);
        const CSharedAccidentalStates copy = second;
        EXPECT_EQ(&copy.After(), &second.After());
        EXPECT_EQ(CSharedAccidentalStates::CountShared(), sharedBefore + 2);
    }
    EXPECT_EQ(CSharedAccidentalStates::CountShared(), sharedBefore);
}

// A change to one event of a measure that was just threaded: threading on from that event leaves every event's
// pair and every note's pitch as threading the whole measure does. The measure holds G4 sharp, G4, A4 and G4 in a
// key of one sharp; each case gives one event's note another accidental.
TEST(Note, ThreadingOnFromAChangedEventMatchesTheWholeMeasure)
{
    struct TCase {
        const char* name;
        int changed;               // the event whose note changes
        std::uint8_t accidental;   // its note's new accidental
        bool laterStatesChange;    // whether an event after it sees the change
    };
    const TCase cases[] = {
        {"the first sharp made flat", 0, CNoteChunk::kFlat, true},
        {"the first sharp made natural", 0, CNoteChunk::kNatural, true},
        {"the plain G made flat", 1, CNoteChunk::kFlat, true},
        {"the A made sharp", 2, CNoteChunk::kSharp, true},
        {"the last G made flat", 3, CNoteChunk::kFlat, false},
        {"the first sharp kept", 0, CNoteChunk::kSharp, false},
    };
    for (const TCase& test : cases) {
        ChordDocument doc;
        doc.AddClef(0, 0, CClefChunk::kTreble);
        doc.AddKey(0, 1, CKeySignatureChunk::kSharps);
        std::vector<CVerticalEventChunk*> events = {doc.event, doc.AddEvent(0, 16000), doc.AddEvent(0, 24000),
                                                    doc.AddEvent(0, 32000)};
        const std::int32_t steps[] = {32770, 32770, 32771, 32770};
        std::vector<CNoteChunk*> notes;
        for (std::size_t i = 0; i < events.size(); ++i)
            notes.push_back(doc.AddStem(events[i], 0, 4, {steps[i]})->GetNote(0));
        notes[0]->SetAccidental(CNoteChunk::kSharp);
        CMeasure& measure = doc.At(0);
        measure.UpdateAccidentals();

        struct TState {
            std::vector<TAlterations> pairs;
            std::vector<int> pitches;
            bool operator==(const TState&) const = default;
        };
        const auto state = [&] {
            TState s;
            for (std::size_t i = 0; i < events.size(); ++i) {
                s.pairs.push_back(events[i]->GetAccidentalsBefore());
                s.pairs.push_back(events[i]->GetAccidentalsAfter());
                s.pitches.push_back(notes[i]->GetPitch());
            }
            return s;
        };
        const TState threaded = state();
        notes[static_cast<std::size_t>(test.changed)]->SetAccidental(test.accidental);
        measure.UpdateAccidentalsFrom(events[static_cast<std::size_t>(test.changed)]);
        const TState fromChange = state();
        measure.UpdateAccidentals();
        EXPECT_EQ(fromChange, state()) << test.name;
        // The pairs of the events after the changed one are where the two ways could part.
        const auto later = static_cast<std::ptrdiff_t>(2 * test.changed + 2);
        const bool laterChanged = !std::equal(threaded.pairs.begin() + later, threaded.pairs.end(),
                                              fromChange.pairs.begin() + later);
        EXPECT_EQ(laterChanged, test.laterStatesChange) << test.name;
    }
}

// Threading from a chunk that is not an event of the measure threads the whole measure.
TEST(Note, ThreadingFromAStrangerThreadsTheWholeMeasure)
{
    ChordDocument doc;
    doc.AddClef(0, 0, CClefChunk::kTreble);
    CStemChunk* sharp = doc.AddStem(doc.event, 0, 4, {32770});
    CVerticalEventChunk* second = doc.AddEvent(0, 16000);
    CStemChunk* plain = doc.AddStem(second, 0, 4, {32770});
    sharp->GetNote(0)->SetAccidental(CNoteChunk::kSharp);
    CVerticalEventChunk* stranger = doc.AddEvent(1, 8000);
    for (const CMeasureChunk* from : {static_cast<const CMeasureChunk*>(nullptr),
                                      static_cast<const CMeasureChunk*>(stranger)}) {
        sharp->GetNote(0)->SetAccidental(CNoteChunk::kSharp);
        doc.At(0).UpdateAccidentalsFrom(from);
        EXPECT_EQ(plain->GetNote(0)->GetPitch(), 68) << "G4 after G4 sharp";
        sharp->GetNote(0)->SetAccidental(CNoteChunk::kFlat);
        doc.At(0).UpdateAccidentalsFrom(from);
        EXPECT_EQ(plain->GetNote(0)->GetPitch(), 66) << "G4 after G4 flat";
    }
}

// ---- rests ----

TEST(Rest, SizesDotsAndTools)
{
    CRestChunk quarter(1, 4);
    const std::int32_t p = CRestChunk::kDefaultPosition;
    EXPECT_EQ(quarter.GetTopWord(), (p + 3) * 256);
    EXPECT_EQ(quarter.GetBottomWord(), (p - 2) * 256);
    EXPECT_EQ(quarter.GetToolId(), 16425);
    CRestChunk sixtyFourth(2, 8, 1);
    EXPECT_EQ(sixtyFourth.GetDotStep(), p + 3);
    EXPECT_EQ(CRestChunk::DotOffset(8, 360), 90);
    EXPECT_EQ(CRestChunk::DotOffset(7, 360), 0);
    EXPECT_EQ(CRestChunk::DotOffset(2, 360), 270);
    EXPECT_EQ(sixtyFourth.GetFirstPartToolId(nullptr), 16432);
    CLayoutRect rect;
    EXPECT_TRUE(quarter.AcceptsTool(0x10, 16426, 0, rect));
    EXPECT_FALSE(quarter.AcceptsTool(0x10, 16425, 0, rect)) << "the same code changes nothing";
    EXPECT_TRUE(quarter.AcceptsTool(0x10, 16432, 0, rect));
    EXPECT_FALSE(quarter.AcceptsTool(0x40, 16432, 0, rect)) << "no dots to delete";
    EXPECT_TRUE(quarter.AcceptsTool(0x400, 0, 0, rect));
    quarter.SetFermata(1);
    rect.flags = CRestChunk::kMarksBelow;
    EXPECT_EQ(quarter.GetToolId(&rect), 16439);
}

TEST(Rest, DeletingTheFermataKeepsTheRestAndShiftingIgnoresStaves)
{
    ChordDocument doc;
    CRestChunk* rest = doc.AddRest(doc.event, 1, 4);
    rest->SetFermata(-1);
    CLayoutRect marks;
    marks.flags = CRestChunk::kMarksAbove;
    doc.Transaction().Begin(44000);
    EXPECT_TRUE(rest->DeleteWithUndo(doc.Transaction(), &marks));
    rest->ShiftWithUndo(doc.Transaction(), 2, 1);
    doc.Transaction().End();
    EXPECT_EQ(doc.event->GetVoiceChunk(1), rest);
    EXPECT_EQ(rest->GetFermata(), 0);
    EXPECT_EQ(rest->GetVerticalPosition(), CRestChunk::kDefaultPosition + 2);
}

// ---- operations ----

TEST(DurationOperations, AVoiceChangeIntoARestsSlotSwapsThem)
{
    ChordDocument doc;
    CStemChunk* stem = doc.AddStem(doc.event, 0, 4, {32770});
    CRestChunk* rest = doc.AddRest(doc.event, 2, 4);
    doc.CheckUndoRedo([&] { stem->SetVoiceWithUndo(doc.Transaction(), 2); });
    EXPECT_EQ(doc.event->GetVoiceChunk(2), stem);
    EXPECT_EQ(doc.event->GetVoiceChunk(0), rest);
}

TEST(DurationOperations, DragsFoldAndParametersOnlyWithTheirOwnKind)
{
    ChordDocument doc;
    CRestChunk* rest = doc.AddRest(doc.event, 1, 4);
    CStemChunk* stem = doc.AddStem(doc.event, 0, 4, {32770});
    CNoteChunk* note = stem->GetNote(0);
    auto run = [](CMultiOperation& step, std::unique_ptr<COperation> op) {
        EXPECT_TRUE(op->Execute());
        step.Add(std::move(op));
    };
    CMultiOperation drag(44000);
    run(drag, std::make_unique<COpRestBasePitch>(rest, 0x88006));
    run(drag, std::make_unique<COpRestBasePitch>(rest, 0x88008));
    EXPECT_EQ(drag.GetCount(), 1u) << "one operation per drag";

    CMultiOperation accidentals(44046);
    run(accidentals, std::make_unique<COpNoteHeadParam>(note, CNoteChunk::kParamAccidental, CNoteChunk::kSharp));
    run(accidentals, std::make_unique<COpNoteHeadParam>(note, CNoteChunk::kParamAccidental, CNoteChunk::kFlat));
    EXPECT_EQ(accidentals.GetCount(), 1u);
    run(accidentals, std::make_unique<COpNoteHeadParam>(note, CNoteChunk::kParamHeadShape, 2));
    EXPECT_EQ(accidentals.GetCount(), 2u) << "another parameter does not fold";

    CStemChunk* whole = doc.AddStem(doc.AddEvent(0, 20000), 0, 2, {32770});
    COpStemHeight height(whole, 900);
    EXPECT_EQ(height.GetOldLength(), 0);
}

TEST(DurationOperations, DeletingAStemAndUndoingKeepsItsId)
{
    ChordDocument doc;
    CStemChunk* stem = doc.AddStem(doc.event, 2, 5, {32768, 32772});
    const std::uint32_t id = stem->GetId();
    doc.CheckUndoRedo([&] { stem->DeleteWithUndo(doc.Transaction()); }, 44048);
    EXPECT_EQ(doc.event->GetVoiceChunk(2), nullptr);
    ASSERT_TRUE(doc.Stack().Undo());
    auto* back = dynamic_cast<CStemChunk*>(doc.event->GetVoiceChunk(2));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetId(), id);
    EXPECT_EQ(Words(*back), (std::vector<std::int32_t>{kOwn | 32768, kOwn | 32772}));
    EXPECT_EQ(back->GetDurationCode(), 5);
    ASSERT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(doc.event->GetVoiceChunk(2), nullptr);
}

TEST(DurationOperations, ANoteMovesToAnotherStemAndBack)
{
    ChordDocument doc;
    CStemChunk* first = doc.AddStem(doc.event, 0, 4, {32768, 32772});
    CStemChunk* second = doc.AddStem(doc.event, 1, 4, {32760});
    CNoteChunk* note = first->GetNote(1);
    doc.Transaction().Begin(44000);
    ASSERT_TRUE(doc.Transaction().Add(std::make_unique<COpNoteHeadChgStem>(note, second)));
    doc.Transaction().End();
    EXPECT_EQ(note->GetStem(), second);
    EXPECT_EQ(first->GetNoteCount(), 1);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(note->GetStem(), first);
    EXPECT_EQ(Words(*first), (std::vector<std::int32_t>{kOwn | 32768, kOwn | 32772}));
    ASSERT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(Words(*second), (std::vector<std::int32_t>{kOwn | 32760, kOwn | 32772}));
}

TEST(DurationOperations, ATakenSlotMakesNoChunkAndRecordsNothing)
{
    ChordDocument doc;
    doc.AddRest(doc.event, 0, 4);
    int voice = 0;
    EXPECT_FALSE(CreateDurationChunkForOp(doc.event, voice, kKindStem, 4, doc.NewId()));  // no leak either
    EXPECT_FALSE(CreateDurationChunkForOp(doc.event, voice, 7, 4, doc.NewId()));
    doc.Transaction().Begin(44000);
    EXPECT_EQ(CreateDurationChunkWithUndo(doc.Transaction(), doc.event, 0, kKindStem, 4), nullptr);
    doc.Transaction().End();
    EXPECT_EQ(doc.Stack().GetUndoCount(), 0u) << "nothing recorded";
    doc.CheckUndoRedo([&] { EXPECT_NE(CreateDurationChunkWithUndo(doc.Transaction(), doc.event, -1, kKindRest, 6), nullptr); });
    EXPECT_EQ(doc.event->CountVoices(false), 2);
}

}  // namespace

namespace {

using namespace notationtest;

class ChordDrawing : public rendertest::DrawingTest {
protected:
    CLayoutContext Context()
    {
        CLayoutContext context;
        context.pool = &pool;
        context.x = 1000;
        context.staffSpacing = 360;
        context.headWidth = 405;
        context.list = &list;
        return context;
    }
    std::vector<QPoint> Texts() const { return TextPositions(device); }
    CLayoutRect* RectOf(const CChunk& chunk, std::uint32_t flags)
    {
        for (std::int32_t index : chunk.GetLayoutRects()) {
            if (pool[index].flags == flags)
                return &pool[index];
        }
        return nullptr;
    }

    CLayoutRectPool pool;
    std::vector<std::int32_t> list;
};

TEST_F(ChordDrawing, AChordAndARestDrawThroughThePainter)
{
    Begin();
    CStemChunk stem(1, 5, 1);
    stem.AddNote(2, 0x80000 | 32768);
    stem.AddNote(3, 0x80000 | 32769);
    stem.GetNote(1)->SetAccidental(CNoteChunk::kSharp);
    CStemArticulations marks = stem.GetArticulations();
    marks.bytes[0] = -1;
    stem.SetArticulations(marks);
    stem.BuildLayout(Context());
    const std::int32_t w = 405;
    CLayoutRect* main = RectOf(stem, 0);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->refX, 1000 + w) << "a stem with a head on its left stands one head width in";
    EXPECT_EQ(main->x1, 1000);
    EXPECT_EQ(main->x2, 1000 + 2 * w);
    EXPECT_EQ(main->y2, (0x80000 | 32769) * 256 + 1792);
    EXPECT_NE(RectOf(stem, CStemChunk::kMarksAbove), nullptr);
    EXPECT_EQ(RectOf(stem, CStemChunk::kMarksBelow), nullptr);
    EXPECT_NE(RectOf(*stem.GetNote(1), CNoteChunk::kAccidentalRect), nullptr);
    EXPECT_EQ(RectOf(*stem.GetNote(0), CNoteChunk::kAccidentalRect), nullptr);

    main->Draw(painter, 0x08, nullptr, 1);
    const auto drawn = Texts();
    device.Clear();
    // The same through the painter's drawers: stem and flag, the staccato, the heads with the sharp, the dot.
    painter.PushColour(0x08, 0, 0);
    painter.DrawStem(1000 + w, 5, 0x80000 | 32768, 0x80000 | 32769, 1792, false, 0);
    TArticulations record{};
    std::copy(marks.bytes.begin(), marks.bytes.end(), record.begin());
    painter.DrawArticulations(1000 + w - 360 * 9 / 16, (0x80000 | 32769) + 7 + 3, (0x80000 | 32768) - 3, record, 0);
    // The lower head stands left of the stem (its right edge at the stem), the upper one right of it.
    painter.DrawNoteHead(1000 + w, 5, 0x80000 | 32768, true, 0);
    painter.DrawNoteHead(1000 + w, 5, 0x80000 | 32769, false, 0);
    painter.DrawAccidental(1000, 0x80000 | 32769, CNoteChunk::kSharp);
    const std::int32_t rows[] = {0x80000 | 32769};
    painter.DrawDurationDots(1000 + w + 270 + 360, 1, 1, rows);
    painter.PopAll(1);
    EXPECT_EQ(drawn, Texts());
    EXPECT_GE(drawn.size(), 5u);
    device.Clear();

    // Ledger lines below the staff: the low heads stand in the left column.
    CStemChunk low(5, 4, 0);
    low.AddNote(6, 0x80000 | 32763);
    low.AddNote(7, 0x80000 | 32765);
    low.BuildLayout(Context());
    low.DrawLedgerLines(painter, 0);
    const auto ledger = device.CallsOf(CRecordingDevice::kRectangle);
    device.Clear();
    painter.DrawLedgerLines(1000 + w, 32763, 32765, 2147483647, 0, 0);  // at the stem, one head width in
    const auto expected = device.CallsOf(CRecordingDevice::kRectangle);
    EXPECT_FALSE(expected.empty());
    ASSERT_EQ(ledger.size(), expected.size());
    for (std::size_t i = 0; i < ledger.size(); ++i)
        EXPECT_EQ(QRect(ledger[i].left, ledger[i].top, ledger[i].right, ledger[i].bottom),
                  QRect(expected[i].left, expected[i].top, expected[i].right, expected[i].bottom));
    device.Clear();

    CRestChunk rest(4, 8, 1);
    rest.BuildLayout(Context());
    CLayoutRect* restRect = RectOf(rest, 0);
    ASSERT_NE(restRect, nullptr);
    EXPECT_EQ(restRect->x2 - restRect->x1, w * 6 / 4);
    restRect->Draw(painter, 0x08, nullptr, 0);
    const auto restDrawn = Texts();
    device.Clear();
    painter.PushColour(0x08, -1, 0);
    painter.DrawRest(restRect->x1, 8, CRestChunk::kDefaultPosition);
    const std::int32_t dot = CRestChunk::kDefaultPosition + 3;
    painter.DrawDurationDots(restRect->x2 + 90, 1, 1, &dot);
    painter.PopAll(1);
    EXPECT_EQ(restDrawn, Texts());
    for (CStemChunk* chord : {&stem, &low}) {
        chord->ReleaseLayout();
        for (int i = 0; i < chord->GetNoteCount(); ++i)
            chord->GetNote(i)->ReleaseLayout();
    }
    rest.ReleaseLayout();
}

}  // namespace

namespace {

using namespace notationtest;

TEST(Stem, TheLengthHandleSetsTheDirectionOutsideTheChord)
{
    ChordDocument doc;
    CStemChunk* stem = doc.AddStem(doc.event, 0, 4, {32768, 32772});
    CEditHandle handle;
    handle.subIndex = 5;
    const std::int32_t lowest = (kOwn | 32768) * 256;
    doc.Transaction().Begin(44000);
    stem->MoveHandle(handle, 0, lowest + 512, &doc.Transaction());  // inside the chord: ignored
    EXPECT_EQ(stem->GetStoredLength(), 1792);
    stem->MoveHandle(handle, 0, lowest - 768, &doc.Transaction());
    doc.Transaction().End();
    EXPECT_EQ(stem->GetStoredLength(), -768);
    EXPECT_TRUE(stem->IsStemDown());
}

}  // namespace

namespace {

using namespace notationtest;

TEST(Note, DraggingMovesOneNoteOrTheSelection)
{
    ChordDocument doc;
    CStemChunk* stem = doc.AddStem(doc.event, 0, 4, {32768, 32772});
    CRestChunk* rest = doc.AddRest(doc.AddEvent(0, 20000), 0, 4);
    CEditHandle handle;
    handle.subIndex = 6;
    doc.CheckUndoRedo([&] { stem->GetNote(0)->MoveHandle(handle, 0, (kOwn | 32766) * 256, &doc.Transaction()); });
    EXPECT_EQ(Words(*stem), (std::vector<std::int32_t>{kOwn | 32766, kOwn | 32772}));
    stem->Select();
    rest->Select();
    doc.CheckUndoRedo([&] { stem->GetNote(1)->MoveHandle(handle, 0, (kOwn | 32774) * 256, &doc.Transaction()); });
    EXPECT_EQ(Words(*stem), (std::vector<std::int32_t>{kOwn | 32768, kOwn | 32774}));
    EXPECT_EQ(rest->GetVerticalPosition(), CRestChunk::kDefaultPosition + 2);
}

}  // namespace

namespace {

using namespace notationtest;

TEST(Stem, ChordsOfOppositeStemsShareHeadsWhenTheirValuesAgree)
{
    struct Case {
        std::int32_t codeA;
        std::int32_t codeB;
        std::int32_t lengthB;
        std::int32_t dotsB;
        bool share;
    };
    for (const Case& c : {Case{4, 4, -1792, 0, true}, Case{4, 4, 1792, 0, false}, Case{3, 4, -1792, 0, false},
                          Case{3, 3, -1792, 0, true}, Case{2, 2, -1792, 0, false}, Case{5, 4, -1792, 0, true},
                          Case{4, 4, -1792, 1, false}}) {
        ChordDocument doc;
        CStemChunk* up = doc.AddStem(doc.event, 0, c.codeA, {32768, 32770});
        CStemChunk* down = doc.AddStem(doc.event, 1, c.codeB, {32770, 32774});
        down->SetStoredLength(c.lengthB);
        down->SetDots(c.dotsB);
        EXPECT_EQ(up->CanShareHeads(*down), c.share) << c.codeA << ' ' << c.codeB << ' ' << c.lengthB << ' ' << c.dotsB;
    }
}

// Every voice of a loaded event takes its own children along: a stem read back keeps its notes.
// The note recognition placed nearest to a point: beside the head on the asked side (up to three head widths),
// within the height band of the stem direction, nearer than five head diagonals and than the best so far; the
// vertical distance counts twice on the side away from the stem direction. Notes without a source are passed by.
TEST(Stem, TheNoteNearestToAPointOfThePageIsFoundAmongThePlacedHeads)
{
    ChordDocument doc;
    CStemChunk* stem = doc.AddStem(doc.event, 0, 4, {32768, 32772, 32776});
    CChunkRef high;
    high.CopyWithTag(0, 100, 200, 110, 208);
    CChunkRef low;
    low.CopyWithTag(0, 100, 220, 110, 228);
    stem->GetNote(2)->SetSourceRect(high);
    stem->GetNote(1)->SetSourceRect(low);  // the lowest note has no source
    const struct {
        std::int32_t x, y;
        int side, up;
        std::int64_t best;
        int note;  // -1: none
        std::int64_t distance;
    } cases[] = {
        {115, 204, 0, 0, INT64_MAX, 2, 100},   // right of the high head
        {95, 204, 0, 0, INT64_MAX, -1, 0},     // left of it, looking right
        {95, 204, 1, 0, INT64_MAX, 2, 100},    // looking left
        {141, 204, 0, 0, INT64_MAX, -1, 0},    // more than three widths away
        {105, 214, 0, 0, INT64_MAX, 1, 400},   // above the low head: twice as far with the stem up
        {105, 214, 0, 1, INT64_MAX, 2, 400},   // below the high head: twice as far with the stem down
        {115, 204, 0, 0, 50, -1, 0},           // not nearer than the best so far
    };
    for (const auto& c : cases) {
        std::int64_t best = c.best;
        CNoteChunk* found = stem->FindNoteNearSourcePoint(c.x, c.y, c.side, c.up, best);
        EXPECT_EQ(found, c.note < 0 ? nullptr : stem->GetNote(c.note)) << c.x << ',' << c.y;
        EXPECT_EQ(best, c.note < 0 ? c.best : c.distance) << c.x << ',' << c.y;
    }
}

TEST(Stem, AChordSavedInAScoreAndReadBackKeepsItsNotes)
{
    ChordDocument doc;
    doc.AddStem(doc.event, 0, 4, {32770, 32776});
    CModelDocument loaded;
    ASSERT_TRUE(notationtest::ReadBack(doc.Score(), loaded));
    const std::string back = Snapshot(*loaded.GetScore()->GetPart(0), false);
    EXPECT_EQ(back, Snapshot(*doc.part, false));
    EXPECT_NE(back.find("=557064/0"), std::string::npos) << back;
}

}  // namespace
