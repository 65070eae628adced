// The frame of a NIFF staff: the barlines of a system (from its first staff), and the clefs, key and time
// signatures of each staff.
#include <algorithm>
#include <limits>
#include <vector>

#include "exchange/NiffFormat.h"
#include "exchange/NiffImport.h"
#include "notation/BarlineChunk.h"
#include "notation/KeySignatureChunk.h"

using niff::FourCC;

using namespace niff::tags;

namespace {

// One group of barlines: x is the NIFF position of its first line, and bits adds up a value for
// each of its first three lines plus the repeat flags, for BarlineKind to look up.
struct TBarlineRecord {
    std::int64_t x = 0;
    int bits = 0;
};

// The barline kind of the bits of a group: lines by rank (2/4 thin/thick first, 8/16 second, 32/64 third), 1 a
// repeat sign before them, 128 one after them.
std::int32_t BarlineKind(int bits)
{
    // A sum that is not listed gives kind 1, as a single thin line (2) does. Three thin lines add
    // up to 2 + 8 + 32 = 42 and give kind 2; a thin line and then a thick one make 2 + 16 = 18 and
    // give kind 3.
    switch (bits) {
    case 10: case 12: case 20: case 42: return 2;
    case 18: return 3;
    case 138: case 140: case 148: return 4;
    case 11: case 19: case 21: case 149: return 5;
    case 133: case 139: case 179: return 6;
    default: return 1;
    }
}

// The score clef type of a NIFF clef; 0 for a shape the score has no clef for.
std::uint8_t ClefType(std::uint8_t shape, std::int8_t step, std::int8_t octave)
{
    // The octave counts only for shapes 1 and 2, the step only for shape 3; an unlisted octave or
    // step gets the last type on its line. Shape 1 with octave 2 gives 7, and shape 3 on step 4
    // gives 4.
    switch (shape) {
    case 1: return octave == 1 ? 6 : octave == 2 ? 7 : 1;
    case 2: return octave == 1 ? 8 : octave == 2 ? 9 : 2;
    case 3: return step == 2 ? 3 : step == 4 ? 4 : 5;
    case 4: return 10;
    default: return 0;
    }
}

bool IsPowerOfTwo(int value)
{
    // Subtracting 1 and masking clears the lowest set bit, so a power of two leaves 0: 8 & 7 is 0,
    // while 6 & 5 is 4. The first test keeps out 0, which the mask alone would let through.
    return value > 0 && (value & (value - 1)) == 0;
}

} // namespace

// Moves each barline but the last to the middle of the gap between the notes around it. The
// positions come in reading order and are changed in place; their number stays the same, so the
// caller can copy them back by index.
void CNiffImport::RefineBarlines(int system, std::vector<std::int64_t>& positions)
{
    // One entry per barline: the latest event seen before the measure start that follows it, and the earliest
    // such measure start, over all staves of the system.
    struct TEntry {
        std::int64_t lastEvent = 0;
        // Any real position wins the first std::min against this value. If it is still here at the
        // end, no staff had a measure start for the barline.
        std::int64_t measureStart = std::numeric_limits<std::int64_t>::max();
    };
    std::vector<TEntry> entries(positions.size());
    const TNiffSystemRec& record = m_reader.GetSystems()[static_cast<std::size_t>(system)];
    for (int f = record.firstStaff; f < record.firstStaff + record.staffCount; ++f) {
        const TNiffStaffRec& staff = m_reader.GetStaves()[static_cast<std::size_t>(f)];
        // Positions are rebuilt for each staff from 0: a slice of kind 1 adds its x to the measure
        // start, any other slice counts from it. After measure starts with x 0 and x 400, an event
        // slice with x 50 lies at 450.
        std::int64_t measureStart = 0;
        std::int64_t slice = 0;
        std::int64_t lastEvent = 0;
        bool first = true;
        std::size_t next = 0;
        for (CNiffChunk chunk = m_reader.NextChild(staff.list, {}); chunk;
             chunk = m_reader.NextChild(staff.list, chunk)) {
            const std::uint32_t id = chunk.GetId();
            if (id == FourCC("stem") || id == FourCC("rest")) {
                // Stems and rests take the position of the time slice before them, so the latest
                // one gives the right edge of the music so far.
                lastEvent = slice;
                continue;
            }
            if (id != FourCC("tmsl"))
                continue;
            std::int32_t x = 0;
            std::int32_t y = 0;
            Place(chunk, x, y);
            std::uint8_t kind = 0;
            chunk.GetContent().GetByte(0, kind);
            if (kind != 1) {
                slice = measureStart + x;
                continue;
            }
            measureStart += x;
            slice = measureStart;
            // The first measure start opens the system and has no barline before it, so it must
            // not use up an entry; otherwise all later pairs would shift by one.
            if (first) {
                first = false;
                continue;
            }
            // Barlines and measure starts are paired by count, not by position: entry 0 belongs to
            // the second measure start. Measure starts beyond the known barlines are ignored.
            if (next < entries.size()) {
                entries[next].lastEvent = std::max(entries[next].lastEvent, lastEvent);
                entries[next].measureStart = std::min(entries[next].measureStart, measureStart);
                ++next;
            }
        }
    }
    // The last barline is left where it is, as is one without a measure start. With a last event
    // at 900 and a measure start at 1000, the barline goes to 950.
    for (std::size_t i = 0; i + 1 < positions.size(); ++i) {
        if (entries[i].measureStart != std::numeric_limits<std::int64_t>::max())
            positions[i] = (entries[i].lastEvent + entries[i].measureStart) / 2;
    }
}

// Collects the barline groups of one staff in a single pass, moves them if needed, and only then
// sets the kinds of the score's barlines. It returns false as soon as a time slice has no place,
// before any barline is touched.
bool CNiffImport::ImportBarlines(const TNiffStaffRec& staff, int system)
{
    // MapX needs this rectangle below. It stays set after the return.
    m_staffRect = staff.rect;
    std::vector<TBarlineRecord> records;
    std::int64_t measureStart = 0;
    std::int64_t current = 0;
    int group = -1;     // the record of the open group
    int rank = 0;       // lines of the open group so far
    bool repeatBefore = false;
    bool refine = false;
    bool afterMeasureStart = false;
    for (CNiffChunk chunk = m_reader.NextChild(staff.list, {}); chunk; chunk = m_reader.NextChild(staff.list, chunk)) {
        const std::uint32_t id = chunk.GetId();
        if (id == FourCC("tmsl")) {
            std::int32_t x = 0;
            std::int32_t y = 0;
            if (!Place(chunk, x, y))
                return false;
            std::uint8_t kind = 0;
            chunk.GetContent().GetByte(0, kind);
            if (kind == 1) {
                measureStart += x;
                current = measureStart;
            } else {
                current = measureStart + x;
                // Only an event slice closes the group. A measure start leaves it open, so lines
                // on both sides of a measure start still count as one barline, at the x of the
                // first.
                group = -1;
                rank = 0;
                repeatBefore = false;
                // An event at the very start of a measure: the barline before it is placed between the notes.
                refine = refine || (afterMeasureStart && x == 0);
            }
            // This is set after the test above, which needs the value left by the chunk before.
            // Any chunk other than a time slice clears it, so only an event slice directly after a
            // measure start can ask for refining.
            afterMeasureStart = kind == 1;
            continue;
        }
        afterMeasureStart = false;
        if (id == FourCC("barl")) {
            // The first line opens the record and takes over a repeat sign seen before it. A
            // repeat sign and two thin lines give 1 + 2 + 8 = 11, which is kind 5.
            if (group < 0) {
                records.push_back({ current, repeatBefore ? 1 : 0 });
                group = static_cast<int>(records.size()) - 1;
            }
            std::uint8_t type = 0;
            chunk.GetContent().GetByte(0, type);
            const bool thick = type == 2;
            static const int kThin[] = { 2, 8, 32 };
            static const int kThick[] = { 4, 16, 64 };
            // The tables hold three ranks; further lines are counted but add no bits.
            if (rank < 3)
                records[static_cast<std::size_t>(group)].bits += thick ? kThick[rank] : kThin[rank];
            ++rank;
        } else if (id == FourCC("rept")) {
            std::int16_t code = 0;
            chunk.GetContent().GetShort(0, code);
            if (code != 10)
                continue;
            // The same code means a different flag on each side of the lines: before the first
            // line it is remembered for the record to come, after it the open record gets 128. Two
            // thin lines and then the sign give 138, kind 4.
            if (group < 0)
                repeatBefore = true;
            else
                records[static_cast<std::size_t>(group)].bits += 128;
        }
    }
    // A single record is also the last one, which RefineBarlines does not move, so the extra pass
    // over all staves is saved.
    if (refine && records.size() > 1) {
        std::vector<std::int64_t> positions;
        for (const TBarlineRecord& record : records)
            positions.push_back(record.x);
        RefineBarlines(system, positions);
        for (std::size_t i = 0; i < records.size(); ++i)
            records[i].x = positions[i];
    }
    for (const TBarlineRecord& record : records) {
        CBarlineChunk* barline = m_builder->GetBarline(m_builder->MapX(record.x, m_staffRect));
        if (barline)
            barline->SetParam(CBarlineChunk::kParamKind, BarlineKind(record.bits));
    }
    return true;
}

// Walks the staff with the same running position as ImportBarlines and creates its clefs, keys and
// time signatures. It maps through m_staffRect without setting it, so that member must already
// hold this staff's rectangle.
void CNiffImport::ImportMeasureSymbols(const TNiffStaffRec& staff)
{
    // This is the stand-off for symbols without a placement: a rectangle from 100 to 180 gives 40.
    // The subtraction is done in 64 bits so that extreme coordinates cannot overflow.
    const std::int64_t halfHeight = (static_cast<std::int64_t>(staff.rect.bottom) - staff.rect.top) / 2;
    std::int64_t measureStart = 0;
    std::int64_t current = 0;
    for (CNiffChunk chunk = m_reader.NextChild(staff.list, {}); chunk; chunk = m_reader.NextChild(staff.list, chunk)) {
        const std::uint32_t id = chunk.GetId();
        const CNiffBytes content = chunk.GetContent();
        std::int32_t x = 0;
        std::int32_t y = 0;
        const bool placed = Place(chunk, x, y);
        if (id == FourCC("tmsl")) {
            std::uint8_t kind = 0;
            content.GetByte(0, kind);
            if (kind == 1) {
                measureStart += x;
                current = measureStart;
            } else {
                current = measureStart + x;
            }
            continue;
        }
        const bool hidden = HasTag(chunk, kTagInvisible);
        if (id == FourCC("clef")) {
            std::uint8_t shape = 0;
            std::int8_t step = 0;
            std::int8_t octave = 0;
            content.GetByte(0, shape);
            content.GetSignedByte(1, step);
            content.GetSignedByte(2, octave);
            const std::uint8_t type = ClefType(shape, step, octave);
            if (type == 0)
                continue; // a clef the score has no type for is left out
            // A clef without a placement goes half a staff height before its time slice, as a clef
            // change stands ahead of the music it governs. At position 0 there is no room before
            // the slice, so it goes after it.
            const std::int64_t at = placed ? current + x : current == 0 ? halfHeight : current - halfHeight;
            m_builder->CreateClef(m_builder->MapX(at, m_staffRect), type, hidden);
        } else if (id == FourCC("keys")) {
            std::int8_t code = 0;
            content.GetSignedByte(0, code);
            std::uint8_t count = 0;
            std::uint8_t mode = 0;
            // Codes 0 to 7 are the number of sharps, and 8 to 14 are 1 to 7 flats, so code 10
            // gives 3 flats. Code 0 still creates a signature, with a count of 0.
            if (code >= 0 && code <= 7) {
                count = static_cast<std::uint8_t>(code);
                mode = CKeySignatureChunk::kSharps;
            } else if (code >= 8 && code <= 14) {
                count = static_cast<std::uint8_t>(code - 7);
                mode = CKeySignatureChunk::kFlats;
            } else {
                continue; // not a key code
            }
            const std::int64_t at = placed ? current + x : current + halfHeight;
            m_builder->CreateKeySignature(m_builder->MapX(at, m_staffRect), count, mode, hidden);
        } else if (id == FourCC("time")) {
            std::uint8_t top = 0;
            std::uint8_t bottom = 0;
            content.GetByte(0, top);
            content.GetByte(1, bottom);
            int numerator = top;
            int denominator = bottom;
            // These two values of the top byte stand for whole signatures, so they are tested
            // before the bottom byte is checked. They pass on a denominator of 0, which a
            // signature written in numbers cannot have because IsPowerOfTwo refuses it.
            if (top == 255) {
                numerator = 4;
                denominator = 0;
            } else if (top == 254) {
                numerator = 2;
                denominator = 0;
            } else if (top == 0 || !IsPowerOfTwo(bottom)) {
                continue; // no bar length
            }
            const std::int64_t at = placed ? current + x : current + halfHeight;
            m_builder->CreateTimeSignature(m_builder->MapX(at, m_staffRect), numerator, denominator, hidden);
        }
    }
}
