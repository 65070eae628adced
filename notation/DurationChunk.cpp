/*
 * Holds the written length of one voice in a vertical event as a code, dots and tuplets, and works
 * out ticks from them on demand. The owner event supplies time, measure and column layout, so the
 * getters for time and position answer zero without one. The undoable setters add operations to a
 * transaction; SetParam changes the fields themselves, passes dots and code along to a chained
 * chunk and asks for a new layout. Read and WriteBody share one field order, and Link later finds
 * the owner by the id that was read.
 */
#include "notation/DurationChunk.h"

#include <algorithm>

#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/LoadTeardown.h"
#include "score/Measure.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "core/SettingsOwners.h"
#include "undo/DurationOperations.h"
#include "undo/OperationTransaction.h"

namespace {
constexpr std::int32_t kDotsStep = 44085;
constexpr std::int32_t kVisibilityStep = 44115;
constexpr std::int32_t kFermataSlowdownSetting = 1066;
constexpr std::int32_t kBreveTicks = 344064;
}  // namespace

// The slowdown starts from the application setting; Read replaces it with the stored value.
CDurationChunk::CDurationChunk(std::uint32_t tag, std::uint32_t id, std::int32_t code, std::int32_t dots)
    : CChunk(tag, id), m_slowdown(static_cast<std::uint8_t>(AppProperties().GetSettingInt(kFermataSlowdownSetting))),
      m_code(code), m_dots(dots)
{
}

CDurationChunk::~CDurationChunk()
{
    if (CLoadTeardown::Active())
        return;  // a refused load frees its linked objects in any order
    // The list is taken away first, so a tuplet that calls back into RemoveTuplet does not change
    // the list being walked.
    const std::vector<ITupletGroup*> tuplets = m_tuplets.Take();
    for (ITupletGroup* tuplet : tuplets)
        tuplet->RemoveMember(this);
}

std::int32_t CDurationChunk::CodeTicks(std::int32_t code)
{
    // Each code halves the one before: 1 (breve) gives 344064, 4 (quarter) 43008 and 9 gives 1344.
    // An invalid code gives 0 instead of a bad shift.
    return IsValidCode(code) ? kBreveTicks >> (code - 1) : 0;
}

// ---- owner and voice ----

bool CDurationChunk::SetOwner(CVerticalEventChunk* event)
{
    if (event == m_owner)
        return true;
    // The owner is set before the event is asked, so the chunk already knows it during
    // AddVoiceChunk. If the event refuses, the chunk is left without an owner, not with its former
    // one.
    m_owner = event;
    if (event && !event->AddVoiceChunk(this, m_voice)) {
        m_owner = nullptr;
        return false;
    }
    return true;
}

void CDurationChunk::DetachFromEvent(bool remove)
{
    // The event is told while m_voice still names the slot; only then are owner and voice cleared.
    // With remove set the chunk deletes itself, so the caller must not use it afterwards.
    if (m_owner)
        m_owner->RemoveVoiceChunk(this);
    m_owner = nullptr;
    m_voice = -1;
    if (remove)
        delete this;
}

void CDurationChunk::SetVoiceIndex(int slot)
{
    m_voice = slot;
    // An order of 0 means none has been chosen: the first slot sets it, slot 2 giving 3, and later
    // slot changes leave it alone.
    if (m_columnOrder == 0 && slot >= 0)
        m_columnOrder = static_cast<std::uint8_t>(slot + 1);
}

CMeasure* CDurationChunk::GetMeasure() const
{
    return m_owner ? m_owner->GetMeasure() : nullptr;
}

std::int32_t CDurationChunk::GetXOffset() const
{
    // A layout put off by a CDeferredEventColumns scope is done now, since the stored offset would
    // otherwise be out of date.
    if (m_owner && m_owner->AreColumnsPending())
        m_owner->EnsureColumns();
    return m_xOffset;
}

std::int32_t CDurationChunk::GetTime() const
{
    return m_owner ? m_owner->GetTimePosition() : 0;
}

std::int32_t CDurationChunk::GetNotatedTime() const
{
    // The event's time includes the delay from grace notes: at 50176 with a delay of 7168, the
    // notated time is 43008.
    return m_owner ? m_owner->GetTimePosition() - m_owner->GetGraceDelay() : 0;
}

std::int32_t CDurationChunk::GetEventPosition() const
{
    return m_owner ? m_owner->GetPosition() : 0;
}

bool CDurationChunk::IsMarked() const
{
    return CChunk::IsMarked() || (m_owner && m_owner->IsMarked());
}

// ---- duration ----

namespace {
// d × m / n per tuplet in list order, truncating after each step; a tuplet with a number below 1 is passed over.
// The products are formed in 64 bits.
template <class TList>
std::int64_t ApplyTuplets(std::int64_t d, const TList& tuplets)
{
    for (const ITupletGroup* tuplet : tuplets) {
        const std::int64_t n = tuplet->GetTupletNotes();
        const std::int64_t m = tuplet->GetTupletInTimeOf();
        // An eighth in a triplet (3 in the time of 2) gives 21504 × 2 / 3 = 14336. Inside a
        // further 5 in the time of 4 it becomes 11468, the remainder being dropped.
        if (n >= 1 && m >= 1)
            d = d * m / n;
    }
    return d;
}

std::int64_t AddDots(std::int64_t d, std::int32_t dots)
{
    std::int64_t h = d;
    std::int64_t sum = 0;
    for (std::int32_t i = 0; i < dots; ++i) {
        // Each dot adds half of what the last one added: a quarter with two dots is 43008 + 21504
        // + 10752 = 75264. Even code 9 with six dots halves without remainder, from 1344 down to
        // 21.
        h >>= 1;
        sum += h;
    }
    return d + sum;
}

std::int32_t Clamp32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}
}  // namespace

std::int32_t CDurationChunk::GetDurationTicks(bool full) const
{
    std::int64_t d = AddDots(CodeTicks(m_code), std::clamp(m_dots, 0, kMaxDots));
    d = ApplyTuplets(d, m_tuplets);
    if (IsInTremolo())
        d /= 2;
    // Grace notes take a third of their length, an eighth 21504 / 3 = 7168, and ignore both the
    // full flag and the deductions below.
    if (IsGrace())
        return Clamp32(d / 3);
    // The full length leaves out the time lost to grace notes; otherwise the chunk's own deduction
    // is subtracted, and the event's grace delay too when there is an owner.
    if (full || !m_owner)
        return Clamp32(full ? d : d - m_graceDeduction);
    return Clamp32(d - m_owner->GetGraceDelay() - m_graceDeduction);
}

std::int32_t CDurationChunk::ScaleTicks(std::int32_t quarter) const
{
    if (!IsValidCode(m_code))
        return 0;
    // Code 4 is the quarter itself: with 480 per quarter, code 2 gives 1920 and code 6 gives 120.
    // Dots and tuplets follow as in GetDurationTicks, but tremolo and grace shortening do not.
    std::int64_t d = m_code < 5 ? static_cast<std::int64_t>(quarter) << (4 - m_code) : quarter >> (m_code - 4);
    d = AddDots(d, std::clamp(m_dots, 0, kMaxDots));
    return Clamp32(ApplyTuplets(d, m_tuplets));
}

std::int32_t CDurationChunk::GetDivisionsPerQuarter() const
{
    // Counts the equal parts of a quarter needed to express this length: a dotted sixteenth (code
    // 6) needs 4 << 1 = 8, and in a triplet 24. Quarters and longer start from 1.
    std::int64_t parts = (m_code <= 4 ? 1 : std::int64_t{1} << (std::min(m_code, 9) - 4)) << std::clamp(m_dots, 0, kMaxDots);
    for (const ITupletGroup* tuplet : m_tuplets) {
        if (tuplet->GetTupletNotes() >= 1)
            parts *= tuplet->GetTupletNotes();
    }
    return Clamp32(parts);
}

bool CDurationChunk::GetTupletRatio(std::int64_t& numerator, std::int64_t& denominator) const
{
    // Without tuplets the answer is false and both outputs stay untouched. Nested ratios are
    // multiplied but not reduced: 3 in 2 within 6 in 4 gives 18 and 8.
    if (m_tuplets.empty())
        return false;
    numerator = 1;
    denominator = 1;
    for (const ITupletGroup* tuplet : m_tuplets) {
        numerator *= tuplet->GetTupletNotes();
        denominator *= tuplet->GetTupletInTimeOf();
    }
    return true;
}

// ---- tuplets ----

ITupletGroup* CDurationChunk::GetTuplet(int n) const
{
    return n >= 0 && n < GetTupletCount() ? m_tuplets[static_cast<std::size_t>(n)] : nullptr;
}

void CDurationChunk::AddTuplet(ITupletGroup* tuplet)
{
    if (!tuplet)
        return;
    // Membership is kept on both sides, so the list and the tuplet must change together, here and
    // in RemoveTuplet.
    m_tuplets.push_back(tuplet);
    tuplet->AddMember(this);
}

void CDurationChunk::RemoveTuplet(ITupletGroup* tuplet)
{
    m_tuplets.EraseValue(tuplet);
    if (tuplet)
        tuplet->RemoveMember(this);
}

bool CDurationChunk::LiesOnStaffPart(std::int32_t part) const
{
    const std::int32_t own = GetLowestWord() & CNoteChunk::kStaffFlags;
    // A lowest word with no staff flag set means the chunk's own staff.
    return (own == 0 ? kStaffPartOwn : own) == part;
}

// ---- parameters ----

std::int32_t CDurationChunk::GetParam(int kind) const
{
    switch (kind) {
    case kParamDots:
        return m_dots;
    case kParamColumnOrder:
        return m_columnOrder;
    case kParamDuration:
        return m_code;
    case kParamFermata:
        return m_fermata;
    case kParamSlowdown:
        return m_slowdown;
    default:
        return 0;
    }
}

void CDurationChunk::SetParam(int kind, std::int32_t value)
{
    switch (kind) {
    case kParamDots:
        SetDots(value);
        break;
    case kParamColumnOrder:
        m_columnOrder = static_cast<std::uint8_t>(value);
        // The order decides how the voices stand side by side, so the event's columns are laid out
        // again. Fermata and slowdown are merely stored.
        if (m_owner)
            m_owner->LayoutColumns();
        break;
    case kParamDuration:
        SetDurationChain(value);
        break;
    case kParamFermata:
        m_fermata = static_cast<std::int8_t>(value);
        break;
    case kParamSlowdown:
        m_slowdown = static_cast<std::uint8_t>(value);
        break;
    default:
        break;
    }
}

void CDurationChunk::SetDots(std::int32_t dots)
{
    // The value is stored before the chain is followed: two chunks chained to each other then find
    // equal dots and stop, where they would otherwise call each other endlessly.
    m_dots = std::clamp(dots, 0, kMaxDots);
    if (CDurationChunk* chained = GetChainedChunk(); chained && chained->m_dots != m_dots)
        chained->SetDots(m_dots);
    if (CMeasure* measure = GetMeasure())
        measure->UpdateVerticalEvents();
}

void CDurationChunk::SetDurationChain(std::int32_t code)
{
    // A code outside 1..9 would shift by 32 or more: it is not stored.
    if (!IsValidCode(code))
        return;
    // Both halves of a two-note tremolo share the code: the change runs on along the chain until it meets a
    // chunk that has the code already.
    CDurationChunk* chunk = this;
    while (chunk) {
        chunk->m_code = code;
        // A stem's heads stand on the side its direction gives, and a whole note or breve has no stem: the code
        // decides that, so the heads are laid out again (which lays out the event's columns too).
        if (CStemChunk* stem = chunk->AsStem())
            stem->ComputeNoteLayout();
        else if (chunk->m_owner)
            chunk->m_owner->LayoutColumns();
        CDurationChunk* next = chunk->GetChainedChunk();
        chunk = next && next->m_code != code ? next : nullptr;
    }
    // The measure is updated once, after the whole chain has its new code.
    if (CMeasure* measure = GetMeasure())
        measure->UpdateVerticalEvents();
}

// ---- undoable setters ----

void CDurationChunk::SetParamWithUndo(COperationTransaction& transaction, int kind, std::int32_t value)
{
    transaction.Add(std::make_unique<COpStemParamChg>(this, kind, value));
}

void CDurationChunk::SetDurationWithUndo(COperationTransaction& transaction, std::int32_t code)
{
    SetParamWithUndo(transaction, kParamDuration, code);
}

void CDurationChunk::SetFermataWithUndo(COperationTransaction& transaction, std::int32_t value)
{
    // The value is narrowed as SetParam will narrow it, so the operation holds what is really
    // stored: 200 becomes -56.
    SetParamWithUndo(transaction, kParamFermata, static_cast<std::int8_t>(value));
}

void CDurationChunk::SetParam1WithUndo(COperationTransaction& transaction, std::int32_t columnOrder)
{
    const auto value = static_cast<std::uint8_t>(columnOrder);
    if (transaction.RecordsUndo())
        SetParamWithUndo(transaction, kParamColumnOrder, value);
    else
        SetParam(kParamColumnOrder, value);
}

void CDurationChunk::SetDotsWithUndo(COperationTransaction& transaction, std::int32_t dots, bool relative)
{
    // A relative change is added to the present dots and then held in range: -3 on one dot gives
    // 0.
    const std::int32_t n = std::clamp(relative ? dots + m_dots : dots, 0, kMaxDots);
    if (!transaction.RecordsUndo()) {
        SetParam(kParamDots, n);
        return;
    }
    transaction.Begin(kDotsStep);
    SetParamWithUndo(transaction, kParamDots, n);
    transaction.End();
}

void CDurationChunk::SetVoiceWithUndo(COperationTransaction& transaction, int voice)
{
    // Both voices must match to skip the work; a chunk in the right slot with another permanent
    // voice still goes on.
    if (voice == m_voice && voice == m_permanentVoice)
        return;
    if (voice < 0 || voice > 3 || !m_owner)
        return;
    // The event is kept in a local so that the permanent voices are settled on it even if the
    // operation changes m_owner.
    CVerticalEventChunk* event = m_owner;
    transaction.Add(std::make_unique<COpDurationChunkVoice>(this, voice));
    event->FixPermanentVoices(transaction, voice);
}

void CDurationChunk::SetPermanentVoiceWithUndo(COperationTransaction& transaction, int voice)
{
    if (voice == m_permanentVoice)
        return;
    transaction.Add(std::make_unique<COpDurationChunkPermanentVoice>(this, voice));
}

int CDurationChunk::ClearPermanentVoiceWithUndo(COperationTransaction& transaction)
{
    if (m_permanentVoice < 0)
        return -1;
    // The old voice is read before the operation clears it, so that the caller can put it back.
    const int old = m_permanentVoice;
    transaction.Add(std::make_unique<COpDurationChunkPermanentVoice>(this, -1));
    return old;
}

void CDurationChunk::MoveToEventWithUndo(COperationTransaction& transaction, CVerticalEventChunk* event)
{
    if (!event)
        return;
    transaction.Add(std::make_unique<COpDurationChunkChangeVe>(this, event, event->GetFreeVoiceSlot()));
}

void CDurationChunk::HideWithUndo(COperationTransaction& transaction, bool hidden)
{
    transaction.Begin(kVisibilityStep);
    transaction.Add(std::make_unique<COpHideDurationChunk>(this, hidden));
    transaction.End();
}

// ---- record ----

void CDurationChunk::PrepareLinks()
{
    CChunk::PrepareLinks();
}

void CDurationChunk::Read(CEnfReader& reader)
{
    CChunk::Read(reader);
    const auto& rows = GetPendingLinks();
    // The owner's id is read in both cases to keep the stream in step, but it becomes a link only
    // if the base part left row 0 empty.
    if (rows[0].empty())
        AddPendingLink(0, reader.ReadU32());
    else
        reader.ReadU32();
    // Signed narrowing turns a stored 255 back into -1, meaning no voice.
    m_voice = static_cast<std::int8_t>(reader.ReadU8());
    m_permanentVoice = static_cast<std::int8_t>(reader.ReadU8());
    m_code = static_cast<std::int16_t>(reader.ReadU16());
    m_dots = reader.ReadU8();
    m_columnOrder = reader.ReadU8();
    m_fermata = static_cast<std::int8_t>(reader.ReadU8());
    m_slowdown = reader.ReadU8();
    SetHidden(reader.ReadBool());
    m_source.Read(reader);
    // A duration code outside 1..9 (a shift of 32 or more) or more than six dots: the record is damaged.
    if (!reader.HasFailed() && (!IsValidCode(m_code) || m_dots > kMaxDots))
        reader.SetFailed();
    // A voice out of range does not fail the record, unlike a bad code or too many dots: it falls
    // back to no voice.
    if (m_voice < -1 || m_voice > 3)
        m_voice = -1;
    if (m_permanentVoice < -1 || m_permanentVoice > 3)
        m_permanentVoice = -1;
}

void CDurationChunk::WriteBody(CEnfWriter& writer, int) const
{
    // An id of 0 stands for no owner.
    writer.WriteU32(m_owner ? m_owner->GetId() : 0);
    writer.WriteU8(static_cast<std::uint8_t>(m_voice));
    writer.WriteU8(static_cast<std::uint8_t>(m_permanentVoice));
    writer.WriteU16(static_cast<std::uint16_t>(m_code));
    writer.WriteU8(static_cast<std::uint8_t>(m_dots));
    writer.WriteU8(m_columnOrder);
    writer.WriteU8(static_cast<std::uint8_t>(m_fermata));
    writer.WriteU8(m_slowdown);
    writer.WriteBool(IsHidden());
    m_source.Write(writer);
}

void CDurationChunk::Link(CScoreObject* object)
{
    // The owner event fills its voice slots from its own record; the object only recognises it.
    if (object->GetTag() == MakeTag("vert") && IsLinkIdInRow(0, object->GetId())) {
        CMeasureChunk* chunk = object->AsMeasureChunk();
        // The pointer is set directly, because SetOwner would ask the event to add the chunk to a
        // slot.
        m_owner = chunk ? chunk->AsVerticalEvent() : nullptr;
    }
}
