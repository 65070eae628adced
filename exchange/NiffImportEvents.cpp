// The events of one NIFF staff: stems with their notes, rests, beams, grace notes, augmentation dots,
// accidentals, articulations, ornaments, tremolos and tuplets; the tie and slur nodes and trill ornaments met on
// the way go to the importer's pending lists.
#include <algorithm>
#include <vector>

#include "exchange/NiffFormat.h"
#include "exchange/NiffImport.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/System.h"

using niff::FourCC;

using namespace niff::tags;

namespace {

// The position word of a note on its own staff at NIFF staff step `step` (0 the bottom line).
std::int32_t NoteWord(std::int8_t step)
{
    // The step is added to a fixed base of 0x88000, so step 0 gives 0x88000, step 4 gives 0x88004
    // and step -2, below the bottom line, gives 0x87FFE. The parameter must stay signed for the
    // last case to work.
    return 0x80000 + 32768 + step;
}

// Maps a NIFF accidental shape to the code a note stores. An unknown shape gives 0, which the
// caller still writes, so it leaves the note with no accidental code. ApplyOrnament has its own
// mapping that accepts shapes 2 to 4.
std::uint8_t AccidentalCode(std::uint8_t shape)
{
    switch (shape) {
    case 1: return 0x30;
    case 2: return 0x20;
    case 3: return 0x08;
    case 4: return 0x80;
    case 5: return 0xC0;
    default: return 0;
    }
}

} // namespace

// What one pass over a staff's flat chunk list must remember. A stem chunk comes before the notes
// and marks that belong to it, so its properties are parked here until the first note head allows
// the stem object to be made. The event, current and note pointers are not owned.
struct CNiffImport::TEventPass {
    struct Tuplet {
        int id = -1;
        int nodes = 1;
        // Continuation chunks met so far; 0 tells ApplyTuplets that the tuplet still has to be
        // created rather than extended.
        int seen = 0;
        int n = 0;
        int m = 0;
    };
    // Sum of the measure-start offsets so far, in the staff's NIFF units; sliceX is built on it.
    std::int64_t measureStart = 0;
    std::int64_t sliceX = 0;
    // True until the first stem or rest after a time slice has been handled; later ones in that
    // slice share its vertical event.
    bool newSlice = true;
    CVerticalEventChunk* event = nullptr;
    CDurationChunk* current = nullptr;
    CNoteChunk* note = nullptr;
    // Set while the chunks being read hang on a stem or rest that this pass does not convert; the
    // next converted stem or rest clears it.
    bool skipping = false;
    // Set between a stem chunk and its first note. Marks met in that time are queued, because no
    // stem object exists yet to receive them.
    bool firstNotePending = false;
    bool stemUp = true;
    bool stemHidden = false;
    CNiffChunk beam;
    int flags = 0;
    int voice = -1;
    CNiffChunk tremolo;
    std::int64_t stemX = 0;
    std::vector<CNiffChunk> articulations;
    std::vector<std::pair<CNiffChunk, CNiffChunk>> ornaments;  // the ornament and the chunk after it
    std::vector<CNiffChunk> slurs;
    // Open tuplets by file id; key -1 holds the latest tuplet written without an id.
    std::map<int, Tuplet> tuplets;
    // Tuplet ids waiting for the next stem to be created; ApplyTuplets empties it.
    std::vector<int> tupletStack;
    bool hasGrace = false;
};

namespace {

// The voice slot of a VoiceID: the value modulo 4 with the sign of the value; a negative one means automatic.
int VoiceSlot(bool present, std::int16_t value)
{
    if (!present)
        return -1;
    // The remainder takes the sign of the value in C++: 6 gives slot 2, while -5 gives -1 and so
    // the automatic voice.
    const int slot = value % 4;
    return slot < 0 ? -1 : slot;
}

} // namespace

// Walks the staff's chunks once per pass: index 1 converts grace stems, any other index converts
// ordinary stems and rests. The result is true when an ordinary pass passed over at least one
// grace stem, which tells the caller that a grace pass has work to do; a grace pass returns false.
bool CNiffImport::ImportEvents(const TNiffStaffRec& staff, int passIndex)
{
    TEventPass pass;
    const bool gracePass = passIndex == 1;
    CNiffChunk previous;
    // The step expression also runs after each continue in the body, so previous is the chunk
    // directly before this one even when that chunk was skipped. The parenthesis case below
    // depends on it.
    for (CNiffChunk chunk = m_reader.NextChild(staff.list, {}); chunk;
         previous = chunk, chunk = m_reader.NextChild(staff.list, chunk)) {
        const std::uint32_t id = chunk.GetId();
        const bool invisible = HasTag(chunk, kTagInvisible);
        const CNiffBytes content = chunk.GetContent();
        if (id == FourCC("tmsl")) {
            std::uint8_t kind = 0;
            content.GetByte(0, kind);
            std::int32_t x = 0;
            std::int32_t y = 0;
            Place(chunk, x, y);
            // Kind 1 starts a measure, and its offset counts from the measure start before it;
            // other slices count from the current measure start. Measure starts of 500 and 400 put
            // measureStart at 900, and an event slice at 120 then lies at 1020.
            if (kind == 1) {
                pass.measureStart += x;
                pass.sliceX = pass.measureStart;
            } else {
                pass.sliceX = pass.measureStart + x;
            }
            pass.newSlice = true;
        } else if (id == FourCC("stem")) {
            // Each pass takes one sort of stem. For the other sort, skipping makes the notes and
            // marks that follow it pass by until a stem or rest of the right sort turns up.
            const bool grace = HasTag(chunk, kTagGraceNote);
            if (!gracePass && grace) {
                pass.skipping = true;
                pass.hasGrace = true;
                continue;
            }
            if (gracePass && !grace) {
                pass.skipping = true;
                continue;
            }
            pass.skipping = false;
            // Beam and tremolo belong to a single stem, so the values of the stem before must go
            // before this one's chunks are read.
            pass.beam = {};
            pass.tremolo = {};
            pass.firstNotePending = true;
            pass.stemHidden = invisible;
            std::uint8_t vertical = 0;
            // Without a placement tag the first stem of a slice points up and the later ones point
            // down, which keeps two voices on one staff apart.
            pass.stemUp = TagByte(chunk, kTagLogPlace, 1, vertical) ? vertical == 1 : pass.newSlice;
            std::uint8_t flags = 0;
            pass.flags = TagByte(chunk, kTagNumFlags, 0, flags) ? flags : 0;
            std::int16_t voice = 0;
            const bool hasVoice = TagShort(chunk, kTagVoiceId, voice);
            pass.voice = VoiceSlot(hasVoice, voice);
            std::int32_t x = 0;
            std::int32_t y = 0;
            pass.stemX = pass.sliceX + (Place(chunk, x, y) ? x : 0);
            // Drops marks queued for an earlier stem that never got a note; they would otherwise
            // land on this one.
            pass.articulations.clear();
            pass.ornaments.clear();
            pass.slurs.clear();
        } else if (id == FourCC("note")) {
            if (pass.skipping)
                continue;
            std::uint8_t shape = 0;
            std::int8_t step = 0;
            content.GetByte(0, shape);
            content.GetSignedByte(1, step);
            if (pass.firstNotePending) {
                // The duration code is the head shape, with unknown shapes read as 4, plus the
                // larger beam count of the two sides, or the flag count when there is no beam or
                // both its counts are 0. Shape 4 with beam counts 1 and 2 gives 6; shape 4 with
                // one flag gives 5. The sum is capped at 9.
                std::int32_t code = shape >= 1 && shape <= 4 ? shape : 4;
                std::uint8_t left = 0;
                std::uint8_t right = 0;
                if (pass.beam) {
                    pass.beam.GetContent().GetByte(0, left);
                    pass.beam.GetContent().GetByte(1, right);
                }
                code += pass.beam && (left || right) ? std::max(left, right) : pass.flags;
                code = std::min(code, 9);
                std::int32_t x = m_builder->MapX(pass.stemX, m_staffRect);
                // Each grace stem gets a vertical event of its own, whereas ordinary stems share
                // one per slice. A stem joining an existing event is placed at the slice position,
                // not at its own offset.
                if (pass.newSlice || gracePass) {
                    pass.event = m_builder->CreateVerticalEvent(x, gracePass);
                } else if (pass.event) {
                    x = m_builder->MapX(pass.sliceX, m_staffRect);
                }
                // The second-last argument tells whether beams reach this stem from its left.
                CStemChunk* stem = m_builder->CreateStem(pass.event, pass.voice, code, 0, pass.stemUp,
                                                         pass.beam && left != 0, x);
                pass.firstNotePending = false;
                pass.newSlice = false;
                if (!stem) {
                    // No event to own it: the stem's chunks up to the next stem are passed over.
                    pass.skipping = true;
                    // Cleared so that neither pointer still refers to the stem or rest before.
                    pass.current = nullptr;
                    pass.note = nullptr;
                    continue;
                }
                pass.current = stem;
                pass.note = m_builder->CreateNote(stem, NoteWord(step));
                stem->SetHidden(pass.stemHidden);
                // From here on the stem exists, so everything queued since its stem chunk is
                // applied to it.
                ApplyTuplets(pass, stem);
                for (const CNiffChunk& articulation : pass.articulations)
                    ApplyArticulation(articulation, stem);
                for (const auto& [ornament, after] : pass.ornaments)
                    ApplyOrnament(ornament, after, stem);
                if (pass.tremolo) {
                    std::uint8_t strokes = 0;
                    pass.tremolo.GetContent().GetByte(0, strokes);
                    // The marks are read back after the queued articulations were applied, so
                    // writing the stroke count, at most 4, keeps what those set.
                    CStemArticulations marks = stem->GetArticulations();
                    marks.bytes[7] = static_cast<std::int8_t>(std::min<int>(strokes, 4));
                    stem->SetArticulations(marks);
                }
                for (const CNiffChunk& slur : pass.slurs)
                    AddSlurNode(slur, stem);
                pass.articulations.clear();
                pass.ornaments.clear();
                pass.slurs.clear();
            } else if (auto* stem = dynamic_cast<CStemChunk*>(pass.current)) {
                // Further heads join the same stem; their shapes do not change the duration taken
                // from the first one.
                if (CNoteChunk* note = m_builder->CreateNote(stem, NoteWord(step)))
                    pass.note = note;
            }
        } else if (id == FourCC("rest")) {
            // Rests are converted by the ordinary pass; skipping also keeps their dots and marks
            // from reaching the last grace stem.
            if (gracePass) {
                pass.skipping = true;
                continue;
            }
            pass.skipping = false;
            pass.voice = -1;
            std::uint8_t shape = 0;
            content.GetByte(0, shape);
            std::int32_t code = 0;
            if (shape == 12) {
                // The low byte of the rest count; a count of 0 counts as 1.
                const CNiffTag count = m_reader.FindTag(chunk, kTagRestCount);
                std::uint8_t low = 1;
                if (count)
                    count.GetData().GetByte(count.GetData().GetSize() >= 2 ? 1 : 0, low);
                // Multiple rests are coded from 129 up: a count of 5 gives 133, and a missing
                // count gives 129.
                code = 128 + std::max<int>(1, low);
            } else if (shape >= 1 && shape <= 9) {
                code = shape;
            } else {
                pass.skipping = true;
                continue;
            }
            std::int16_t voice = 0;
            const bool hasVoice = TagShort(chunk, kTagVoiceId, voice);
            pass.voice = VoiceSlot(hasVoice, voice);
            std::int32_t ax = 0;
            std::int32_t ay = 0;
            std::int32_t x = m_builder->MapX(pass.sliceX + (Place(chunk, ax, ay) ? ax : 0), m_staffRect);
            // A rest can open the slice's event just as a stem does, and a stem after it in the
            // same slice then shares that event.
            if (pass.newSlice)
                pass.event = m_builder->CreateVerticalEvent(x, false);
            else if (pass.event)
                x = m_builder->MapX(pass.sliceX, m_staffRect);
            CRestChunk* rest = m_builder->CreateRest(pass.event, pass.voice, code, 0, x);
            pass.newSlice = false;
            // With no current note, a tie or accidental after the rest is ignored instead of
            // reaching the note before it.
            pass.note = nullptr;
            pass.current = rest;
            if (!rest) {
                pass.skipping = true;
                continue;
            }
            rest->SetHidden(invisible);
        } else if (id == FourCC("beam")) {
            // This case stands before the skipping test, so a skipped stem's beam is stored too,
            // but the next converted stem clears it. An invisible beam is not stored, and the
            // duration then comes from the flags.
            if (!invisible)
                pass.beam = chunk;
        } else if (pass.skipping) {
            // Everything else belongs to a stem or rest this pass does not convert.
        } else if (id == FourCC("slur")) {
            if (pass.firstNotePending)
                pass.slurs.push_back(chunk);
            else if (auto* stem = dynamic_cast<CStemChunk*>(pass.current))
                AddSlurNode(chunk, stem);
        } else if (id == FourCC("tie ")) {
            // A node count marks the chunk that starts a tie; chunks without one are passed over.
            // The side is -1 for direction 1, 1 for other directions and 0 when the file gives
            // none.
            if (HasTag(chunk, kTagNumNodes) && pass.note && !pass.firstNotePending) {
                std::uint8_t direction = 0;
                const int side = TagByte(chunk, 44, 0, direction) ? (direction == 1 ? -1 : 1) : 0;
                m_ties.push_back({ pass.note, side, invisible });
            }
        } else if (id == FourCC("acdl")) {
            // An accidental with an anchor override belongs to another symbol, such as an
            // ornament, and must not change the note. ApplyOrnament reads those that follow an
            // ornament.
            if (!invisible && pass.note && !pass.firstNotePending && !HasTag(chunk, kTagAnchorOvr)) {
                std::uint8_t shape = 0;
                content.GetByte(0, shape);
                pass.note->SetAccidental(AccidentalCode(shape));
            }
        } else if (id == FourCC("pren")) {
            std::uint8_t code = 0;
            content.GetByte(0, code);
            // Adds the 0x04 bit to the accidental already stored, so 0x20 becomes 0x24. The
            // accidental must be the chunk directly before.
            if (!invisible && code == 7 && previous && previous.GetId() == FourCC("acdl") && pass.note
                && !pass.firstNotePending)
                pass.note->SetAccidental(static_cast<std::uint8_t>(pass.note->GetAccidental() | 0x04));
        } else if (id == FourCC("augd")) {
            if (invisible || !pass.current || pass.firstNotePending)
                continue;
            // Null for a rest, which then takes each dot up to the limit.
            auto* stem = dynamic_cast<CStemChunk*>(pass.current);
            // The dots of further chord notes are not counted again; dots stay within what a duration holds.
            if ((!stem || stem->GetNoteCount() <= 1) && pass.current->GetDots() < CDurationChunk::kMaxDots)
                pass.current->SetDots(pass.current->GetDots() + 1);
        } else if (id == FourCC("artc")) {
            if (invisible)
                continue;
            if (pass.firstNotePending)
                pass.articulations.push_back(chunk);
            else
                ApplyArticulation(chunk, pass.current);
        } else if (id == FourCC("ornm")) {
            // Fetched ahead because an accidental belonging to the ornament comes right after it.
            // The loop still visits that chunk itself later.
            const CNiffChunk after = m_reader.NextChild(staff.list, chunk);
            if (pass.firstNotePending)
                pass.ornaments.emplace_back(chunk, after);
            else
                ApplyOrnament(chunk, after, pass.current);
        } else if (id == FourCC("tmlo")) {
            if (!invisible)
                pass.tremolo = chunk;
        } else if (id == FourCC("tupl")) {
            // Tuplets come in three forms: id, node count and description start one that spans
            // several stems; an id without a node count continues it; a description without an id
            // makes a tuplet on one stem. Other combinations are ignored.
            std::int16_t tupletId = 0;
            std::int16_t nodes = 0;
            const bool hasId = TagShort(chunk, kTagId, tupletId);
            const bool hasNodes = TagShort(chunk, kTagNumNodes, nodes);
            const CNiffTag description = m_reader.FindTag(chunk, kTagTupletDes);
            TEventPass::Tuplet tuplet;
            if (description) {
                std::uint8_t n = 0;
                std::uint8_t m = 0;
                // Bytes 1 and 5 are the low bytes of two big-endian 16-bit numbers, so the ratio
                // is taken from values up to 255.
                description.GetData().GetByte(1, n);
                description.GetData().GetByte(5, m);
                tuplet.n = n;
                tuplet.m = m;
            }
            if (hasId && hasNodes && description) {
                tuplet.id = tupletId;
                tuplet.nodes = std::clamp<int>(nodes, 1, 255);
                pass.tuplets[tuplet.id] = tuplet;
                pass.tupletStack.push_back(tuplet.id);
            } else if (hasId && !hasNodes) {
                auto found = pass.tuplets.find(tupletId);
                if (found == pass.tuplets.end())
                    continue; // an id that started no tuplet
                // The start counts as the first node. With 3 nodes, the next two chunks raise seen
                // to 1 and 2 and extend the tuplet; one more with that id finds 3 < 3 false and
                // closes it.
                if (found->second.seen + 1 < found->second.nodes) {
                    ++found->second.seen;
                    pass.tupletStack.push_back(tupletId);
                } else {
                    pass.tuplets.erase(found);
                }
            } else if (!hasId && description) {
                tuplet.id = -1;
                tuplet.nodes = 1;
                pass.tuplets[-1] = tuplet;
                pass.tupletStack.push_back(-1);
            }
        }
    }
    return !gracePass && pass.hasGrace;
}

// Attaches the waiting tuplets to a newly created stem, the last one read first. An id closed in
// the meantime is dropped.
void CNiffImport::ApplyTuplets(TEventPass& pass, CStemChunk* stem)
{
    while (!pass.tupletStack.empty()) {
        const int id = pass.tupletStack.back();
        pass.tupletStack.pop_back();
        auto found = pass.tuplets.find(id);
        if (found == pass.tuplets.end())
            continue;
        if (found->second.seen == 0)
            m_builder->CreateTuplet(stem, id, found->second.n, found->second.m);
        else
            m_builder->ExtendTuplet(stem, id);
    }
}

// Sets one articulation on a stem, or a fermata on a stem or a rest. A null target is allowed and
// does nothing.
void CNiffImport::ApplyArticulation(const CNiffChunk& chunk, CDurationChunk* target)
{
    if (!target)
        return;
    std::int16_t shape = 0;
    chunk.GetContent().GetShort(0, shape);
    auto* stem = dynamic_cast<CStemChunk*>(target);
    std::uint8_t vertical = 0;
    bool above = false;
    // The file's placement wins when it is 1 (above) or 2 (below). Otherwise a fermata goes above,
    // and other marks go above when the stem length is 0 or negative and below when it is
    // positive.
    if (TagByte(chunk, kTagLogPlace, 1, vertical) && (vertical == 1 || vertical == 2))
        above = vertical == 1;
    else
        above = shape == 8 || !stem || stem->GetStemLength() <= 0;
    const std::int8_t value = above ? -1 : 1;
    // Handled before the stem test because rests can carry a fermata too; the other marks need a
    // stem.
    if (shape == 8) {
        target->SetFermata(value);
        return;
    }
    if (!stem)
        return;
    // The marks are copied, changed in one byte and written back, so those set earlier survive. An
    // unknown shape returns before the write.
    CStemArticulations marks = stem->GetArticulations();
    switch (shape) {
    case 1: marks.bytes[2] = value; break;
    case 2: marks.bytes[1] = value; break;
    case 3: marks.bytes[4] = value; break;
    case 4: marks.bytes[0] = value; break;
    default: return;
    }
    stem->SetArticulations(marks);
}

// Sets an ornament on a stem, or records a trill in m_trills. Rests and invisible ornaments are
// ignored.
void CNiffImport::ApplyOrnament(const CNiffChunk& chunk, const CNiffChunk& next, CDurationChunk* target)
{
    auto* stem = dynamic_cast<CStemChunk*>(target);
    if (!stem || HasTag(chunk, kTagInvisible))
        return;
    std::int16_t shape = 0;
    chunk.GetContent().GetShort(0, shape);
    std::uint8_t accidental = 0;
    if (next && next.GetId() == FourCC("acdl")) {
        // The following accidental counts for the ornament only if its anchor override holds the
        // ornament's chunk id; a plain one belongs to a note.
        const CNiffTag anchor = m_reader.FindTag(next, kTagAnchorOvr);
        std::int32_t anchorId = 0;
        if (anchor && anchor.GetData().GetLong(0, anchorId) && static_cast<std::uint32_t>(anchorId) == FourCC("ornm")) {
            std::uint8_t code = 0;
            next.GetContent().GetByte(0, code);
            accidental = code == 2 ? 0x20 : code == 3 ? 0x08 : code == 4 ? 0x80 : 0;
        }
    }
    if (shape == 7 || shape == 10) {
        // A trill: its nodes are collected and the trills made after the staff.
        const std::int32_t x = stem->GetSourceRect().left;
        std::int16_t trillId = -1;
        const bool hasId = TagShort(chunk, kTagId, trillId);
        std::int16_t nodes = 0;
        const bool hasNodes = TagShort(chunk, kTagNumNodes, nodes);
        std::int16_t width = 0;
        const bool hasWidth = TagShort(chunk, 48, width);
        const bool hidden = HasTag(chunk, kTagInvisible);
        std::uint8_t side = 0;
        const bool below = TagByte(chunk, kTagLogPlace, 1, side) && side == 2;
        // A chunk with an id but no node count continues a trill: it is recorded as a new span
        // from the start of the first trill with that id to this stem. If none has the id, nothing
        // is recorded.
        if (!hasNodes && hasId) {
            for (const TTrill& trill : m_trills) {
                if (trill.id == trillId) {
                    // Appending can reallocate the vector being looped over, so the loop must end
                    // right after it. The new record is built from the found trill before the
                    // append.
                    m_trills.push_back({ trill.start, x, accidental, trillId, trill.hidden, trill.below, trill.stem });
                    break;
                }
            }
        } else if (!hasNodes) {
            // Neither nodes nor id: the trill stands on this stem alone, so start and end are
            // equal.
            m_trills.push_back({ x, x, accidental, -1, hidden, below, stem });
        } else if (hasWidth) {
            // The sum is formed in 64 bits, as a large width could overflow 32, and is then
            // brought back by Hold32.
            const std::int32_t end = CNiffScoreBuilder::Hold32(static_cast<std::int64_t>(x) + m_builder->MapX(width, m_staffRect));
            m_trills.push_back({ x, end, accidental, hasId ? trillId : -1, hidden, below, stem });
        } else if (hasId) {
            // An end of -1 marks a start whose extent comes from later chunks with the same id.
            m_trills.push_back({ x, -1, accidental, trillId, hidden, below, stem });
        }
        return;
    }
    std::uint8_t vertical = 0;
    bool above = false;
    if (TagByte(chunk, kTagLogPlace, 1, vertical) && (vertical == 1 || vertical == 2))
        above = vertical == 1;
    else
        above = stem->GetStemLength() <= 0;
    const std::int8_t value = above ? -1 : 1;
    CStemArticulations marks = stem->GetArticulations();
    // For shapes 1 and 2 the accidental goes 8 bytes after the side: 5 pairs with 13 and 6 with
    // 14. The cast keeps the bit pattern, so 0x80 is stored as -128. Without an accidental that
    // byte stays as it was.
    switch (shape) {
    case 1:
        marks.bytes[5] = value;
        if (accidental)
            marks.bytes[13] = static_cast<std::int8_t>(accidental);
        break;
    case 2:
        marks.bytes[6] = value;
        if (accidental)
            marks.bytes[14] = static_cast<std::int8_t>(accidental);
        break;
    case 5:
        marks.bytes[3] = value;
        break;
    default:
        return;
    }
    stem->SetArticulations(marks);
}
