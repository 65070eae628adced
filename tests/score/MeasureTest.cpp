/*
 * Exercises CMeasure inside a score grid and through its file record: chunk order and lookup, clef
 * and key inheritance, saving and loading, copying, format scaling and undo. Tests that need
 * columns and staves build a MeasureDocument; load tests write records by hand or go through
 * ReadBack. Loading follows a fixed order: read the file header, create the objects, map their
 * ids, link references, then adopt. Linking only gives a measure pointers to its chunks, while
 * adoption moves their ownership from the loaded list to the measure. Several tests rely on a
 * sanitizer build to notice leaks and double frees that no assertion checks.
 */
#include <gtest/gtest.h>

#include "ChunkKinds.h"
#include "ScoreFixture.h"
#include "midi/MidiMeasure.h"
#include "notation/ClefChunk.h"
#include "score/LoadedIndex.h"
#include "notation/KeySignatureChunk.h"
#include "undo/OperationStack.h"
#include "undo/OperationTransaction.h"

using namespace scoretest;

namespace {

// A score grid with shortcuts for filling measures. The Add helpers take no transaction, so the
// chunks they place are set-up; only edits run through Step go to the undo stack as a step.
struct MeasureDocument : ScoreDocument {
    explicit MeasureDocument(int staves = 1, int columns = 1) : ScoreDocument(staves, columns) {}
    // Column comes first here, although the constructor takes staves first: At(1, 0) is the second
    // column on the first staff.
    CMeasure& At(int column, int staff = 0) { return *Grid().GetSystem(column)->GetMeasure(staff); }
    // fetch_add returns the value before the addition, so the extra 1 gives the counter's new
    // value: from 7, both the counter and the returned id become 8.
    std::uint32_t NewId() { return Score().GetIdCounter().fetch_add(1) + 1; }
    template <class T>
    T* Add(int column, std::int32_t position, int staff = 0)
    {
        // release() gives the chunk up to the measure, so the pointer a test gets back is
        // borrowed. It becomes the test's to delete only after a RemoveChunk that keeps the chunk
        // alive.
        T* chunk = MakeAt<T>(NewId(), position).release();
        At(column, staff).AddChunk(chunk);
        return chunk;
    }
    CClefChunk* AddClef(int column, std::int32_t position, std::uint8_t type = CClefChunk::kTreble)
    {
        auto* clef = new CClefChunk(NewId(), type);
        // The position has to be set before AddChunk, because the measure sorts a chunk into its
        // list when it is added.
        clef->SetPosition(position);
        At(column).AddChunk(clef);
        return clef;
    }
    template <class Edit>
    void Step(Edit edit)
    {
        // All that edit does between Begin and End forms one undo step, so a single Undo takes
        // back several changes made in one lambda.
        Transaction().Begin(44000);
        edit(Transaction());
        Transaction().End();
    }
};

// Returns the ids in list order, so comparing two results checks the order as well as the content.
std::vector<std::uint32_t> Ids(const CMeasure& measure)
{
    std::vector<std::uint32_t> ids;
    for (const CMeasureChunk* chunk : measure.GetChunks())
        ids.push_back(chunk->GetId());
    return ids;
}

// Writes the measure (with a file header) and reads it back with the test kinds, linked and refreshed.
struct ReadBack {
    ReadBack(const CMeasure& measure, int mode, std::uint16_t version = 530)
    {
        CEnfWriter writer;
        writer.WriteU32(kEnfMagic);
        writer.WriteU16(version);
        measure.Save(writer, mode);
        bytes.assign(writer.GetBuffer(), writer.GetBuffer() + writer.GetLength());
        CEnfReader reader(writer, nullptr);
        reader.ReadFileHeader();
        status = CreateEnfObjects(list, reader, TestRegistry());
        CEnfIdMap map;
        BuildEnfIdMap(list, map);
        // Linking waits for the complete map because a record may name one that comes later in the
        // file, as a measure does when its chunks follow it.
        for (auto& object : list)
            object->LinkReferences(map);
        for (auto& object : list) {
            if (object->GetTag() == MakeTag("meas"))
                read = static_cast<CMeasure*>(object.get());
        }
        if (read) {
            read->Refresh();
            CLoadedIndex index(list);
            // After a successful adoption the measure frees its chunks and the list frees the
            // measure, so each object has one owner when this struct is destroyed.
            adopted = read->AdoptLoaded(index);
        }
    }

    CLoadedList list;
    CEnfRecordStatus status;
    CMeasure* read = nullptr;  // not owned: the list keeps the measure, the measure its chunks
    // Also stays false when no measure was read, so read has to be checked to tell the two cases
    // apart.
    bool adopted = false;
    std::vector<std::uint8_t> bytes;
};

// A version-530 "meas" record without system and staff that lists one chunk.
// A measure record naming `system`, `staff` and `key` in their fields and `chunks` in its chunk list.
void WriteMeasureNaming(CEnfWriter& writer, std::uint32_t id, std::uint32_t system, std::uint32_t staff,
                        std::uint32_t key, const std::vector<std::uint32_t>& chunks)
{
    // The fields must be written in exactly the order the loader reads them; there are no names or
    // markers between them.
    writer.BeginRecord(MakeTag("meas"), id);
    writer.WriteU32(system);
    writer.WriteU32(staff);
    writer.WriteU32(key);
    writer.WriteU32(0);
    writer.WriteU32(0);
    writer.WriteU16(609);
    // The lyrics position, which version-517 records do not have. Files that carry it need a
    // header version such as 530, or the reader would take these bytes for the next field.
    writer.WriteU32(0x087FF900);
    // Sits where the chunk reference goes. An empty reference takes just these two bytes, which is
    // why the copy test can skip it with a fixed offset.
    writer.WriteU16(0xFFFF);
    // The first flag byte is visibility, the second is repeat-last.
    writer.WriteU8(1);
    writer.WriteU8(0);
    // The ids go out unchecked after their count, so a caller can name a chunk twice or give the
    // same chunk to two measures.
    writer.WriteU16(static_cast<std::uint16_t>(chunks.size()));
    for (const std::uint32_t chunk : chunks)
        writer.WriteU32(chunk);
    writer.EndRecord();
}

// Zeros in the system, staff and key fields name no object, which leaves the chunk list as the
// record's only reference.
void WriteMeasureWithChunk(CEnfWriter& writer, std::uint32_t id, std::uint32_t chunk)
{
    WriteMeasureNaming(writer, id, 0, 0, 0, {chunk});
}

// A test vertical event in a measure at position 100.
void WriteEvent(CEnfWriter& writer, std::uint32_t id, std::uint32_t measure)
{
    writer.BeginRecord(MakeTag("vert"), id);
    writer.WriteU32(measure);
    writer.WriteU32(100);
    writer.WriteU32(0);
    writer.EndRecord();
}

}  // namespace

TEST(Measure, ANewMeasureHasItsDefaults)
{
    CMeasure measure(1);
    EXPECT_EQ(measure.GetParam(CMeasure::kSpaceAbove), 2286);
    EXPECT_EQ(measure.GetParam(CMeasure::kSpaceBelow), 2286);
    EXPECT_EQ(measure.GetParam(CMeasure::kStaffSpacing), 609);
    EXPECT_EQ(measure.GetParam(CMeasure::kLyricsPosition), 0x087FF900);
    EXPECT_TRUE(measure.IsVisible());
    EXPECT_TRUE(measure.IsShownInLayout());
    EXPECT_TRUE(measure.GetChunkRef().IsEmpty());
    // Valid parameter kinds are 0 to 3. Reading kind 4 gives 0, and writing kind 4 or -1 must
    // change nothing; the loop below looks for a stray 99 in the four real values.
    EXPECT_EQ(measure.GetParam(4), 0);
    measure.SetParam(4, 99);
    measure.SetParam(-1, 99);
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_NE(measure.GetParam(kind), 99);
    EXPECT_EQ(measure.GetMeasureTicks(), 172032) << "no column, no time signature";
}

TEST(Measure, TheChunkListStaysOrderedAndStable)
{
    MeasureDocument doc;
    auto* a = doc.Add<SymbolChunk>(0, 5000);
    auto* b = doc.Add<EventChunk>(0, 1000);
    auto* c = doc.Add<SymbolChunk>(0, 5000);
    auto* d = doc.Add<EventChunk>(0, 5000);
    CMeasure& m = doc.At(0);
    // Added as 5000, 1000, 5000, 5000, the chunks end up as b, a, c, d: a new chunk goes behind
    // those already at its position, whatever their type.
    EXPECT_EQ(Ids(m), (std::vector<std::uint32_t>{b->GetId(), a->GetId(), c->GetId(), d->GetId()}));
    for (const CMeasureChunk* chunk : m.GetChunks())
        EXPECT_EQ(chunk->GetMeasure(), &m);
    m.Refresh();
    EXPECT_EQ(m.GetChunks()[1], a) << "equal positions keep their order";
    EXPECT_EQ(m.GetChunks()[2], c);

    EXPECT_EQ(m.FindFirstChunkOfType(MakeTag("dyns")), a);
    EXPECT_EQ(m.FindLastChunkOfType(MakeTag("dyns")), c);
    // Tag 0 matches a chunk of any type, so this finds the event at 1000 rather than a symbol.
    EXPECT_EQ(m.FindFirstChunkOfType(0), b);
    EXPECT_EQ(m.FindNextChunkOfType(a, MakeTag("dyns")), c);
    EXPECT_EQ(m.FindPrevChunkOfType(c, MakeTag("vert")), b);
    // A null start means the search begins outside the list: at the front for the next event, at
    // the back for the previous one.
    EXPECT_EQ(m.GetNextVerticalEvent(nullptr), b);
    EXPECT_EQ(m.GetPrevVerticalEvent(nullptr), d);
    SymbolChunk stranger(999);
    // A chunk that is not in the list has no successor, even with tag 0; the search does not fall
    // back to the front.
    EXPECT_EQ(m.FindNextChunkOfType(&stranger, 0), nullptr);
    EXPECT_TRUE(m.HasChunkWithTag(MakeTag("vert")));
    EXPECT_FALSE(m.HasChunkWithTag(MakeTag("clef")));
    EXPECT_FALSE(m.AllEventsComplete());
    std::map<std::uint32_t, int> counts;
    m.CountChunksByTag(counts);
    EXPECT_EQ(counts[MakeTag("dyns")], 2);
    EXPECT_EQ(counts[MakeTag("vert")], 2);
    c->Select();
    EXPECT_EQ(m.FindFirstSelectedOfType(0), c);

    EXPECT_TRUE(m.RemoveChunk(a, true, nullptr));
    EXPECT_EQ(m.GetChunks().size(), 3u);
    CScoreObjectList removed;
    // With false the chunk leaves the list but stays alive. It is appended to removed, loses its
    // measure pointer and belongs to the caller, hence the delete below.
    EXPECT_TRUE(m.RemoveChunk(c, false, &removed));
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], c);
    EXPECT_EQ(c->GetMeasure(), nullptr);
    delete c;
}

TEST(Measure, TheNearestVerticalEventPrefersTheEarlierOnATie)
{
    MeasureDocument doc;
    auto* first = doc.Add<EventChunk>(0, 1000);
    auto* second = doc.Add<EventChunk>(0, 3000);
    // Lies exactly at the position searched for, yet must be passed over because it is not a
    // vertical event.
    doc.Add<SymbolChunk>(0, 2000);
    CMeasure& m = doc.At(0);
    // Position 2000 is 1000 away from both events. Direction 0 takes the nearer and, on a tie, the
    // earlier; 1 looks only forward and -1 only backward.
    EXPECT_EQ(m.FindNearestVerticalEvent(2000, 0), first);
    EXPECT_EQ(m.FindNearestVerticalEvent(2000, 1), second);
    EXPECT_EQ(m.FindNearestVerticalEvent(2000, -1), first);
    // Nothing lies before 500, so a backward search gives null instead of turning round to the
    // event at 1000.
    EXPECT_EQ(m.FindNearestVerticalEvent(500, -1), nullptr);
    // 2600 is 1600 from the first event and 400 from the second.
    EXPECT_EQ(m.FindNearestVerticalEvent(2600, 0), second);
}

TEST(Measure, ClefsInEffectFollowTheList)
{
    MeasureDocument doc(1, 2);
    CClefChunk* atStart = doc.AddClef(0, 0);
    doc.Add<EventChunk>(0, 1000);
    CClefChunk* later = doc.AddClef(0, 5000, 4);
    CMeasure& m = doc.At(0);
    EXPECT_EQ(m.ClefInEffectAt(0), atStart);
    // For 1000 and 4999 the expected clef is the one at 5000, ahead of the position, not the one
    // at 0 behind it.
    EXPECT_EQ(m.ClefInEffectAt(1000), later);
    EXPECT_EQ(m.ClefInEffectAt(4999), later);
    EXPECT_EQ(m.FindClefAtStart(), atStart);
    // Adding clefs to the first measure does not reach the second one yet; it has no clef until
    // SetStartClef hands one over.
    EXPECT_EQ(doc.At(1).ClefInEffectAt(100), nullptr);

    // The argument is the clef inherited from the previous measure, and the result is the clef to
    // hand to the next. Here null goes in, the measure's own clef at 0 becomes the start clef, and
    // the clef at 5000 comes out.
    CClefChunk* end = m.SetStartClef(nullptr);
    EXPECT_EQ(m.GetStartClef(), atStart);
    EXPECT_EQ(end, later);
    EXPECT_EQ(doc.At(1).SetStartClef(end), later) << "an empty measure passes its inherited clef on";
    EXPECT_EQ(doc.At(1).ClefInEffectAt(100), later);
    EXPECT_EQ(later->GetMeasures(CClefChunk::kStart).size() + later->GetMeasures(CClefChunk::kEnd).size(), 3u)
        << "end of measure 0, start and end of measure 1";

    // Removing the clef lets every measure go of it: the staff re-chains its measures, so the next measure now
    // inherits the clef this one ends with.
    EXPECT_TRUE(m.RemoveChunk(later, true, nullptr));
    EXPECT_EQ(m.GetEndClef(), atStart);
    EXPECT_EQ(doc.At(1).GetStartClef(), atStart);
    EXPECT_EQ(doc.At(1).GetEndClef(), atStart);
}

TEST(Measure, ANewMeasureContinuesTheKeyAndClefOfThePreviousOne)
{
    MeasureDocument doc(1, 1);
    CMeasure& first = doc.At(0);
    CClefChunk* clef = doc.AddClef(0, 0, 2);
    // Settles the start and end clef of the first measure, so that the column created below has a
    // clef to continue.
    first.SetStartClef(nullptr);
    auto* key = new CKeySignatureChunk(doc.NewId());
    key->SetValues(2, CKeySignatureChunk::kSharps, 0);
    key->AddMeasure(&first);
    EXPECT_TRUE(first.KeySignatureStartsHere());
    doc.Grid().CreateSystem(1, CSystem::kDefaultWidth, CBarlineChunk::kSingle);
    CMeasure& second = doc.At(1);
    EXPECT_EQ(second.GetKeySignature(), key);
    EXPECT_FALSE(second.KeySignatureStartsHere());
    EXPECT_EQ(second.GetStartClef(), clef);
    EXPECT_EQ(second.GetEndClef(), clef);
    EXPECT_EQ(first.FindChunkById(key->GetId()), key);
    EXPECT_EQ(second.FindChunkById(key->GetId()), key) << "found whether or not it starts here";
    CScoreObjectList collected;
    // A key signature shared by several measures is collected only by the one where it starts.
    // Otherwise collecting a range of measures would list the same object more than once.
    second.Collect(collected);
    EXPECT_TRUE(collected.empty());
    first.Collect(collected);
    EXPECT_EQ(collected.back(), key);
}

TEST(Measure, AKeySignatureGoesAwayWithItsLastMeasure)
{
    auto first = std::make_unique<CMeasure>(1);
    auto second = std::make_unique<CMeasure>(2);
    auto* key = new CKeySignatureChunk(3);
    key->AddMeasure(first.get());
    key->AddMeasure(second.get());
    // The signature must outlive this measure, because the second still uses it, and its start
    // moves on to that second measure.
    first.reset();
    EXPECT_EQ(key->GetMeasures().size(), 1u);
    EXPECT_EQ(key->GetStartMeasure(), second.get());
    second.reset();  // deletes the signature; the sanitizer reports a leak or a double free otherwise
}

TEST(Measure, ChunksRoundTripThroughTheRecordInListOrder)
{
    MeasureDocument doc;
    CMeasure& m = doc.At(0);
    auto* symbol = doc.Add<SymbolChunk>(0, 7000);
    symbol->SetWord(0x08088002);
    symbol->volume = 42;
    doc.Add<EventChunk>(0, 7000)->time = 86016;
    doc.Add<EventChunk>(0, 100);
    m.SetParam(CMeasure::kLyricsPosition, 0x087FF000);
    CChunkRef ref;
    ref.CopyWithTag(2, 10, 20, 30, 40);
    m.SetChunkRef(ref);
    m.SetRepeatLast(true);

    // Mode 0 writes every chunk; mode 1, used by the copy test, writes the start clef and the
    // chunks selected for copying.
    ReadBack back(m, 0);
    ASSERT_TRUE(back.status.Ok()) << back.status.Describe();
    ASSERT_NE(back.read, nullptr);
    EXPECT_TRUE(back.adopted);
    EXPECT_EQ(Ids(*back.read), Ids(m));
    EXPECT_EQ(back.read->GetParam(CMeasure::kLyricsPosition), 0x087FF000);
    EXPECT_EQ(back.read->GetChunkRef(), ref);
    EXPECT_TRUE(back.read->IsRepeatLast());
    // Sorted by position the list is event at 100, symbol at 7000, event at 7000, because the
    // symbol was added before the event it ties with. So index 1 is the symbol and index 2 the
    // event whose time was set.
    auto* read = dynamic_cast<SymbolChunk*>(back.read->GetChunks()[1]);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetWord(), 0x08088002u);
    EXPECT_EQ(read->volume, 42);
    EXPECT_EQ(read->GetMeasure(), back.read);
    EXPECT_EQ(static_cast<EventChunk*>(back.read->GetChunks()[2])->time, 86016);
}

TEST(Measure, OlderRecordsLackTheLyricsPosition)
{
    MeasureDocument doc;
    CMeasure& m = doc.At(0);
    // Too large for the 16-bit field on purpose: the value read back at the end is 4464.
    m.SetParam(CMeasure::kStaffSpacing, 70000);
    CChunkRef ref;
    ref.CopyWithTag(1, 1, 2, 3, 4);
    m.SetChunkRef(ref);
    // A version-517 record: the same fields without the lyrics word.
    CEnfWriter writer;
    writer.WriteU32(kEnfMagic);
    writer.WriteU16(517);
    writer.BeginRecord(MakeTag("meas"), 9);
    for (const std::uint32_t v : {0u, 0u, 0u, 100u, 200u})
        writer.WriteU32(v);
    // The rectangle follows the spacing directly: five 4-byte words and this 2-byte one make 22
    // bytes. The reader must go by the header version to leave out the lyrics word, and the
    // measure then keeps its default for it.
    writer.WriteU16(300);
    ref.Write(writer);
    writer.WriteU8(0);
    writer.WriteU8(1);
    writer.WriteU16(0);
    writer.EndRecord();
    CEnfReader reader(writer, nullptr);
    ASSERT_TRUE(reader.ReadFileHeader());
    CLoadedList list;
    ASSERT_TRUE(CreateEnfObjects(list, reader, TestRegistry()).Ok());
    const auto& old = static_cast<const CMeasure&>(*list.front());
    EXPECT_EQ(old.GetParam(CMeasure::kLyricsPosition), 0x087FF900);
    EXPECT_EQ(old.GetParam(CMeasure::kStaffSpacing), 300);
    EXPECT_EQ(old.GetChunkRef(), ref) << "the rectangle starts at body offset 22";
    EXPECT_FALSE(old.IsVisible());
    EXPECT_TRUE(old.IsRepeatLast());

    ReadBack back(m, 0);
    ASSERT_NE(back.read, nullptr);
    EXPECT_EQ(back.read->GetParam(CMeasure::kStaffSpacing), 70000 - 65536) << "16 bits in files";
}

TEST(Measure, ACopyTakesTheOwnStartClefFirstAndNoMetaEvents)
{
    MeasureDocument doc;
    CMeasure& m = doc.At(0);
    auto* event = doc.Add<EventChunk>(0, 3000);
    doc.Add<SymbolChunk>(0, 4000);
    CClefChunk* clef = doc.AddClef(0, 0);
    // Makes the clef at 0 the measure's start clef, which a copy writes first.
    m.SetStartClef(nullptr);
    // Adds nothing to the base chunk but the "meta" tag, so the tag alone must be enough to keep
    // it out of a copy.
    struct MetaChunk : CMeasureChunk {
        explicit MetaChunk(std::uint32_t id) : CMeasureChunk(MakeTag("meta"), id) {}
    };
    auto* realMeta = new MetaChunk(doc.NewId());
    m.AddChunk(realMeta);
    event->Select();
    realMeta->Select();
    // Turns the current selection into copy flags. One selected event is enough to mark the
    // measure itself.
    m.CopySelectionState();
    EXPECT_TRUE(m.IsCopySelected());
    EXPECT_FALSE(realMeta->IsCopySelected());

    CEnfWriter writer;
    m.Save(writer, 1);
    CEnfReader reader(writer, nullptr);
    // The 4 is the lyrics word, which lies between the fixed fields and the rectangle. The sum is
    // 40, the offset of the chunk count.
    reader.SetCursor(10 + 22 + 2 + 4 + 2);  // header, fixed fields, empty rectangle, flags
    // Only the clef and the event count: the symbol at 4000 is not selected and the meta event is
    // barred.
    ASSERT_EQ(reader.ReadU16(), 2);
    EXPECT_EQ(reader.ReadU32(), clef->GetId()) << "the own start clef first, though not selected";
    EXPECT_EQ(reader.ReadU32(), event->GetId());

    m.SetWholeSelected();
    m.CopySelectionState();
    EXPECT_FALSE(realMeta->IsCopySelected()) << "meta events never travel in a copy";
    // Setting the flag directly on the measure must respect the same exclusion as deriving it from
    // the selection.
    m.SetCopySelected(true);
    EXPECT_FALSE(realMeta->IsCopySelected());
}

TEST(Measure, FormatCopiesScaleBetweenMainAndOssiaStaves)
{
    MeasureDocument doc(2, 1);
    doc.Grid().GetStaff(1)->SetOssiaKind(CStaff::kOssiaBelow);
    CMeasure& main = doc.At(0, 0);
    CMeasure& ossia = doc.At(0, 1);
    main.SetVisible(false);
    doc.Step([&](COperationTransaction& t) { main.CopyFormatWithUndo(ossia, t, true); });
    // Towards an ossia staff the first two spaces shrink to a quarter and the staff spacing to
    // three quarters, with fractions cut off: 2286 / 4 gives 571 and 609 * 3 / 4 gives 456.
    EXPECT_EQ(ossia.GetParam(0), 571);
    EXPECT_EQ(ossia.GetParam(1), 571);
    EXPECT_EQ(ossia.GetParam(2), 456);
    EXPECT_FALSE(ossia.IsVisible());
    doc.Step([&](COperationTransaction& t) { ossia.CopyFormatWithUndo(main, t, false); });
    // The way back multiplies the cut values, so it does not restore the originals: 571 * 4 is
    // 2284 and 456 * 4 / 3 is 608.
    EXPECT_EQ(main.GetParam(0), 2284);
    EXPECT_EQ(main.GetParam(1), 2284);
    EXPECT_EQ(main.GetParam(2), 608);
    ASSERT_TRUE(doc.Stack().Undo());
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(ossia.GetParam(2), 609);
    EXPECT_TRUE(ossia.IsVisible());
}

TEST(Measure, FlagsAndClearingAreUndoable)
{
    MeasureDocument doc;
    CMeasure& m = doc.At(0);
    doc.Add<SymbolChunk>(0, 100);
    doc.Add<EventChunk>(0, 200);
    const auto ids = Ids(m);
    // Both flags change in one step, so the second Undo below has to restore them together.
    doc.Step([&](COperationTransaction& t) {
        m.SetRepeatLastWithUndo(t, true);
        m.ShowHideWithUndo(t, false);
    });
    EXPECT_TRUE(m.IsRepeatLast());
    EXPECT_FALSE(m.IsVisible());
    doc.Step([&](COperationTransaction& t) { m.ClearWithUndo(t, false); });
    EXPECT_TRUE(m.GetChunks().empty());
    // Clearing also resets repeat-last, so undoing it has to bring back the flag along with the
    // chunks.
    EXPECT_FALSE(m.IsRepeatLast());
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(Ids(m), ids);
    EXPECT_TRUE(m.IsRepeatLast());
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_FALSE(m.IsRepeatLast());
    EXPECT_TRUE(m.IsVisible());

    CScoreObjectList removed;
    // Clears without a transaction: nothing is kept for undo, and the two chunks pass to the
    // caller, who deletes them below. With true the measure also ends up hidden.
    m.ClearNow(&removed, true);
    EXPECT_EQ(removed.size(), 2u);
    EXPECT_FALSE(m.IsVisible());
    for (CScoreObject* object : removed)
        delete object;
}

TEST(Measure, RepeatLastIsCopiedIntoTheMidiTwin)
{
    // Declared before the measure so that it is destroyed after it; the measure points at its twin
    // but must not delete it, as it lives on the stack.
    CMidiMeasure twin(5);
    CMeasure measure(1);
    EXPECT_EQ(measure.GetMidiMeasure(), nullptr);
    measure.LinkMidiPartner(&twin);
    ASSERT_EQ(measure.GetMidiMeasure(), &twin);
    measure.SetRepeatLast(true);
    EXPECT_TRUE(twin.GetRepeatLast());
    measure.SetRepeatLast(false);
    EXPECT_FALSE(twin.GetRepeatLast());
}

TEST(Measure, AChunkListedByTwoMeasuresMakesTheLoadFailWithoutDoubleOwnership)
{
    CEnfWriter writer;
    writer.WriteU32(kEnfMagic);
    writer.WriteU16(530);
    for (const std::uint32_t id : {1u, 2u}) {
        WriteMeasureWithChunk(writer, id, 9);  // both name chunk 9
    }
    WriteEvent(writer, 9, 1);
    CEnfReader reader(writer, nullptr);
    ASSERT_TRUE(reader.ReadFileHeader());
    CLoadedList list;
    ASSERT_TRUE(CreateEnfObjects(list, reader, TestRegistry()).Ok());
    CEnfIdMap map;
    ASSERT_TRUE(BuildEnfIdMap(list, map).Ok());
    for (auto& object : list)
        object->LinkReferences(map);
    auto* first = static_cast<CMeasure*>(map.at(1));
    auto* second = static_cast<CMeasure*>(map.at(2));
    // Linking accepts the shared chunk in both measures. The conflict shows only at adoption, when
    // the chunk can leave the list just once.
    ASSERT_EQ(first->GetChunks().size(), 1u);
    ASSERT_EQ(second->GetChunks().size(), 1u);
    CLoadedIndex index(list);
    EXPECT_TRUE(first->AdoptLoaded(index));
    EXPECT_FALSE(second->AdoptLoaded(index)) << "the second measure cannot own it too";
    // The measure that failed must also drop its pointer, or its destructor would free a chunk the
    // first measure owns.
    EXPECT_TRUE(second->GetChunks().empty());
    // Destroying the list and the measures frees every object once (the sanitizer checks).
}

TEST(Measure, ALoadedMeasureListsTheChunksOfItsChunkListOnceEach)
{
    // Events 9 and 10; the record names them in its chunk list or in its system, staff or key field.
    struct Case {
        const char* what;
        std::uint32_t system, staff, key;
        std::vector<std::uint32_t> chunks;
        // What the measure should hold after linking, as opposed to chunks, the ids written to the
        // record.
        std::vector<std::uint32_t> listed;
    };
    // Only the chunk list counts, and the first mention sets the place: {10, 9, 10} gives {10, 9}.
    // An id in the system, staff or key field neither adds a chunk nor keeps a listed one out.
    const Case cases[] = {
        {"two chunks", 0, 0, 0, {9, 10}, {9, 10}},
        {"a chunk named twice", 0, 0, 0, {9, 10, 9}, {9, 10}},
        {"a chunk named only as the system", 9, 0, 0, {10}, {10}},
        {"a chunk named only as the staff", 0, 9, 0, {10}, {10}},
        {"a chunk named only as the key signature", 0, 0, 9, {}, {}},
        {"a chunk named as the staff and listed", 0, 9, 0, {9, 10}, {9, 10}},
        {"a chunk named as the key signature and listed twice", 0, 0, 10, {10, 9, 10}, {10, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CEnfWriter writer;
        writer.WriteU32(kEnfMagic);
        writer.WriteU16(530);
        WriteMeasureNaming(writer, 1, c.system, c.staff, c.key, c.chunks);
        WriteEvent(writer, 9, 1);
        WriteEvent(writer, 10, 1);
        CEnfReader reader(writer, nullptr);
        ASSERT_TRUE(reader.ReadFileHeader());
        CLoadedList list;
        ASSERT_TRUE(CreateEnfObjects(list, reader, TestRegistry()).Ok());
        CEnfIdMap map;
        ASSERT_TRUE(BuildEnfIdMap(list, map).Ok());
        for (auto& object : list)
            object->LinkReferences(map);
        auto* measure = static_cast<CMeasure*>(map.at(1));
        // Repeated ids are already gone after linking, so adoption meets each chunk once and does
        // not fail on the second mention.
        EXPECT_EQ(Ids(*measure), c.listed);
        CLoadedIndex index(list);
        EXPECT_TRUE(measure->AdoptLoaded(index));
        EXPECT_EQ(Ids(*measure), c.listed) << "adopted as listed";
    }
}

TEST(Measure, AMeasureDestroyedBeforeAdoptionLeavesItsChunksToTheList)
{
    // The chunk's record comes first, so the list destroys it before the measure that linked it.
    CEnfWriter writer;
    writer.WriteU32(kEnfMagic);
    writer.WriteU16(530);
    WriteEvent(writer, 9, 1);
    WriteMeasureWithChunk(writer, 1, 9);
    CEnfReader reader(writer, nullptr);
    ASSERT_TRUE(reader.ReadFileHeader());
    // Held by pointer so the test can destroy the list at a chosen moment, with the measure linked
    // but not adopted.
    auto list = std::make_unique<CLoadedList>();
    ASSERT_TRUE(CreateEnfObjects(*list, reader, TestRegistry()).Ok());
    CEnfIdMap map;
    ASSERT_TRUE(BuildEnfIdMap(*list, map).Ok());
    for (auto& object : *list)
        object->LinkReferences(map);
    EXPECT_EQ(static_cast<CMeasure*>(map.at(1))->GetChunks().size(), 1u);
    list.reset();  // a load that failed: the sanitizer reports any touch of the freed chunk
}

TEST(Measure, DeletingAColumnOrAStaffAndUndoingBringsBackTheChunks)
{
    MeasureDocument doc(2, 2);
    auto* symbol = doc.Add<SymbolChunk>(1, 4000, 1);
    symbol->volume = 12;
    // Ids are kept because the old pointers must not be used after the deletion; the chunks are
    // looked up again once it is undone.
    const std::uint32_t symbolId = symbol->GetId();
    const std::uint32_t eventId = doc.Add<EventChunk>(1, 2000, 0)->GetId();
    doc.At(1, 0).SetRepeatLast(true);
    doc.CheckUndoRedo([&] { doc.Grid().GetSystem(1)->DeleteWithUndo(doc.Transaction()); });
    // CheckUndoRedo leaves the deletion in effect, so one Undo brings the column back.
    ASSERT_TRUE(doc.Stack().Undo());
    auto* back = dynamic_cast<SymbolChunk*>(doc.At(1, 1).FindChunkById(symbolId));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->volume, 12);
    EXPECT_EQ(back->GetPosition(), 4000);
    EXPECT_NE(doc.At(1, 0).FindChunkById(eventId), nullptr);
    EXPECT_TRUE(doc.At(1, 0).IsRepeatLast());

    // Removes the second staff across both columns, and with it the symbol in column 1. It works
    // on chunks that an undo has already restored once.
    doc.CheckUndoRedo([&] { doc.Grid().GetStaff(1)->DeleteWithUndo(doc.Transaction()); }, 44004);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_NE(doc.At(1, 1).FindChunkById(symbolId), nullptr);
}
