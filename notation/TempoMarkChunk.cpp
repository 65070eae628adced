/*
 * Keeps a metronome mark in step with the MIDI tempo event it is paired with: the plain setters
 * end in UpdateMidiTempo, which hands the event either the exact microseconds or the quarter tempo
 * computed from the beat. Edits with undo go through an operation inside a transaction step and
 * leave the fields to that operation. SetTempo stores what it is given, so beat value and dots are
 * held to their ranges again wherever a length or fraction is computed. Read and WriteBody must
 * keep the same field order. Two free functions insert a mark into a measure and find a height for
 * it clear of the music.
 */
#include "notation/TempoMarkChunk.h"

#include <algorithm>

#include "midi/MidiSignatureEvents.h"
#include "notation/HairpinChunk.h"
#include "notation/LongChunk.h"
#include "notation/LongChunkData.h"
#include "notation/LongChunkEnd.h"
#include "notation/SimpleMeasureChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "render/ScorePainter.h"
#include "score/Measure.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "undo/ChunkOperations.h"
#include "undo/OperationTransaction.h"
#include "undo/SymbolOperations.h"

namespace {
constexpr std::int32_t kTempoMarkStep = 44116;
constexpr std::int32_t kRemoveTempoMarkStep = 44097;
// The file version from which the record holds the visible flag.
constexpr std::uint16_t kVisibleFlagVersion = 522;
constexpr std::int32_t kQuarter = 16384;

// Shared by the beat length, the beat fraction and the loader, so that all three agree on what an
// out-of-range beat value means.
int HeldBeatValue(int beatValue)
{
    return beatValue < 1 ? 4 : std::min(beatValue, CTempoMarkChunk::kMaxBeatValue);
}

int HeldDots(int dots)
{
    return std::clamp(dots, 0, CTempoMarkChunk::kMaxDots);
}
}  // namespace

std::int32_t TempoBeatLength(int beatValue, int dots)
{
    const int v = HeldBeatValue(beatValue);
    // The two branches keep the shift count from going negative. Value 1 shifts left by 3 to
    // 131072, 4 stays at 16384, 5 shifts right by 1 to 8192 and 9 right by 5 to 512.
    const std::int32_t base = v <= 4 ? kQuarter << (4 - v) : kQuarter >> (v - 4);
    std::int32_t length = base;
    // A dotted quarter is 16384 + 8192 = 24576, a double-dotted one 28672. Even the shortest base,
    // 512, still gives 64 at the third dot, so no dot is lost to the shift.
    for (int n = 1; n <= HeldDots(dots); ++n)
        length += base >> n;
    return length;
}

CTempoMarkChunk::CTempoMarkChunk(std::uint32_t id) : CMeasureSimplePosChunk(MakeTag("temk"), id)
{
    SetWord(kDefaultWord);
}

void CTempoMarkChunk::GetTempo(int& beatValue, int& dots, int& beatsPerMinute) const
{
    beatValue = m_beatValue;
    dots = m_dots;
    beatsPerMinute = m_beatsPerMinute;
}

void CTempoMarkChunk::SetTempo(int beatValue, int dots, int beatsPerMinute, bool visible)
{
    m_beatValue = beatValue;
    m_dots = dots;
    m_beatsPerMinute = beatsPerMinute;
    m_visible = visible;
    UpdateMidiTempo();
}

void CTempoMarkChunk::UpdateMidiTempo() const
{
    // Null when the mark has no MIDI partner or the partner is not a tempo event; the fields then
    // stand alone.
    CMidiTempo* twin = GetMidiTempo();
    if (!twin)
        return;
    // A result of 0 means there is no usable exact value, so the twin gets the whole-number
    // quarter tempo instead.
    if (const std::int32_t exact = GetExactMicroseconds())
        twin->SetMicroseconds(exact);
    else
        twin->SetBpm(GetQuarterTempo());
}

std::int32_t CTempoMarkChunk::GetExactMicroseconds() const
{
    // The kept value is compared and not cleared on an edit, which is why undo can bring it back.
    // With 500000 kept, a mark of 120 quarters answers 500000, one of 100 answers 0, and back at
    // 120 it answers 500000 again.
    return m_microseconds > 0 && MicrosecondsPerQuarterToBpm(m_microseconds) == GetQuarterTempo() ? m_microseconds
                                                                                                  : 0;
}

void CTempoMarkChunk::SetExactMicroseconds(std::int32_t microseconds)
{
    // Negative input is stored as 0, the mark of no kept value. This may be called before or after
    // SetTempo, since both finish by updating the twin.
    m_microseconds = std::max(microseconds, 0);
    UpdateMidiTempo();
}

void CTempoMarkChunk::SetTempoWithUndo(COperationTransaction& transaction, int beatValue, int dots,
                                       int beatsPerMinute)
{
    // Steps nest: DeleteWithUndo calls this between its own Begin and End.
    transaction.Begin(kTempoMarkStep);
    transaction.Add(std::make_unique<COpTempoMarkData>(this, beatValue, dots, beatsPerMinute, m_visible));
    transaction.End();
}

void CTempoMarkChunk::GetBeatFraction(std::int32_t& numerator, std::int32_t& denominator) const
{
    // A whole note is 1/1, a half 1/2 ... a breve 2/1.
    const int v = HeldBeatValue(m_beatValue);
    numerator = v == 1 ? 2 : 1;
    // Value 4 gives 1 << 2, a quarter, and 9 gives 1 << 7. The breve is chosen apart because its
    // shift count would be -1.
    denominator = v == 1 ? 1 : 1 << (v - 2);
    for (int n = 0; n < HeldDots(m_dots); ++n) {
        numerator = numerator * 2 + 1;
        denominator *= 2;
    }
}

CMidiTempo* CTempoMarkChunk::GetMidiTempo() const
{
    return dynamic_cast<CMidiTempo*>(GetMidiPartner());
}

void CTempoMarkChunk::Read(CEnfReader& reader)
{
    CMeasureSimplePosChunk::Read(reader);
    // A beat value outside 1..9 or too many dots would make the beat length an undefined shift or zero.
    m_beatValue = HeldBeatValue(reader.ReadU8());
    m_dots = HeldDots(reader.ReadU8());
    m_beatsPerMinute = reader.ReadU16();
    SetHidden(reader.ReadBool());
    // The flag is the last field and older records do not have it, so it must not be read from
    // them. The member then keeps its value, which is true for a new chunk.
    if (reader.GetVersion() >= kVisibleFlagVersion)
        m_visible = reader.ReadBool();
}

void CTempoMarkChunk::WriteBody(CEnfWriter& writer, int mode) const
{
    CMeasureSimplePosChunk::WriteBody(writer, mode);
    // The casts keep only the low 8 or 16 bits, so beat value and dots must lie in 0..255 and the
    // beats per minute in 0..65535 to come back unchanged.
    writer.WriteU8(static_cast<std::uint8_t>(m_beatValue));
    writer.WriteU8(static_cast<std::uint8_t>(m_dots));
    writer.WriteU16(static_cast<std::uint16_t>(m_beatsPerMinute));
    writer.WriteBool(IsHidden());
    // Written without a version test, at the place where Read looks for it from version 522 on.
    writer.WriteBool(m_visible);
}

void CTempoMarkChunk::BuildLayout(const CLayoutContext& context)
{
    if (!m_visible)
        return;
    const std::int32_t w = context.headWidth;
    const std::int32_t x = static_cast<std::int32_t>(GetX()) + context.x;
    const auto word = static_cast<std::int32_t>(GetWord());
    // With a head width of 100 and x at 1000 the rectangle runs from 950 to 1800 and is 1536 high,
    // six steps of 256.
    context.AddRect(this, x - w / 2, word + 6 * 256, x + 8 * w, word, x);
}

void CTempoMarkChunk::Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t)
{
    // BuildLayout adds no rectangle for a mark that is not visible, so this test also keeps such a
    // mark from being drawn.
    if (GetLayoutRectCount() == 0)
        return;
    painter.PushColour(flags, -1, 0);
    painter.DrawMetronomeMark(rect.refX, static_cast<std::int32_t>(GetWord()), m_beatValue, m_dots,
                              m_beatsPerMinute);
    painter.PopAll(1);
}

bool CTempoMarkChunk::DeleteWithUndo(COperationTransaction& transaction)
{
    transaction.Begin(kRemoveTempoMarkStep);
    // Sets the values the mark already has: the point is to have them in the transaction before
    // the deletion, while the mark is still there to be read.
    SetTempoWithUndo(transaction, m_beatValue, m_dots, m_beatsPerMinute);
    HideWithUndo(transaction, false);
    // The result is kept in a variable so that End closes the step on failure as well.
    const bool deleted = CMeasureSimplePosChunk::DeleteWithUndo(transaction);
    transaction.End();
    return deleted;
}

bool CTempoMarkChunk::AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t hitOptions,
                                  const CLayoutRect&) const
{
    // The tools of the tempo words, 16518 to 16525 and 16562 in the table of CTempoSymbolChunk,
    // count as own here too, beside this mark's 16528.
    const bool own = (toolId >= 16518 && toolId <= 16528) || toolId == 16562;
    return AcceptsSimpleSymbolTool(modeFlags, toolId, hitOptions, own, true, false);
}

std::int32_t CTempoMarkChunk::GetQuarterTempo() const
{
    // The product needs 64 bits: 65535 beats of a triple-dotted breve (245760) exceed 32. For 80
    // dotted quarters it is 80 * 24576 / 16384 = 120. The division drops any fraction, so 61
    // eighths give 30.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(m_beatsPerMinute) *
                                     TempoBeatLength(m_beatValue, m_dots) / kQuarter);
}

void CTempoMarkChunk::SetQuarterTempoWithUndo(COperationTransaction& transaction, std::int32_t quarterTempo)
{
    // The inverse of GetQuarterTempo, also cut to a whole number: 120 quarters become 80 dotted
    // quarters. The divisor is at least 512, so it cannot be zero.
    const auto beats = static_cast<std::int64_t>(quarterTempo) * kQuarter / TempoBeatLength(m_beatValue, m_dots);
    SetTempoWithUndo(transaction, m_beatValue, m_dots, static_cast<int>(beats));
}

void CTempoMarkChunk::MoveEvent(COperationTransaction& transaction, CMidiSystem* system, std::int32_t time)
{
    MoveChunkToMidiTime(*this, transaction, system, time);
}

CTempoMarkChunk* CreateTempoMarkWithUndo(COperationTransaction& transaction, CMeasure* measure, std::int32_t position,
                                         std::uint32_t id)
{
    if (!measure)
        return nullptr;
    // Opens no step of its own, so the caller's step takes the insertion. The id comes from the
    // caller and is what the new mark is found by afterwards.
    if (!transaction.Add(std::make_unique<COpMeasureChunkIns>(measure, MakeTag("temk"), position, id, 0)))
        return nullptr;
    return dynamic_cast<CTempoMarkChunk*>(measure->FindChunkById(id));
}

std::uint32_t TempoMarkWordAboveMusic(const CMeasure& measure)
{
    // Heights are compared on the low 24 bits alone; the bits above them would otherwise outweigh
    // any difference in height.
    constexpr std::uint32_t kStepBits = 0x00FFFFFF;
    constexpr std::int64_t kClearance = 3 * 256;
    constexpr std::int64_t kLineHeight = 512;
    std::int64_t word = CTempoMarkChunk::kDefaultWord & kStepBits;
    // Only ever raises the word, so the order of the chunks does not matter. The default is
    // 0x800C00 here: a top at 0x800900 plus 0x300 just reaches it and changes nothing, one at
    // 0x801000 lifts the mark to 0x801300.
    auto clear = [&word](std::int64_t top) { word = std::max(word, (top & kStepBits) + kClearance); };
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk)) {
            // An empty voice slot, or one holding something other than a stem chunk, fails the
            // cast and is skipped.
            for (int v = 0; v < CVerticalEventChunk::kVoiceSlots; ++v) {
                if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(v)))
                    clear(stem->GetTopWord(false));
            }
            continue;
        }
        // A line through the measure (its piece here, or its marker while the pieces are not built yet) at its
        // base pitch: a hairpin reaches its opening above it.
        const CLongChunkData* data = nullptr;
        if (const auto* piece = dynamic_cast<const CLongChunk*>(chunk))
            data = piece->GetData();
        else if (const auto* marker = dynamic_cast<const CLongChunkEnd*>(chunk))
            data = marker->GetData();
        if (data) {
            const CLongChunkData& line = *data;
            // The hairpin is tested first, so its upper edge counts and not a base pitch. Another
            // line at 0x800A00 is given a top of 0x800C00, which puts the mark at 0x800F00 or
            // higher.
            if (const auto* hairpin = dynamic_cast<const CHairpinChunkData*>(&line))
                clear(hairpin->GetUpperWord());
            else if (line.HasBasePitch())
                clear(line.GetBasePitch() + kLineHeight);
        }
    }
    // The cap keeps the added clearance from carrying into the bits above the low 24, where the
    // staff flag is then set.
    return CMeasureSimplePosChunk::kOwnStaff | static_cast<std::uint32_t>(std::min<std::int64_t>(word, kStepBits));
}
