/*
 * Holds one key signature for the run of measures that point to it, and turns its count and mode
 * into alterations, width, drawing, tool id and record bytes. Measures join through AddMeasure and
 * leave through RemoveMeasure, which update both sides, and the front of the sorted list is where
 * the signature starts. BuildLayout and Draw both take their naturals from GetNaturalCount, so the
 * previous link must be set before either runs. The methods ending in WithUndo hand operations to
 * a transaction, while the plain setters change the fields directly and record nothing.
 */
#include "notation/KeySignatureChunk.h"

#include <algorithm>
#include <iterator>

#include "notation/ClefChunk.h"
#include "render/ScorePainter.h"
#include "score/LoadTeardown.h"
#include "score/Measure.h"
#include "score/System.h"
#include "notation/PaletteAnswers.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "undo/OperationTransaction.h"
#include "undo/SignatureOperations.h"

namespace {
constexpr std::int32_t kChangeKeyStep = 44069;
constexpr std::int32_t kVisibilityStep = 44115;
constexpr std::int32_t kCMajorTool = 16482;
constexpr std::int32_t kFirstSharpTool = 16483;
constexpr std::int32_t kFirstFlatTool = 16490;
constexpr std::int32_t kLastKeyTool = 16496;

// The degrees (C = 0) that take the successive sharps and flats.
constexpr std::array<int, 7> kSharpOrder = {3, 0, 4, 1, 5, 2, 6};
// The sharp order read backwards.
constexpr std::array<int, 7> kFlatOrder = {6, 2, 5, 1, 4, 0, 3};

using TSteps = std::array<std::int32_t, 7>;
// Entry i of a row places the accidental whose degree is entry i of the matching order above. In
// treble the first two sharps are 32776 and 32773, three steps down, as degree 3 to degree 0 is.
// Reordering one table without the other would put accidentals on the wrong notes.
struct TKeySteps {
    TSteps sharps;
    TSteps flats;
};
// Staff steps of the successive accidentals per clef family: treble (types 1, 6, 7), bass (2, 8, 9),
// mezzo-soprano (3), alto (4), tenor (5) and percussion (10).
constexpr TKeySteps kTreble = {{32776, 32773, 32777, 32774, 32771, 32775, 32772},
                               {32772, 32775, 32771, 32774, 32770, 32773, 32769}};
constexpr TKeySteps kBass = {{32774, 32771, 32775, 32772, 32769, 32773, 32770},
                             {32770, 32773, 32769, 32772, 32768, 32771, 32767}};
constexpr TKeySteps kMezzo = {{32773, 32770, 32774, 32771, 32775, 32772, 32776},
                              {32776, 32772, 32775, 32771, 32774, 32770, 32773}};
constexpr TKeySteps kAlto = {{32775, 32772, 32776, 32773, 32777, 32774, 32771},
                             {32771, 32774, 32770, 32773, 32769, 32772, 32768}};
constexpr TKeySteps kTenor = {{32770, 32774, 32771, 32775, 32772, 32776, 32773},
                              {32773, 32776, 32772, 32775, 32771, 32774, 32770}};
constexpr TKeySteps kPercussion = {{32768, 32768, 32768, 32768, 32768, 32768, 32768},
                                   {32768, 32768, 32768, 32768, 32768, 32768, 32768}};

const TKeySteps& StepsOfClef(std::uint8_t type)
{
    switch (type) {
    case 2:
    case 8:
    case 9:
        return kBass;
    case 3:
        return kMezzo;
    case 4:
        return kAlto;
    case 5:
        return kTenor;
    case 10:
        return kPercussion;
    default:
        return kTreble;
    }
}
}  // namespace

CKeySignatureChunk::CKeySignatureChunk(std::uint32_t id) : CChunk(MakeTag("kysg"), id) {}

CKeySignatureChunk::~CKeySignatureChunk()
{
    if (CLoadTeardown::Active())
        return;  // a refused load frees its linked objects in any order
    // A neighbour is changed only while it still points here, since it may have been linked
    // elsewhere already. The two neighbours are not joined to each other; that is left to whoever
    // keeps the chain.
    if (m_previous && m_previous->m_next == this)
        m_previous->m_next = nullptr;
    if (m_next && m_next->m_previous == this)
        m_next->m_previous = nullptr;
    // The list is emptied before any measure is told, so a measure that calls back into this
    // signature cannot disturb the vector being walked.
    const std::vector<CMeasure*> measures = std::move(m_measures);
    m_measures.clear();
    for (CMeasure* measure : measures)
        measure->ForgetKeySignature(this);
}

void CKeySignatureChunk::AddMeasure(CMeasure* measure)
{
    if (!measure)
        return;
    // AppendMeasure ignores a measure already listed, so the order holds even if the measure
    // registers itself while taking the signature.
    measure->SetKeySignature(this);
    AppendMeasure(measure);
}

bool CKeySignatureChunk::RemoveMeasure(CMeasure* measure, bool deleteWhenEmpty, CScoreObjectList* removed)
{
    ForgetMeasure(measure);  // the rest keep their order
    if (measure)
        measure->ForgetKeySignature(this);
    // An already empty signature also passes this test, even when the measure is null, and goes
    // away.
    if (!deleteWhenEmpty || !m_measures.empty())
        return false;
    // After `delete this` no member may be touched, and a caller that gets true must drop its
    // pointer unless it passed `removed`, which keeps the object alive for its holder.
    if (removed)
        removed->push_back(this);
    else
        delete this;
    return true;
}

void CKeySignatureChunk::AppendMeasure(CMeasure* measure)
{
    if (!measure)
        return;
    // A key in force gains its measures from left to right: that case appends in constant time, any other finds
    // the order again.
    const auto column = [](const CMeasure* m) { return m->GetSystem() ? m->GetSystem()->GetIndex() : -1; };
    // The strict comparison sends an equal column, and so the last measure added twice, to the
    // duplicate search below. With columns 2 and 5 listed, 7 is appended at once, while 3 is
    // searched for, appended and sorted to give 2, 3, 5.
    if (m_measures.empty() || column(m_measures.back()) < column(measure)) {
        m_measures.push_back(measure);
        return;
    }
    if (std::find(m_measures.begin(), m_measures.end(), measure) != m_measures.end())
        return;
    m_measures.push_back(measure);
    SortMeasures();
}

void CKeySignatureChunk::ForgetMeasure(const CMeasure* measure)
{
    // From the end: a part freeing its columns lets go of the last first.
    const auto at = std::find(m_measures.rbegin(), m_measures.rend(), measure);
    // The base of a reverse iterator lies one past its element, so it is advanced once to make
    // erase hit the measure found.
    if (at != m_measures.rend())
        m_measures.erase(std::next(at).base());
}

void CKeySignatureChunk::SortMeasures()
{
    // A measure without a system counts as column -1 and sorts to the front. Equal columns keep
    // the order in which they were added, because the sort is stable.
    const auto bySystem = [](const CMeasure* a, const CMeasure* b) {
        const int ia = a->GetSystem() ? a->GetSystem()->GetIndex() : -1;
        const int ib = b->GetSystem() ? b->GetSystem()->GetIndex() : -1;
        return ia < ib;
    };
    // A key in force gains its measures from left to right: one pass finds the order kept, where a sort after
    // every added measure made linking a staff's keys quadratic in its measures.
    if (!std::is_sorted(m_measures.begin(), m_measures.end(), bySystem))
        std::stable_sort(m_measures.begin(), m_measures.end(), bySystem);
}

void CKeySignatureChunk::SetValues(std::uint8_t count, std::uint8_t mode, std::uint8_t courtesy)
{
    // The count indexes the seven-entry accidental orders: more than seven is held at seven.
    m_count = std::min(count, kMaxCount);
    m_mode = mode;
    m_courtesy = courtesy;
}

int CKeySignatureChunk::GetMidiKey() const
{
    if (m_mode == kSharps)
        return m_count;
    // The count is promoted to int before it is negated, so three flats give -3.
    if (m_mode == kFlats)
        return -m_count;
    return 0;
}

// Sets one direction only: joining A before B takes both A.SetNext(B) and B.SetPrevious(A). The
// old neighbour loses its link only if that link still leads here.
void CKeySignatureChunk::SetPrevious(CKeySignatureChunk* previous)
{
    if (m_previous == previous)
        return;
    if (m_previous && m_previous->m_next == this)
        m_previous->m_next = nullptr;
    m_previous = previous;
}

void CKeySignatureChunk::SetNext(CKeySignatureChunk* next)
{
    if (m_next == next)
        return;
    if (m_next && m_next->m_previous == this)
        m_next->m_previous = nullptr;
    m_next = next;
}

// Assigns the entries instead of summing into them, and leaves the other degrees as they were, so
// the caller must start from the state it wants for those. Indexes are octave × 7 + degree, up to
// 76: two sharps set degrees 3 and 0, which in octave 5 are entries 38 and 35.
void CKeySignatureChunk::ApplyToAlterations(TAlterations& alterations) const
{
    const bool sharps = m_mode == kSharps;
    const std::array<int, 7>& order = sharps ? kSharpOrder : kFlatOrder;
    const int count = std::min<int>(m_count, kMaxCount);
    for (int i = 0; i < count; ++i) {
        for (int octave = 0; octave < 11; ++octave)
            alterations[static_cast<std::size_t>(octave * 7 + order[static_cast<std::size_t>(i)])] = sharps ? 1 : -1;
    }
}

int CKeySignatureChunk::GetNaturalCount(bool withCancel) const
{
    if (!withCancel || !m_previous)
        return 0;
    // Within one mode only the surplus is cancelled: four sharps to two gives 2 naturals, two to
    // four gives 0. After a change of mode the whole previous key is cancelled, so three flats
    // before one sharp give 3.
    if (m_previous->m_mode == m_mode)
        return std::max(m_previous->m_count - m_count, 0);
    return m_previous->m_count;
}

std::int32_t CKeySignatureChunk::GetWidth(std::int32_t spacing, bool withCancel) const
{
    if (withCancel && m_previous && m_previous->m_mode == m_mode && m_previous->m_count == m_count)
        return 0;
    // With spacing 10, one sharp after three flats takes 10 × (3 + 1) + 5 = 45. A key without
    // accidentals or naturals still takes the half spacing, so width 0 normally means an unchanged
    // key.
    return spacing * (GetNaturalCount(withCancel) + m_count) + spacing / 2;
}

const std::array<std::int32_t, 7>& CKeySignatureChunk::AccidentalSteps(std::uint8_t clefType, bool flats)
{
    const TKeySteps& steps = StepsOfClef(clefType);
    return flats ? steps.flats : steps.sharps;
}

// Opens no step of its own, unlike SetVisibleWithUndo, so that callers can group it with other
// operations.
void CKeySignatureChunk::ChangeWithUndo(COperationTransaction& transaction, std::uint8_t count, std::uint8_t mode,
                                        std::uint8_t courtesy)
{
    transaction.Add(std::make_unique<COpKeySignatureChg>(this, count, mode, courtesy));
}

void CKeySignatureChunk::SetMinorWithUndo(COperationTransaction& transaction, bool minor)
{
    if (minor != m_minor)
        transaction.Add(std::make_unique<COpKeySignatureMinorChg>(this, minor));
}

CKeySignatureChunk* CKeySignatureChunk::InsertWithUndo(COperationTransaction& transaction, std::uint32_t id,
                                                       CMeasure* measure)
{
    if (!measure)
        return nullptr;
    transaction.Add(std::make_unique<COpKeySignatureIns>(measure, id));
    // Relies on Add having carried out the operation, as the new signature is read back from the
    // measure.
    return measure->GetKeySignature();
}

void CKeySignatureChunk::SetVisibleWithUndo(COperationTransaction& transaction, bool visible)
{
    transaction.Begin(kVisibilityStep);
    // The operation takes the hidden state, hence the inversion.
    transaction.Add(std::make_unique<COpHideKeySignature>(this, !visible));
    transaction.End();
}

std::uint32_t CKeySignatureChunk::PasteCopy(CMeasure* measure, COperationTransaction& transaction, CPasteMap& map)
{
    if (!measure)
        return 0;
    // A signature merely in force here began in an earlier measure, and changing it would change
    // those measures too; only one that starts here is reused.
    CKeySignatureChunk* target = measure->KeySignatureStartsHere() ? measure->GetKeySignature() : nullptr;
    if (!target)
        target = InsertWithUndo(transaction, transaction.NewObjectId(), measure);
    if (!target)
        return 0;
    map[GetId()] = target->GetId();
    target->ChangeWithUndo(transaction, m_count, m_mode, m_courtesy);
    target->SetMinorWithUndo(transaction, m_minor);
    return target->GetId();
}

void CKeySignatureChunk::Read(CEnfReader& reader)
{
    CChunk::Read(reader);
    m_mode = reader.ReadU8();
    // Held at seven as in SetValues, because the count is used against seven-entry tables.
    m_count = std::min(reader.ReadU8(), kMaxCount);
    m_courtesy = reader.ReadBool() ? 1 : 0;
    SetHidden(reader.ReadBool());
    // The mode byte of a minor key; records without it (every file before it, and every major key) are major.
    m_minor = reader.Remaining() > 0 && reader.ReadU8() == 1;
}

// The field order must match Read. The minor byte has to stay last, since Read recognises it only
// by bytes remaining after the other fields.
void CKeySignatureChunk::WriteBody(CEnfWriter& writer, int) const
{
    writer.WriteU8(m_mode);
    writer.WriteU8(m_count);
    writer.WriteBool(m_courtesy != 0);
    writer.WriteBool(IsHidden());
    if (m_minor)
        writer.WriteU8(1);
}

void CKeySignatureChunk::BuildLayout(const CLayoutContext& context)
{
    // At the start of a line no naturals are counted, and the key takes its width even when it
    // equals the previous one.
    const std::int32_t width = GetWidth(context.staffSpacing, !(context.flags & CLayoutContext::kLineStart));
    if (width == 0)
        return;
    const std::int32_t index = context.AddRect(this, context.x, 0x8800900, context.x + width, 0x87FFF00, context.x);
    if (index >= 0 && context.clef)
        (*context.pool)[index].extra = context.clef->GetEffectiveType();
}

void CKeySignatureChunk::Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t)
{
    if (IsHidden())
        flags |= 0x10;
    painter.PushColour(flags, -1, 0);
    // An extra value of 0 means BuildLayout had no clef to store; type 1 then selects the treble
    // steps.
    const auto clefType = static_cast<std::uint8_t>(rect.extra ? rect.extra : 1);
    const TSteps& steps = AccidentalSteps(clefType, m_mode == kFlats);
    int naturals = 0;
    TSteps naturalSteps{};
    // Must agree with the flag BuildLayout used for the width, or the naturals would not fit the
    // rectangle.
    if (!(rect.flags & CLayoutContext::kLineStart)) {
        naturals = GetNaturalCount(true);
        if (naturals >= 1) {
            const TSteps& previous = AccidentalSteps(clefType, m_previous->m_mode == kFlats);
            // Accidentals common to both keys come first in the order and are skipped. From four
            // sharps to two, skip is 2 and the naturals take previous entries 2 and 3; the clamp
            // below keeps the copy inside the seven entries.
            const int skip = m_previous->m_mode == m_mode ? m_count : 0;
            naturals = std::min(naturals, 7 - skip);
            std::copy_n(previous.begin() + skip, naturals, naturalSteps.begin());
        }
    }
    painter.DrawKeySignature(rect.x1, m_mode, naturals, naturalSteps.data(), m_count, steps.data());
    painter.PopAll(1);
}

bool CKeySignatureChunk::DeleteWithUndo(COperationTransaction& transaction)
{
    transaction.Begin(kChangeKeyStep);
    if (transaction.RecordsUndo()) {
        // Records the values the signature already has, ahead of the deletion: undo runs
        // backwards, so the signature exists again by the time they are restored.
        ChangeWithUndo(transaction, m_count, m_mode, m_courtesy);
        SetVisibleWithUndo(transaction, true);
        // A signature inserted again is major: undone, the minor mode is given back as count and mode are.
        if (m_minor)
            transaction.Add(std::make_unique<COpKeySignatureMinorChg>(this, m_minor));
    }
    transaction.Add(std::make_unique<COpKeySignatureDel>(this));
    transaction.End();
    return true;
}

bool CKeySignatureChunk::AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                                     const CLayoutRect&) const
{
    const bool keyTool = toolId >= kCMajorTool && toolId <= kLastKeyTool;
    return AcceptsSymbolTool(modeFlags, toolId, extra, keyTool, true);
}

std::int32_t CKeySignatureChunk::GetToolId() const
{
    if (m_count < 1 || m_count > 7)
        return kCMajorTool;
    // Each mode has seven consecutive ids, one per count: three flats give 16490 + 3 - 1 = 16492.
    return (m_mode == kFlats ? kFirstFlatTool : kFirstSharpTool) + m_count - 1;
}
