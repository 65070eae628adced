/*
 * Holds the music of one staff within one system column: a list of chunks ordered by position, the
 * clefs in effect at the measure's two ends, and a key signature that other measures may share. A
 * load goes through Read, which files ids as pending links, then Link, which turns offered objects
 * into pointers, then AdoptLoaded, which takes ownership from the loaded list. Edits go through
 * AddChunk, RemoveChunk and UnlistChunk; taking a clef out also rebuilds the clef chain. Searches
 * by position and the threading of accidentals rely on the order that SortChunks makes.
 */
#include "score/Measure.h"

#include <algorithm>

#include "midi/MidiMeasure.h"
#include "midi/ScoreMidiSync.h"
#include "notation/ClefChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Chunk.h"
#include "score/DeferredAccidentals.h"
#include "score/LoadTeardown.h"
#include "score/LoadedIndex.h"
#include "score/Staff.h"
#include "score/System.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "undo/ChunkOperations.h"
#include "undo/MeasureOperations.h"
#include "undo/OperationTransaction.h"
#include "core/StableSort.h"

namespace {
constexpr std::uint32_t kTag = MakeTag("meas");
// Files before this version have no lyrics position.
constexpr std::uint16_t kLyricsVersion = 518;
constexpr std::int32_t kShowHideStep = 44000;
constexpr std::uint32_t kMeta = MakeTag("meta");
constexpr std::uint32_t kClef = MakeTag("clef");
constexpr std::uint32_t kVert = MakeTag("vert");

// The tags of the chunks that a measure lists when the loader offers them.
bool IsListedChunkTag(std::uint32_t tag)
{
    // A switch, which the compiler searches as a tree of comparisons: a load asks this of every chunk it links.
    switch (tag) {
    case MakeTag("meta"): case MakeTag("bend"): case MakeTag("ctrl"): case MakeTag("chpr"): case MakeTag("kepr"):
    case MakeTag("pchg"): case MakeTag("sysx"): case MakeTag("clef"): case MakeTag("brth"): case MakeTag("dyns"):
    case MakeTag("expr"): case MakeTag("fing"): case MakeTag("guch"): case MakeTag("pedl"): case MakeTag("ped^"):
    case MakeTag("temk"): case MakeTag("temp"): case MakeTag("text"): case MakeTag("vert"): case MakeTag("acc["):
    case MakeTag("acc]"): case MakeTag("al8["): case MakeTag("al8]"): case MakeTag("cre["): case MakeTag("cre]"):
    case MakeTag("dyn["): case MakeTag("dyn]"): case MakeTag("oss["): case MakeTag("oss]"): case MakeTag("slu["):
    case MakeTag("slu]"): case MakeTag("tri["): case MakeTag("tri]"): case MakeTag("tup["): case MakeTag("tup]"):
        return true;
    default:
        return false;
    }
}

// True when the record's chunk row (row 2) names `id`. The loader offers the chunks in row order, so the place after
// the `listed` chunks listed so far is tried before the row is walked.
bool ChunkRowNames(const CPendingLinks& rows, std::size_t listed, std::uint32_t id)
{
    // Read makes the rows; a measure that was not read from a record has no row 2 and so names no
    // chunk.
    if (rows.size() <= 2)
        return false;
    const CLinkRow chunks = rows[2];
    if (listed < chunks.size() && chunks[listed] == id)
        return true;
    // The quick try misses when the key signature was linked earlier, as it counts in m_loaded
    // too, or when the chunks come in another order.
    return std::find(chunks.begin(), chunks.end(), id) != chunks.end();
}
}  // namespace

// Chunks that do not make a measure incomplete: clefs, meta events, markers and pieces of spanning objects.
bool CMeasure::IsPassiveTag(std::uint32_t tag)
{
    // The low byte is taken as the tag's last letter: "slu[" and "slu]" count as passive, "vert"
    // does not.
    const char last = static_cast<char>(tag & 0xFF);
    return tag == kClef || tag == kMeta || last == '[' || last == ']' || last == '~';
}

CMeasure::CMeasure(std::uint32_t id) : CScoreObject(kTag, id) {}

CMeasure::~CMeasure()
{
    if (CDeferredAccidentals::Active())
        CDeferredAccidentals::Forget(this);
    const bool teardown = CLoadTeardown::Active();
    // Changing a clef link calls the clef being left. During a teardown that clef may already be
    // freed, so the links stay untouched.
    if (!teardown) {
        SetStartClefLink(nullptr);
        SetEndClefLink(nullptr);
    }
    // Compares addresses only, so it can be asked about a chunk that no longer exists. Once
    // AdoptLoaded has emptied m_loaded the answer is false and the measure frees its chunks
    // itself.
    const auto stillLoaded = [this](const CChunk* chunk) {
        return std::find(m_loaded.begin(), m_loaded.end(), chunk) != m_loaded.end();
    };
    // Objects still owned by the loaded list may be gone already: they are not touched. A key that its measures
    // keep together goes to the teardown of a refused load, which frees it once.
    if (CKeySignatureChunk* signature = m_keySignature; signature && !stillLoaded(signature)) {
        if (teardown)
            CLoadTeardown::Orphan(signature);
        else
            signature->RemoveMeasure(this, true, nullptr);
    }
    // The member list is emptied before the first delete, so code that a chunk's destructor calls
    // finds nothing listed here and cannot change the list being walked.
    const std::vector<CMeasureChunk*> chunks = std::move(m_chunks);
    m_chunks.clear();
    for (CMeasureChunk* chunk : chunks) {
        if (stillLoaded(chunk))
            continue;
        chunk->SetMeasure(nullptr);
        delete chunk;
    }
}

// The column answers first and the staff only when there is no column; with neither the part is
// null.
CPart* CMeasure::GetPart() const
{
    return m_system ? m_system->GetPart() : m_staff ? m_staff->GetPart() : nullptr;
}

// The staff's index is the slot in the column, and the column's index is the place in the staff.
// Both places must exist in the column and be free in both; otherwise null comes back and the
// measure passed in is destroyed with its unique_ptr.
CMeasure* CMeasure::Attach(std::unique_ptr<CMeasure> measure, CSystem* system, CStaff* staff)
{
    if (!measure || !system || !staff)
        return nullptr;
    const int s = staff->GetIndex();
    const int k = system->GetIndex();
    if (s < 0 || s >= system->GetSlotCount() || system->GetMeasure(s) || k < 0 || staff->GetMeasure(k))
        return nullptr;
    CMeasure* raw = measure.get();
    raw->m_staff = staff;
    raw->m_visible = false;  // a new measure starts hidden; whoever makes it shows it when it should be seen
    // The column becomes the owner, while the staff gets a plain pointer to the same measure.
    // GetPrevMeasure below needs the measure in its place.
    system->SetMeasureAt(s, std::move(measure));
    staff->SetMeasureAt(k, raw);
    // The new measure continues the key and the clef of the staff's previous measure.
    if (const CMeasure* previous = raw->GetPrevMeasure()) {
        if (previous->m_keySignature)
            previous->m_keySignature->AddMeasure(raw);
        if (previous->m_startClef) {
            raw->SetStartClefLink(previous->m_startClef);
            raw->SetEndClefLink(previous->m_startClef);
        }
    }
    return raw;
}

// The staff's plain pointer goes first, while the measure still exists; then the column gives up
// its ownership. In the reverse order the staff would be left pointing at freed memory. The
// caller's pointer is dead afterwards.
void CMeasure::RemoveFromScore(CMeasure* measure)
{
    if (!measure)
        return;
    if (CStaff* staff = measure->m_staff)
        staff->ClearMeasure(measure);
    if (CSystem* system = measure->m_system) {
        const int s = system->IndexOfMeasure(measure);
        if (s >= 0) {
            system->TakeMeasureAt(s);  // destroys it
            return;
        }
    }
    delete measure;  // a measure outside any column has no other owner
}

// An unknown kind reads as 0, and SetParam ignores it, so neither of them reports a wrong kind.
std::int32_t CMeasure::GetParam(int kind) const
{
    switch (kind) {
    case kSpaceAbove:
        return m_spaceAbove;
    case kSpaceBelow:
        return m_spaceBelow;
    case kStaffSpacing:
        return m_staffSpacing;
    case kLyricsPosition:
        return m_lyricsPosition;
    default:
        return 0;
    }
}

// Writes the field directly, with no undo step; SetParamWithUndo is the way for edits that the
// user can take back.
void CMeasure::SetParam(int kind, std::int32_t value)
{
    switch (kind) {
    case kSpaceAbove:
        m_spaceAbove = value;
        break;
    case kSpaceBelow:
        m_spaceBelow = value;
        break;
    case kStaffSpacing:
        m_staffSpacing = value;
        break;
    case kLyricsPosition:
        m_lyricsPosition = value;
        break;
    default:
        break;
    }
}

// Mode 0 writes the whole measure, any other mode a copy of what is copy-selected. The measure's
// record, with the ids of the listed chunks, comes first and the records of those same chunks
// follow in the same order, which is what the quick try in ChunkRowNames counts on.
void CMeasure::Save(CEnfWriter& writer, int mode) const
{
    // In a copy the measure's own clef at its start always travels, first.
    const CMeasureChunk* ownStartClef =
        mode != 0 && m_startClef && m_startClef->GetMeasure() == this ? m_startClef : nullptr;
    std::vector<const CMeasureChunk*> listed;
    if (ownStartClef)
        listed.push_back(ownStartClef);
    for (const CMeasureChunk* chunk : m_chunks) {
        if (chunk->IsLongChunk())
            continue;  // pieces of spanning objects are built again from their anchors, never saved
        // The start clef is passed over in a copy because it was put in front above; listing it
        // again would write its id and its record twice. Meta events do not travel in a copy.
        if (mode == 0 || (chunk != m_startClef && chunk->IsCopySelected() && chunk->GetTag() != kMeta))
            listed.push_back(chunk);
    }
    // A key may be shared by many measures. One where it does not start writes 0 as its id and
    // leaves out the key's record.
    const bool startsHere = KeySignatureStartsHere();
    writer.BeginRecord(GetTag(), GetId());
    // The order and the width of these fields must stay as Read takes them; a field added here
    // needs its counterpart there, behind a version check.
    writer.WriteU32(m_system ? m_system->GetId() : 0);
    writer.WriteU32(m_staff ? m_staff->GetId() : 0);
    writer.WriteU32(startsHere ? m_keySignature->GetId() : 0);
    writer.WriteU32(static_cast<std::uint32_t>(m_spaceAbove));
    writer.WriteU32(static_cast<std::uint32_t>(m_spaceBelow));
    writer.WriteU16(static_cast<std::uint16_t>(m_staffSpacing));
    writer.WriteU32(static_cast<std::uint32_t>(m_lyricsPosition));
    m_recognition.Write(writer);
    writer.WriteBool(m_visible);
    writer.WriteBool(m_repeatLast);
    writer.WriteU16(static_cast<std::uint16_t>(listed.size()));
    for (const CMeasureChunk* chunk : listed)
        writer.WriteU32(chunk->GetId());
    writer.EndRecord();
    for (const CMeasureChunk* chunk : listed)
        chunk->SaveRecord(writer, mode);
    if (startsHere && (mode == 0 || m_keySignature->IsCopySelected()))
        m_keySignature->SaveRecord(writer, mode);
}

void CMeasure::Read(CEnfReader& reader)
{
    // The four rows at once: each id then goes to the end of the table, where nothing moves.
    EnsurePendingRows(4);
    // Row 0 names the system, row 1 the staff, row 2 the chunks and row 3 the key signature; Link
    // and ChunkRowNames use the same numbers.
    AddPendingLink(0, reader.ReadU32());
    AddPendingLink(1, reader.ReadU32());
    // The id comes early in the record but is held back until row 2 is filled, so that it too is
    // added at the end of the table.
    const std::uint32_t keySignature = reader.ReadU32();
    m_spaceAbove = static_cast<std::int32_t>(reader.ReadU32());
    m_spaceBelow = static_cast<std::int32_t>(reader.ReadU32());
    m_staffSpacing = reader.ReadU16();
    // In an older file the four bytes are not there: the position keeps its default, and reading
    // it anyway would shift every field after it.
    if (reader.GetVersion() >= kLyricsVersion)
        m_lyricsPosition = static_cast<std::int32_t>(reader.ReadU32());
    m_recognition.Read(reader);
    m_visible = reader.ReadBool();
    m_repeatLast = reader.ReadBool();
    const std::uint16_t chunks = reader.ReadU16();
    // The extra one is for the key signature's id: 12 chunks ask for room for 13.
    EnsurePendingRows(4, std::size_t{chunks} + 1);
    // A file cut short ends the loop after the failed read instead of running through all the ids
    // its count claims, up to 65535.
    for (std::uint16_t i = 0; i < chunks && !reader.HasFailed(); ++i)
        AddPendingLink(2, reader.ReadU32());
    AddPendingLink(3, keySignature);
}

// Takes an object only when the measure's rows name its id under the matching tag; anything else
// offered is ignored. The pointers made here do not own: until AdoptLoaded the objects belong to
// the loaded list.
void CMeasure::Link(CScoreObject* object)
{
    const std::uint32_t tag = object->GetTag();
    if (tag == MakeTag("syst") && IsLinkIdInRow(0, object->GetId())) {
        m_system = static_cast<CSystem*>(object);
    } else if (tag == MakeTag("staf") && IsLinkIdInRow(1, object->GetId())) {
        m_staff = static_cast<CStaff*>(object);
    } else if (tag == MakeTag("kysg") && IsLinkIdInRow(3, object->GetId())) {
        // The tag comes from the file, so the class is checked as well before the object is used
        // as a key signature.
        if (auto* signature = dynamic_cast<CKeySignatureChunk*>(object)) {
            signature->AddMeasure(this);
            m_loaded.push_back(signature);
        }
    } else if (IsListedChunkTag(tag) && ChunkRowNames(GetPendingLinks(), m_loaded.size(), object->GetId())) {
        // Not listed yet. A load's ids name one object each, and every chunk listed here came this way: the
        // object itself is looked for, without reading the id of each chunk listed before it.
        if (object == m_keySignature || std::find(m_chunks.begin(), m_chunks.end(), object) != m_chunks.end())
            return;
        if (CMeasureChunk* chunk = object->AsMeasureChunk()) {
            if (m_loaded.empty()) {
                // Room for every chunk the record names at once, instead of growing one chunk at a time.
                m_chunks.reserve(m_chunks.size() + GetPendingLinks()[2].size());
                // One more than the chunks, for the key signature, which is remembered in the same
                // list.
                m_loaded.reserve(GetPendingLinks()[2].size() + 1);
            }
            chunk->SetMeasure(this);
            m_chunks.push_back(chunk);
            // Being in m_loaded marks the chunk as still owned by the loaded list; the destructor
            // leaves such a chunk alone.
            m_loaded.push_back(chunk);
        }
    }
}

// Turns the links into ownership: Take removes an object from the loaded list, and release drops
// the unique_ptr so that the raw pointer in m_chunks becomes the owning one. The answer is false
// when a chunk had already gone to another owner or could not adopt all its own children; the rest
// is adopted all the same.
bool CMeasure::AdoptLoaded(CLoadedIndex& loaded)
{
    bool whole = true;
    for (CChunk* object : m_loaded) {
        // The later measures of a shared key get null from Take. That is the normal case, so it
        // does not count against the result.
        if (object == m_keySignature) {
            // Shared by its measures: the first to adopt takes it out of the list.
            loaded.Take(object).release();
            continue;
        }
        if (loaded.Take(object).release()) {
            if (!object->AdoptLoadedChildren(loaded))
                whole = false;
            continue;
        }
        // Listed by another measure as well: this measure lets go of it.
        std::erase(m_chunks, object);
        whole = false;
    }
    // From here on the destructor treats the chunks as its own and deletes them.
    m_loaded.clear();
    return whole;
}

void CMeasure::Refresh()
{
    SortChunks();
}

// The key is collected only from the measure where it starts; otherwise a key shared by five
// measures could enter the list five times.
void CMeasure::Collect(CScoreObjectList& list)
{
    for (CMeasureChunk* chunk : m_chunks)
        chunk->Collect(list);
    if (KeySignatureStartsHere())
        m_keySignature->Collect(list);
}

// Lists the chunks themselves without asking them for their contents, leaves the key out and puts
// the measure after its chunks.
void CMeasure::CollectWithSelf(CScoreObjectList& list)
{
    for (CMeasureChunk* chunk : m_chunks)
        list.push_back(chunk);
    list.push_back(this);
}

// Meta events are kept unselected whatever is asked. The key signature is shared, so its flag
// changes for the other measures under the same key too.
void CMeasure::SetCopySelected(bool copySelected)
{
    CScoreObject::SetCopySelected(copySelected);
    for (CMeasureChunk* chunk : m_chunks)
        chunk->SetCopySelected(chunk->GetTag() == kMeta ? false : copySelected);
    if (m_keySignature)
        m_keySignature->SetCopySelected(copySelected);
}

// Works the flags out from below: the measure counts as copy-selected when it is wholly selected
// or when a chunk or the key reports a selection. One selected chunk is enough to mark the
// measure, while the chunks beside it keep their own answers. The walk goes on after a hit so that
// the later chunks are asked too.
bool CMeasure::CopySelectionState()
{
    // The base class is called by name because the measure's own SetCopySelected would push the
    // flag down to all its chunks.
    CScoreObject::SetCopySelected(m_wholeSelected);
    for (CMeasureChunk* chunk : m_chunks) {
        if (chunk->GetTag() == kMeta)
            chunk->SetCopySelected(false);
        else if (m_wholeSelected)
            chunk->SetCopySelected(true);
        else if (chunk->CopySelectionState())
            CScoreObject::SetCopySelected(true);
    }
    if (m_keySignature) {
        if (m_wholeSelected)
            m_keySignature->SetCopySelected(true);
        else if (m_keySignature->CopySelectionState())
            CScoreObject::SetCopySelected(true);
    }
    return IsCopySelected();
}

// ---- parameters with undo ----

void CMeasure::SetParamWithUndo(COperationTransaction& transaction, int kind, std::int32_t value)
{
    transaction.Add(std::make_unique<COpMeasureParam>(this, kind, value));
}

// The values are the space above, the space below and the staff spacing, in that order, each as an
// operation of its own. The lyrics position is not among them.
void CMeasure::SetParamsWithUndo(COperationTransaction& transaction, std::int32_t p0, std::int32_t p1,
                                 std::int32_t p2)
{
    SetParamWithUndo(transaction, kSpaceAbove, p0);
    SetParamWithUndo(transaction, kSpaceBelow, p1);
    SetParamWithUndo(transaction, kStaffSpacing, p2);
}

// Copies the spacing values to the target through undo operations and scales them when one of the
// two staves is an ossia and the other is not. A measure without a staff counts as not being on an
// ossia.
void CMeasure::CopyFormatWithUndo(CMeasure& target, COperationTransaction& transaction, bool withFlags) const
{
    std::int32_t above = m_spaceAbove;
    std::int32_t below = m_spaceBelow;
    std::int32_t spacing = m_staffSpacing;
    const bool fromOssia = m_staff && !m_staff->IsMainStaff();
    const bool toOssia = target.m_staff && !target.m_staff->IsMainStaff();
    // Going to an ossia, a space of 400 becomes 100 and a spacing of 1200 becomes 900; the way
    // back gives 400 and 1200 again. Whole-number division drops remainders, so 401 returns as
    // 400.
    if (toOssia && !fromOssia) {
        above /= 4;
        below /= 4;
        spacing = spacing * 3 / 4;
    } else if (!toOssia && fromOssia && target.m_staff) {
        above *= 4;
        below *= 4;
        spacing = spacing * 4 / 3;
    }
    target.SetParamsWithUndo(transaction, above, below, spacing);
    target.SetParamWithUndo(transaction, kLyricsPosition, m_lyricsPosition);
    if (withFlags) {
        // The operation takes "hide", the opposite of m_visible, hence the negation.
        transaction.Add(std::make_unique<COpHideMeasure>(&target, !m_visible));
        if (m_repeatLast)
            target.SetRepeatLastWithUndo(transaction, true);
    }
}

void CMeasure::ShowHideWithUndo(COperationTransaction& transaction, bool show)
{
    transaction.Begin(kShowHideStep);
    transaction.Add(std::make_unique<COpHideMeasure>(this, !show));
    transaction.End();
}

void CMeasure::SetRepeatLastWithUndo(COperationTransaction& transaction, bool flag)
{
    transaction.Add(std::make_unique<COpMeasureMakeRepeatLast>(this, flag));
}

// ---- geometry and neighbours ----

std::int32_t CMeasure::GetSystemLeftIndent() const
{
    return m_system ? m_system->GetColumnLeftIndent() : 0;
}

// May be zero or negative when the indents take up the whole column; GetWidthAsPosition checks for
// that before it divides.
std::int32_t CMeasure::GetUsableWidth() const
{
    if (!m_system)
        return 0;
    return m_system->GetLaidOutWidth() - m_system->GetColumnLeftIndent() - m_system->GetColumnRightIndent();
}

std::int32_t CMeasure::GetMeasureTicks() const
{
    // A signature whose bar has no length (a damaged value from an old file or an import) counts as none.
    const CTimeSignatureChunk* signature = m_system ? m_system->GetTimeSignature() : nullptr;
    // The numerator is checked before the signature is asked for its length. The result is above 0
    // in every case, so a measure without events still gives TimeToPosition a span to divide by.
    const std::int32_t ticks = signature && signature->GetNumerator() >= 1 ? signature->GetMeasureTicks() : 0;
    return ticks > 0 ? ticks : 172032;
}

// Interpolates linearly between the two vertical events around the time. With events at time
// 43008, position 8000 and at time 86016, position 18000, the time 64512 lies halfway and gives
// 13000. With no events, half of 172032 ticks gives 16384, half of the full width of 32768.
std::int32_t CMeasure::TimeToPosition(std::int32_t ticks) const
{
    // The last vertical event before the time and the one after it (the measure's start and end without them).
    std::int64_t b = 0, p = 0;
    std::int64_t c = GetMeasureTicks(), d = 32768;
    const CMeasureChunk* last = nullptr;
    for (const CMeasureChunk* chunk : m_chunks) {
        // An event exactly at the time is not "before" it: it becomes the right-hand end, and the
        // formula then yields its own position.
        if (chunk->GetTag() == MakeTag("vert") && chunk->GetEventTime() < ticks)
            last = chunk;
    }
    // With no earlier event the first vertical event of the list is the right-hand end, and the
    // measure's start stays the left one.
    bool after = last == nullptr;
    for (const CMeasureChunk* chunk : m_chunks) {
        if (chunk == last) {
            b = chunk->GetEventTime();
            p = chunk->GetPosition();
            after = true;
            continue;
        }
        if (after && chunk->GetTag() == MakeTag("vert")) {
            c = chunk->GetEventTime();
            d = chunk->GetPosition();
            break;
        }
    }
    // Both ends at the same time would make the division below one by zero.
    if (b == c)
        return 0;
    // Computed in 64 bits, since the product of a position and a time can exceed 32 bits.
    const std::int64_t position = p + (d - p) * (ticks - b) / (c - b);
    // The upper bound is the largest 32-bit value, not 32768: a time past the measure's end gives
    // a position past the right edge.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(position, 0, 0x7FFFFFFF));
}

// The staff spacing plus an eighth, expressed as a position where 32768 is the usable width. A
// spacing of 1600 becomes 1800; on a usable width of 14400 that is 4096.
std::int32_t CMeasure::GetWidthAsPosition() const
{
    const std::int32_t usable = GetUsableWidth();
    if (usable <= 0)
        return 0;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(m_staffSpacing) * 9 / 8 * 32768 / usable);
}

TAlterations CMeasure::KeyAlterations() const
{
    TAlterations state{};
    if (m_keySignature)
        m_keySignature->ApplyToAlterations(state);
    return state;
}

// One state, starting from the key, is passed through the events in list order. The chunks must be
// sorted before this, or an accidental could act on an event that stands before it.
void CMeasure::UpdateAccidentals()
{
    TAlterations state = KeyAlterations();
    for (CMeasureChunk* chunk : m_chunks) {
        if (CVeBaseChunk* event = chunk->AsVeBase())
            event->UpdateAccidentals(state);
    }
}

// Starts again in the middle of the measure from the state stored in `from`, sparing the events
// before it. When `from` is not listed, or is not an event that keeps such a state, the whole
// measure is done.
void CMeasure::UpdateAccidentalsFrom(const CMeasureChunk* from)
{
    const auto at = std::find(m_chunks.begin(), m_chunks.end(), from);
    CVeBaseChunk* first = at != m_chunks.end() ? (*at)->AsVeBase() : nullptr;
    if (!first) {
        UpdateAccidentals();
        return;
    }
    // This holds only while nothing ahead of `from` has changed since the state was stored;
    // UpdateAccidentalsBefore stores it afresh.
    TAlterations state = first->GetAccidentalsBefore();
    for (auto chunk = at; chunk != m_chunks.end(); ++chunk) {
        if (CVeBaseChunk* event = (*chunk)->AsVeBase())
            event->UpdateAccidentals(state);
    }
}

// Updates the events ahead of `event` and stores in it the state that reaches it, without updating
// the event itself. UpdateAccidentalsFrom can then carry on from there.
void CMeasure::UpdateAccidentalsBefore(const CMeasureChunk* event)
{
    TAlterations state = KeyAlterations();
    for (CMeasureChunk* chunk : m_chunks) {
        CVeBaseChunk* threaded = chunk->AsVeBase();
        if (chunk == event && threaded) {
            threaded->SetAccidentalsBefore(state);
            return;
        }
        if (threaded)
            threaded->UpdateAccidentals(state);
    }
    // Not an event of the measure: the loop threaded it all.
}

int CMeasure::GetIndexInStaff() const
{
    if (m_staff) {
        for (int i = 0; i < m_staff->GetMeasureCount(); ++i) {
            if (m_staff->GetMeasure(i) == this)
                return i;
        }
        return -1;
    }
    return m_system ? m_system->IndexOfMeasure(this) : -1;
}

namespace {
// The measure's slot within its column. The staff knows its index at once; without a staff the
// column is searched.
int StaffSlot(const CMeasure& measure)
{
    if (measure.GetStaff())
        return measure.GetStaff()->GetIndex();
    return measure.GetSystem() ? measure.GetSystem()->IndexOfMeasure(&measure) : -1;
}
}  // namespace

// The neighbour on the same staff is whatever the next column holds in the same slot; it is null
// when there is no next column. GetPrevMeasure mirrors this.
CMeasure* CMeasure::GetNextMeasure() const
{
    const CSystem* next = m_system ? m_system->GetNext() : nullptr;
    return next ? next->GetMeasure(StaffSlot(*this)) : nullptr;
}

CMeasure* CMeasure::GetPrevMeasure() const
{
    const CSystem* previous = m_system ? m_system->GetPrevious() : nullptr;
    return previous ? previous->GetMeasure(StaffSlot(*this)) : nullptr;
}

// ---- the chunk list ----

bool CMeasure::AddChunk(CMeasureChunk* chunk)
{
    if (!chunk)
        return false;
    // The chunk is asked first whether it attaches itself in a way of its own; only when it
    // declines is it listed here. The sort below follows in both cases.
    if (!chunk->AttachToMeasure(this))
        ListChunk(chunk);
    SortChunks();
    return true;
}

// Listing a chunk a second time adds no second entry. The list is not sorted here, so the caller
// has to do that, as AddChunk does.
void CMeasure::ListChunk(CMeasureChunk* chunk)
{
    chunk->SetMeasure(this);
    if (std::find(m_chunks.begin(), m_chunks.end(), chunk) == m_chunks.end())
        m_chunks.push_back(chunk);
    MidiSyncMeasureChanged(this);
}

// Skips the search that ListChunk makes. The caller must be sure that the chunk is not listed yet:
// a second entry would make the destructor delete it twice.
void CMeasure::ListNewChunk(CMeasureChunk* chunk)
{
    chunk->SetMeasure(this);
    m_chunks.push_back(chunk);
    MidiSyncMeasureChanged(this);
}

// True means only that a chunk was given, not that it was listed. The chunk may detach itself in
// its own way; otherwise it is simply unlisted.
bool CMeasure::RemoveChunk(CMeasureChunk* chunk, bool remove, CScoreObjectList* removed)
{
    if (!chunk)
        return false;
    if (chunk->DetachFromMeasure(this, remove, removed))
        return true;
    UnlistChunk(chunk, remove, removed);
    return true;
}

// The chunk leaves the list first, so that the clef walk no longer finds it, and is deleted last,
// because the clef links that still lead to it are undone in between.
void CMeasure::UnlistChunk(CMeasureChunk* chunk, bool remove, CScoreObjectList* removed)
{
    const auto at = std::find(m_chunks.begin(), m_chunks.end(), chunk);
    if (at == m_chunks.end())
        return;
    m_chunks.erase(at);
    chunk->SetMeasure(nullptr);
    MidiSyncMeasureChanged(this);
    if (chunk->GetTag() == kClef && m_staff && m_staff->IsClefLinking() && m_staff->IndexOfMeasure(this) >= 0) {
        // The staff re-chains the clefs of all its measures: later measures may have inherited this clef.
        m_staff->PropagateClefs();
    } else if (chunk->GetTag() == kClef) {
        // The clefs of this measure change: the chain is rebuilt from the clef the measure inherits.
        const CMeasure* previous = GetPrevMeasure();
        // The end clef of the previous measure carries over. Without a previous measure the
        // present start clef stays, unless it is the very clef being removed; then the measure
        // starts with none.
        SetStartClef(previous ? previous->m_endClef : (m_startClef == chunk ? nullptr : m_startClef));
    }
    // Pass either a list or `remove`, not both: the list would otherwise hold a pointer to a
    // deleted chunk. ClearNow deletes only when it was given no list.
    if (removed)
        removed->push_back(chunk);
    if (remove)
        delete chunk;
}

// Takes the chunk out without freeing it, so the caller becomes responsible for it. It goes
// straight to UnlistChunk and does not ask the chunk to detach itself.
bool CMeasure::TakeChunk(CMeasureChunk* chunk)
{
    if (std::find(m_chunks.begin(), m_chunks.end(), chunk) == m_chunks.end())
        return false;
    UnlistChunk(chunk, false, nullptr);
    chunk->ReleaseLayout();  // its rectangles belong to the layout of this place
    return true;
}

// Stable, so chunks at the same position keep the order in which they were listed.
void CMeasure::SortChunks()
{
    StableSortShort(m_chunks.begin(), m_chunks.end(), [](const CMeasureChunk* a, const CMeasureChunk* b) {
        return a->GetPosition() < b->GetPosition();
    });
}

CChunk* CMeasure::FindChunkById(std::uint32_t id) const
{
    // The key signature is not in m_chunks, so it has to be compared separately.
    if (m_keySignature && m_keySignature->GetId() == id)
        return m_keySignature;
    for (CMeasureChunk* chunk : m_chunks) {
        if (chunk->GetId() == id)
            return chunk;
    }
    return nullptr;
}

namespace {
// Tag 0 matches a chunk of any kind.
bool TagMatches(const CMeasureChunk* chunk, std::uint32_t tag)
{
    return tag == 0 || chunk->GetTag() == tag;
}
}  // namespace

CMeasureChunk* CMeasure::FindFirstChunkOfType(std::uint32_t tag) const
{
    return FindNextChunkOfType(nullptr, tag);
}

CMeasureChunk* CMeasure::FindLastChunkOfType(std::uint32_t tag) const
{
    return FindPrevChunkOfType(nullptr, tag);
}

// Null starts at the beginning. An `after` that is not listed gives null rather than the first
// match, so a walk does not start over when its current chunk has been removed.
CMeasureChunk* CMeasure::FindNextChunkOfType(const CMeasureChunk* after, std::uint32_t tag) const
{
    auto at = m_chunks.begin();
    if (after) {
        at = std::find(m_chunks.begin(), m_chunks.end(), after);
        if (at == m_chunks.end())
            return nullptr;
        ++at;
    }
    for (; at != m_chunks.end(); ++at) {
        if (TagMatches(*at, tag))
            return *at;
    }
    return nullptr;
}

// The same walk from the back: null starts at the end, and an unlisted `before` gives null.
CMeasureChunk* CMeasure::FindPrevChunkOfType(const CMeasureChunk* before, std::uint32_t tag) const
{
    auto at = m_chunks.rbegin();
    if (before) {
        at = std::find(m_chunks.rbegin(), m_chunks.rend(), before);
        if (at == m_chunks.rend())
            return nullptr;
        ++at;
    }
    for (; at != m_chunks.rend(); ++at) {
        if (TagMatches(*at, tag))
            return *at;
    }
    return nullptr;
}

CMeasureChunk* CMeasure::FindFirstSelectedOfType(std::uint32_t tag) const
{
    for (CMeasureChunk* chunk : m_chunks) {
        if (TagMatches(chunk, tag) && chunk->IsSelected())
            return chunk;
    }
    return nullptr;
}

CMeasureChunk* CMeasure::GetNextVerticalEvent(const CMeasureChunk* after) const
{
    return FindNextChunkOfType(after, kVert);
}

CMeasureChunk* CMeasure::GetPrevVerticalEvent(const CMeasureChunk* before) const
{
    return FindPrevChunkOfType(before, kVert);
}

// A negative direction accepts events at or before the position, a positive one those at or after
// it, and 0 both. For position 100 and events at 40, 90 and 130 the distances are 60, 10 and 30:
// 90 is kept and the walk stops at 130.
CMeasureChunk* CMeasure::FindNearestVerticalEvent(std::int32_t position, int direction) const
{
    CMeasureChunk* best = nullptr;
    std::int64_t bestDistance = 0;
    for (CMeasureChunk* chunk : m_chunks) {
        if (chunk->GetTag() != kVert)
            continue;
        const std::int64_t delta = static_cast<std::int64_t>(chunk->GetPosition()) - position;
        if ((direction < 0 && delta > 0) || (direction > 0 && delta < 0))
            continue;
        const std::int64_t distance = delta < 0 ? -delta : delta;
        if (best && distance > bestDistance)
            break;  // the list is ordered: everything after is farther
        // Only a smaller distance replaces the best, so of two events equally far away, say at 90
        // and 110 around 100, the earlier one stays.
        if (!best || distance < bestDistance) {
            best = chunk;
            bestDistance = distance;
        }
    }
    return best;
}

bool CMeasure::HasChunkWithTag(std::uint32_t tag) const
{
    // Tag 0 would match any chunk in the search, so it is ruled out here as a tag to ask for.
    return FindFirstChunkOfType(tag) != nullptr && tag != 0;
}

// Adds to the counts already in the map, so a caller can sum over several measures with one map.
void CMeasure::CountChunksByTag(std::map<std::uint32_t, int>& counts) const
{
    for (const CMeasureChunk* chunk : m_chunks)
        ++counts[chunk->GetTag()];
}

// True when the list holds nothing but passive chunks, and for an empty list too; a single
// vertical event makes it false.
bool CMeasure::AllEventsComplete() const
{
    return std::all_of(m_chunks.begin(), m_chunks.end(),
                       [](const CMeasureChunk* chunk) { return IsPassiveTag(chunk->GetTag()); });
}

// Empties the measure at once, without undo. Given a list, the chunks are handed over in it alive;
// without one they are deleted.
void CMeasure::ClearNow(CScoreObjectList* removed, bool hide)
{
    // Over a snapshot: a chunk that its detach leaves in the list is unlisted here, so the walk always ends.
    const std::vector<CMeasureChunk*> chunks = m_chunks;
    for (CMeasureChunk* chunk : chunks) {
        // The chunk may have gone together with an earlier one and be freed by now; comparing
        // addresses settles that without reading it.
        if (std::find(m_chunks.begin(), m_chunks.end(), chunk) == m_chunks.end())
            continue;
        RemoveChunk(chunk, removed == nullptr, removed);
        if (std::find(m_chunks.begin(), m_chunks.end(), chunk) != m_chunks.end())
            UnlistChunk(chunk, removed == nullptr, removed);
    }
    if (m_repeatLast)
        SetRepeatLast(false);
    if (hide)
        m_visible = false;
}

void CMeasure::ClearWithUndo(COperationTransaction& transaction, bool hide)
{
    // Over a snapshot: each delete takes its chunk out of the list, maybe others with it; a chunk that its own
    // delete leaves behind is taken out by a plain chunk delete, so the measure ends empty and the walk ends.
    const std::vector<CMeasureChunk*> chunks = m_chunks;
    // The ids are noted while all the chunks are sure to exist. A chunk made later could get the
    // address of a deleted one, and the id tells the two apart.
    std::vector<std::uint32_t> ids;
    for (const CMeasureChunk* chunk : chunks)
        ids.push_back(chunk->GetId());
    const auto listed = [this](const CMeasureChunk* chunk, std::uint32_t id) {
        // The order matters: the id is read only once the address is known to be in the list, as a
        // deleted chunk must not be read.
        return std::find(m_chunks.begin(), m_chunks.end(), chunk) != m_chunks.end() && chunk->GetId() == id;
    };
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        CMeasureChunk* chunk = chunks[i];
        if (!listed(chunk, ids[i]))
            continue;
        chunk->DeleteWithUndo(transaction);
        if (!listed(chunk, ids[i]))
            continue;
        // With undo recorded the removal goes through an operation, so that it can be taken back;
        // without it the chunk is removed and freed on the spot.
        if (transaction.RecordsUndo())
            transaction.Add(std::make_unique<COpMeasureChunkDel>(chunk));
        else if (RemoveChunk(chunk, true, nullptr) && listed(chunk, ids[i]))
            UnlistChunk(chunk, true, nullptr);
    }
    if (m_repeatLast)
        SetRepeatLastWithUndo(transaction, false);
    if (hide)
        ShowHideWithUndo(transaction, false);
}

// ---- clef and key links ----

void CMeasure::SetStartClefLink(CClefChunk* clef)
{
    if (m_startClef == clef)
        return;
    // The link has two sides, the pointer here and the clef's own record of its measures, and both
    // change together. The side is passed along because one clef can be both the start and the end
    // clef of a measure.
    if (m_startClef)
        m_startClef->RemoveMeasure(this, CClefChunk::kStart);
    m_startClef = clef;
    if (clef)
        clef->AddMeasure(this, CClefChunk::kStart);
}

void CMeasure::SetEndClefLink(CClefChunk* clef)
{
    if (m_endClef == clef)
        return;
    if (m_endClef)
        m_endClef->RemoveMeasure(this, CClefChunk::kEnd);
    m_endClef = clef;
    if (clef)
        clef->AddMeasure(this, CClefChunk::kEnd);
}

CClefChunk* CMeasure::SetStartClef(CClefChunk* clef)
{
    // Nearly always the walk that hands out the clefs finds the measure's own on the way; only a late clef at 0
    // needs the chain set first.
    if (HandClefs(clef, true))
        return m_endClef;
    // The clef handed in counts for both ends until the measure's own clefs are seen. With own
    // clefs at 0 and 16000, the one at 0 becomes the start and the one at 16000 the end; with
    // none, both ends are the clef handed in.
    SetStartClefLink(clef);
    CClefChunk* end = clef;
    for (CMeasureChunk* chunk : m_chunks) {
        if (chunk->GetTag() != kClef)
            continue;
        auto* own = static_cast<CClefChunk*>(chunk);
        if (own->GetPosition() == 0)
            SetStartClefLink(own);
        // The last clef in list order wins, so the end clef is right only when the chunks are
        // sorted.
        end = own;
    }
    SetEndClefLink(end);
    HandClefs(m_startClef, false);
    return m_endClef;
}

// Takes the previous measure's end clef as this one's start. Without a previous measure it begins
// with no clef, and an own clef at position 0 then supplies the start.
CClefChunk* CMeasure::UpdateClefChain()
{
    const CMeasure* previous = GetPrevMeasure();
    return SetStartClef(previous ? previous->m_endClef : nullptr);
}

// Only clears the pointers, without calling the clef back as the link setters would.
void CMeasure::ForgetClef(const CClefChunk* clef)
{
    if (m_startClef == clef)
        m_startClef = nullptr;
    if (m_endClef == clef)
        m_endClef = nullptr;
}

CClefChunk* CMeasure::ClefInEffectAt(std::int32_t position) const
{
    CClefChunk* answer = m_startClef;
    for (CMeasureChunk* chunk : m_chunks) {
        if (chunk->GetTag() == kClef)
            answer = static_cast<CClefChunk*>(chunk);
        if (chunk->GetPosition() > position)
            break;
    }
    return answer;
}

// Finds only a clef listed in this measure; a clef carried over from an earlier measure is in
// m_startClef but not in the list.
CClefChunk* CMeasure::FindClefAtStart() const
{
    for (CMeasureChunk* chunk : m_chunks) {
        if (chunk->GetTag() == kClef && chunk->GetPosition() == 0)
            return static_cast<CClefChunk*>(chunk);
    }
    return nullptr;
}

void CMeasure::SetKeySignature(CKeySignatureChunk* signature)
{
    // The old key is told only when another one takes its place; null simply drops the pointer.
    // The new key is stored after the old one has let go, so nothing done to the link on the way
    // can overwrite it.
    if (m_keySignature && m_keySignature != signature && signature)
        m_keySignature->RemoveMeasure(this, true, nullptr);
    m_keySignature = signature;
}

void CMeasure::ForgetKeySignature(const CKeySignatureChunk* signature)
{
    // The comparison keeps a key that was already replaced from clearing the link to its
    // successor.
    if (m_keySignature == signature)
        m_keySignature = nullptr;
}

// False without a key, so Save and Collect may use m_keySignature without a check of their own
// once this is true.
bool CMeasure::KeySignatureStartsHere() const
{
    return m_keySignature && m_keySignature->StartsIn(this);
}

void CMeasure::SetRepeatLast(bool repeatLast)
{
    m_repeatLast = repeatLast;
    // The MIDI twin keeps a flag of its own and has to follow; a measure without a twin changes
    // alone.
    if (CMidiMeasure* twin = GetMidiMeasure())
        twin->SetRepeatLast(repeatLast);
}

CMidiMeasure* CMeasure::GetMidiMeasure() const
{
    // Null when there is no partner or when the partner is of another class.
    return dynamic_cast<CMidiMeasure*>(GetMidiPartner());
}

void CMeasure::RunColumnGrids()
{
    for (CMeasureChunk* chunk : m_chunks) {
        // The cast passes over chunks of other classes, such as clefs, which have no column grid
        // to run.
        if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
            event->RunColumnGrid();
    }
}
