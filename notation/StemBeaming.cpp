// A chord's links to its beam and its two-note tremolo, and its place on the beam line.
#include <algorithm>

#include "notation/BeamChunk.h"
#include "notation/BeamChunkData.h"
#include "notation/BeamTipsKeepColumns.h"
#include "notation/DeferredEventColumns.h"
#include "notation/LongTremoloChunkData.h"
#include "notation/StemChunk.h"
#include "notation/StepMath.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Staff.h"

thread_local int CBeamTipsKeepColumns::s_depth = 0;

void CStemChunk::SetBeam(CBeamChunkData* beam)
{
    if (beam)
        beam->AddStem(this);
    else if (m_beam)
        m_beam->RemoveStem(this);
}

void CStemChunk::StoreBeam(CBeamChunkData* beam)
{
    m_beam = beam;
    if (!beam) {
        m_beamLength = kNoBeamLength;
        m_beamSegment = nullptr;
    }
    ComputeNoteLayout();
}

bool CStemChunk::IsBeamStart() const
{
    return m_beam && m_beam->GetFirstStem() == this;
}

bool CStemChunk::IsTremoloStart() const
{
    return m_tremolo && m_tremolo->GetFirstStem() == this;
}

std::int32_t CStemChunk::LengthToTip(std::int32_t word) const
{
    const std::int64_t low = std::int64_t{m_lowest} * 256;
    const std::int64_t high = std::int64_t{m_highest} * 256;
    // The way the stem points follows from the tip alone, never from the length a tip gave it before: a stem
    // measured from the note its old direction names would turn over each time the same tip came again. Above
    // the chord it points up and is measured from the highest note; on or below the lowest note it points down
    // and is measured from the lowest. Either way its line runs from the far note to the tip.
    if (GetDurationCode() < 3 || word <= low)
        return ClampWord(std::int64_t{word} - low);
    if (word > high)
        return ClampWord(std::int64_t{word} - high);
    // A tip between the chord's notes: no stem of either direction ends there. The chord keeps the direction it
    // is stored with and its stem spans the chord alone, so the line crosses it between the heads.
    return m_length > 0 ? 1 : 0;
}

void CStemChunk::SetBeamTip(std::int32_t word)
{
    const bool wasUp = GetStemLength() > 0;
    m_beamLength = LengthToTip(word);
    if (m_beam && (GetStemLength() <= 0) != m_beam->IsFirstStemDown()) {
        // Beamed from the other side: reach over this stem's own bands to the far one. A stem without bands of
        // its own (a quarter or longer) is shortened instead, and a short one may turn.
        std::int32_t levels = std::max(GetDurationCode() - 4, 0);
        std::int32_t reach = levels * 375 - 188;
        if (IsGrace())
            reach /= 2;
        m_beamLength = ClampWord(std::int64_t{m_beamLength} + (GetStemLength() > 0 ? reach : -reach));
    }
    // Of the tip, the notes' sides and the event's columns read only the stem's final direction: with the
    // direction kept, an event whose layout is put off keeps waiting for it and one laid out since its last change
    // is still right. Elsewhere (editing) a tip lays the event out again, as other changes may rely on it.
    const bool turned = (GetStemLength() > 0) != wasUp;
    if (turned || !(CBeamTipsKeepColumns::Active() || CDeferredEventColumns::Active()))
        ComputeNoteLayout();
}

std::int32_t CStemChunk::GetStoredTipWord() const
{
    if (GetDurationCode() < 3)
        return ClampWord(std::int64_t{m_lowest} * 256);
    return ClampWord(std::int64_t{GetStemLength() > 0 ? m_highest : m_lowest} * 256 + m_length);
}

std::int32_t CStemChunk::GetStemX(std::int32_t spacing) const
{
    const CVerticalEventChunk* event = GetOwnerEvent();
    if (!event)
        return 0;
    if (spacing < 0)
        spacing = GetMeasure() ? GetMeasure()->GetParam(CMeasure::kStaffSpacing) : CMeasure::kDefaultStaffSpacing;
    const std::int32_t w = HeadWidth(spacing);
    return static_cast<std::int32_t>(event->GetX()) + (HasLeftHeads() ? w : 0) + w * GetXOffset() / 4;
}

CStemChunk* CStemChunk::FindInStaff(const CStaff* staff, std::uint32_t id)
{
    for (int m = 0; staff && m < staff->GetMeasureCount(); ++m) {
        const CMeasure* measure = staff->GetMeasure(m);
        if (!measure)
            continue;
        for (const CMeasureChunk* chunk : measure->GetChunks()) {
            if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk)) {
                if (auto* stem = dynamic_cast<CStemChunk*>(event->FindChildById(id)))
                    return stem;
            }
        }
    }
    return nullptr;
}

void CStemChunk::LeaveSpanningWithUndo(COperationTransaction& transaction)
{
    if (CBeamChunkData* beam = m_beam) {
        beam->DeassociateWithUndo(transaction, this);
        if (beam->GetStemCount() < 2) {
            const std::vector<CStemChunk*> rest = beam->GetStems();
            for (CStemChunk* stem : rest)
                beam->DeassociateWithUndo(transaction, stem);
        }
        if (CStaff* staff = beam->GetStaff())
            staff->DeleteUnusedSpanningWithUndo(transaction);
    }
    if (m_tremolo)
        m_tremolo->DeleteWithUndo(transaction);
}

CStemChunk* CStemChunk::GetTremoloPartnerCandidate() const
{
    const CVerticalEventChunk* event = GetOwnerEvent();
    const int slot = GetVoice();
    if (!event || slot < 0)
        return nullptr;
    for (const CVerticalEventChunk* next = event->GetNeighbour(true, false); next;
         next = next->GetNeighbour(true, false)) {
        CDurationChunk* chunk = next->GetVoiceChunk(slot);
        if (!chunk)
            continue;
        auto* stem = dynamic_cast<CStemChunk*>(chunk);
        const bool fits = stem && !IsGrace() && !stem->IsGrace() && !m_tremolo && !stem->m_tremolo &&
                          stem->GetDurationCode() == GetDurationCode() && stem->GetDots() == GetDots() &&
                          (GetDurationCode() < 5 || (!m_beam && !stem->m_beam));
        return fits ? stem : nullptr;
    }
    return nullptr;
}

void CStemChunk::GetBeamLevelCounts(std::int32_t& left, std::int32_t& right, bool neighboursOnly) const
{
    left = 0;
    right = 0;
    if (!m_beam)
        return;
    const CStemChunk* previous = m_beam->GetPreviousStem(this);
    const CStemChunk* next = m_beam->GetNextStem(this);
    BeamLevelCounts(GetDurationCode(), previous ? previous->GetDurationCode() : -1,
                    next ? next->GetDurationCode() : -1, m_halfBeam, neighboursOnly, left, right);
}
