// The chunks of measure-level objects (barlines, jump signs, clefs, key and time signatures) and of the objects of
// each vertical event (stems, rests, breath marks, note heads, beams, tuplets, grace notes).

#include "exchange/EMF_FIN.h"
#include "notation/BeamChunkData.h"
#include "notation/ClefChunk.h"
#include "notation/JumpChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/LongChunkEnd.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/TupletChunkData.h"
#include "notation/VerticalEventChunk.h"

namespace {

// The marks of a stem, by their place in the stem's articulation record.
enum EMark : std::size_t {
    // The values are positions in the stem's byte record and must match its layout; they are not a
    // running count.
    kStaccato = 0,
    kAccent = 1,
    kStrongAccent = 2,
    kTurn = 3,
    kTenuto = 4,
    kInvertedMordent = 5,
    kMordent = 6,
    kTremoloStrokes = 7,
    // The accidentals of the two mordents lie apart from the marks themselves, which is why the
    // numbers jump from 7 to 13.
    kInvertedMordentAccidental = 13,
    kMordentAccidental = 14,
};

// Graphical codes of repeat signs for the jump kinds 0 to 13.
constexpr std::int16_t kJumpCodes[] = { 0, 20, 21, 12, 13, 17, 1, 16, 2, 19, 7, 11, 15, 0 };

// The three values go unchanged into bytes 0, 1 and 2 of the clef chunk. The last two are written
// as signed bytes.
struct TClefShape {
    std::uint8_t shape;
    std::int8_t step;
    std::int8_t octave;
};

// Kinds 3, 4 and 5 share shape 3 and differ just in the step, 2, 4 or 6. Kinds 6 and 7 are the
// default clef with octave 1 or 2, and kinds 8 and 9 repeat kind 2 in the same way. A kind not
// listed gets the default clef.
TClefShape ClefShape(int kind)
{
    switch (kind) {
    case 2: return { 2, 6, 0 };
    case 3: return { 3, 2, 0 };
    case 4: return { 3, 4, 0 };
    case 5: return { 3, 6, 0 };
    case 6: return { 1, 2, 1 };
    case 7: return { 1, 2, 2 };
    case 8: return { 2, 6, 1 };
    case 9: return { 2, 6, 2 };
    case 10: return { 4, 4, 0 };
    default: return { 1, 2, 0 };
    }
}

// The undotted value of duration code k, in whole notes: 1/2^(k-2).
CRational PlainValue(int code)
{
    // The test comes before the shift, which would be undefined for a negative count. Code 4
    // shifts by 2 and gives 1/4, code 5 gives 1/8.
    if (code < 2 || code > 32)
        return CRational::Invalid();
    return CRational(1, std::int64_t(1) << (code - 2));
}

} // namespace

// ---- tags ----

bool CEMF_FIN::Place(chunk* owner, std::int32_t x, std::int32_t y)
{
    // Horizontal goes to byte 0 and vertical to byte 2, each as a signed 16-bit number, so both
    // values must lie between -32768 and 32767.
    tag_AbsPlace* place = m_root->NewTag<tag_AbsPlace>(owner);
    if (!place)
        return false;
    place->SetShort(0, static_cast<std::int16_t>(x));
    place->SetShort(2, static_cast<std::int16_t>(y));
    return true;
}

// Adds a two-byte tag that is given by its number, where no tag class is used. Running out of
// memory is recorded at the root, so the export ends even where a caller passes over a false
// result.
bool CEMF_FIN::ShortTag(chunk* owner, std::uint8_t id, std::int32_t value)
{
    std::unique_ptr<tag> created;
    try {
        created = std::make_unique<tag>(id, 2);
    } catch (const std::bad_alloc&) {
        m_root->NoteFailure(niff::kMsgOutOfMemory);
        return false;
    }
    created->SetShort(0, static_cast<std::int16_t>(value));
    // The chunk takes over the tag. With a null owner the tag is freed on return and the result is
    // false.
    return owner && owner->AddTag(std::move(created)) != nullptr;
}

// Stores a placement relative to the neighbouring symbol. The callers use vertical 1 for above and
// 2 for below, horizontal 1 for left and 2 for right, and 0 where that direction is left open.
bool CEMF_FIN::LogPlace(chunk* owner, std::uint8_t horizontal, std::uint8_t vertical)
{
    tag_LogPlace* place = m_root->NewTag<tag_LogPlace>(owner);
    if (!place)
        return false;
    place->SetByte(0, horizontal);
    place->SetByte(1, vertical);
    place->SetByte(2, 0);
    return true;
}

// Names by its four-character code the kind of chunk that the owner's position is counted from, in
// place of the usual one.
bool CEMF_FIN::Anchor(chunk* owner, std::uint32_t kind)
{
    tag_AnchorOvr* anchor = m_root->NewTag<tag_AnchorOvr>(owner);
    if (!anchor)
        return false;
    anchor->SetFourCC(0, kind);
    return true;
}

bool CEMF_FIN::Hidden(chunk* owner, bool hidden)
{
    // A visible object needs no tag and counts as success, so the call can stand at the end of a
    // chain of conditions.
    return !hidden || Flag<tag_Invisible>(owner);
}

// Turns a height within the staff, counted down from its top edge, into steps counted up from the
// bottom line. Half a step is added so that the nearest step wins. For a staff height of 80 a step
// is 10: y 80 gives 0.5 and so 0, y 40 gives 4, and y 0 gives 8, the top line.
std::int32_t CEMF_FIN::StaffStep(std::int32_t y) const
{
    // A staff without height would lead to a division by zero.
    if (m_staffHeight <= 0)
        return 0;
    const double space = m_staffHeight * 0.125;
    return static_cast<std::int32_t>((m_staffHeight + space / 2 - y) / space);
}

// Beams and tuplets keep separate maps but draw from this one counter, so their numbers don't
// meet. A second call with the same object replaces its earlier number.
std::int16_t CEMF_FIN::NewObjectId(std::map<std::uint32_t, std::int16_t>& map, std::uint32_t objectId)
{
    ++m_objectId;
    map[objectId] = m_objectId;
    return m_objectId;
}

// An unknown object gives -1 with found false; the caller decides whether that still gets written.
std::int16_t CEMF_FIN::FindObjectId(const std::map<std::uint32_t, std::int16_t>& map, std::uint32_t objectId,
                                    bool& found)
{
    const auto at = map.find(objectId);
    found = at != map.end();
    return found ? at->second : std::int16_t(-1);
}

// ---- measure-level objects ----

bool CEMF_FIN::BuildBarlineChunks(int type)
{
    // The graphical code is the same for both directions. The logical code tells them apart: 2 is
    // written before the bars and 1 after them.
    auto repeat = [this](std::uint8_t logical) {
        chk_RepeatSign* sign = Chunk<chk_RepeatSign>();
        if (!sign)
            return false;
        sign->SetShort(0, 10);
        sign->SetByte(2, logical);
        return true;
    };
    // Writes one chunk per entry, in list order, so the order of the kinds is the order of the
    // bars from left to right.
    auto bars = [this](std::initializer_list<std::uint8_t> types) {
        for (std::uint8_t kind : types) {
            chk_Barline* bar = Chunk<chk_Barline>();
            if (!bar)
                return false;
            bar->SetByte(0, kind);
            bar->SetByte(1, 2);
            bar->SetShort(2, 1);
        }
        return true;
    };
    // The && chains also fix the order of the chunks. Type 6 gives repeat 2, then bars 1, 2, 1,
    // then repeat 1. Types 7 and 8 are written like type 4, and an unlisted type writes nothing
    // and still succeeds.
    switch (type) {
    case 1: return bars({ 1 });
    case 2: return bars({ 2, 2 });
    case 3: return bars({ 2 });
    case 4:
    case 7:
    case 8: return bars({ 2, 1 }) && repeat(1);
    case 5: return repeat(2) && bars({ 1, 2 });
    case 6: return repeat(2) && bars({ 1, 2, 1 }) && repeat(1);
    default: return true;
    }
}

bool CEMF_FIN::BuildJump(const CFinItem& item)
{
    const auto* jump = static_cast<const CJumpChunk*>(item.object);
    const int kind = jump->GetKind();
    chk_RepeatSign* sign = Chunk<chk_RepeatSign>();
    if (!sign)
        return false;
    // A kind outside the table falls back to code 0, so the index stays within its 14 entries.
    sign->SetShort(0, kind >= 0 && kind < 14 ? kJumpCodes[kind] : 0);
    sign->SetByte(2, 6);
    return Place(sign, item.x - m_eventRef.x, item.top - m_eventRef.y) && Hidden(sign, jump->IsHidden());
}

// Writes the clef with its position at a point inside the glyph and not at a corner. The height of
// that point depends on the shape.
bool CEMF_FIN::BuildClef(const CFinItem& item)
{
    const auto* clef = static_cast<const CClefChunk*>(item.object);
    const TClefShape shape = ClefShape(clef->GetType());
    chk_Clef* chunk = Chunk<chk_Clef>();
    if (!chunk)
        return false;
    chunk->SetByte(0, shape.shape);
    chunk->SetSignedByte(1, shape.step);
    chunk->SetSignedByte(2, shape.octave);
    // The part of the glyph's height that lies above its reference point. A clef of shape 1 from
    // top 10 to bottom 60 gives 50 * 0.616 = 30.8, cut to 30, so the point lies at 40.
    const double f = shape.shape == 1 ? 0.616 : shape.shape == 2 ? 0.313 : 0.5;
    const auto down = static_cast<std::int32_t>((item.bottom - item.top) * f);
    if (!Place(chunk, item.CentreX() - m_eventRef.x, item.top + down - m_eventRef.y))
        return false;
    // A clef inside a measure is a small clef change.
    if (clef->GetPosition() > 0 && !Flag<tag_SmallSize>(chunk))
        return false;
    return Hidden(chunk, clef->IsHidden());
}

bool CEMF_FIN::BuildKeySignature(const CFinItem& item)
{
    const auto* key = static_cast<const CKeySignatureChunk*>(item.object);
    const int count = key->GetCount();
    std::int8_t code = 0;
    // Sharps keep their count and flats are moved up by 7: three sharps give 3 and three flats
    // give 10. An empty signature stays 0, whatever the flat flag says.
    if (count > 0)
        code = static_cast<std::int8_t>(key->IsFlats() ? count + 7 : count);
    chk_KeySgn* chunk = Chunk<chk_KeySgn>();
    if (!chunk)
        return false;
    chunk->SetSignedByte(0, code);
    // The vertical reference is the bottom of the staff, so its negative value puts the sign at
    // the top edge.
    return Place(chunk, item.left - m_eventRef.x, -m_eventRef.y);
}

bool CEMF_FIN::BuildTimeSignature(const CFinItem& item)
{
    const auto* time = static_cast<const CTimeSignatureChunk*>(item.object);
    const int numerator = time->GetNumerator();
    const int denominator = time->GetDenominator();
    // The time entry gets the numbers as they stand, a denominator of 0 included; the symbol codes
    // below concern the chunk alone.
    m_time->SetTimeSignature(numerator, denominator);
    chk_TimeSgn* chunk = Chunk<chk_TimeSgn>();
    if (!chunk)
        return false;
    // A denominator of 0 marks a signature drawn as a symbol. It is stored as a pair of special
    // bytes, 255 and 255 for numerator 4, and 254 and 255 for other numerators.
    if (denominator != 0) {
        chunk->SetByte(0, static_cast<std::uint8_t>(numerator));
        chunk->SetByte(1, static_cast<std::uint8_t>(denominator));
    } else {
        chunk->SetByte(0, numerator == 4 ? 255 : 254);
        chunk->SetByte(1, 255);
    }
    return Place(chunk, item.CentreX() - m_eventRef.x, -m_eventRef.y);
}

// ---- events ----

bool CEMF_FIN::BuildArticulations(const CDurationChunk& voice, const CStemChunk* stem)
{
    // The comma sets the shape before the placement is added, and the result of the placement
    // becomes the result of the mark.
    auto mark = [this](std::int16_t shape, std::uint8_t vertical) {
        chk_Articln* chunk = Chunk<chk_Articln>();
        return chunk && (chunk->SetShort(0, shape), LogPlace(chunk, 0, vertical));
    };
    // Signed values: 0 or more below, less than 0 above; staccato and tenuto store 255 for above.
    auto byValue = [](std::int8_t value) -> std::uint8_t { return value >= 0 ? 2 : 1; };
    // The fermata is read from the voice and not from the stem record, so rests can carry one.
    // BuildRest passes a null stem, which ends the method right after this step.
    if (voice.GetFermata() != 0 && !mark(8, byValue(voice.GetFermata())))
        return false;
    if (!stem)
        return true;
    const CStemArticulations& marks = stem->GetArticulations();
    const auto at = [&marks](EMark which) { return marks.bytes[which]; };
    if (at(kAccent) != 0 && !mark(2, byValue(at(kAccent))))
        return false;
    if (at(kStrongAccent) != 0 && !mark(1, byValue(at(kStrongAccent))))
        return false;
    // The stored byte is signed, so 255 arrives as -1 and has to be cast back before the
    // comparison. Values other than 255 count as below.
    auto byFlag = [](std::int8_t value) -> std::uint8_t { return static_cast<std::uint8_t>(value) == 255 ? 1 : 2; };
    if (at(kStaccato) != 0 && !mark(4, byFlag(at(kStaccato))))
        return false;
    if (at(kTenuto) != 0 && !mark(3, byFlag(at(kTenuto))))
        return false;
    // Writes an ornament and, where asked for, a small accidental above it. The accidental is
    // anchored to the ornament because its position would otherwise not refer to it.
    auto ornament = [this](std::int16_t shape, std::uint8_t vertical, std::uint8_t accidental, bool withAccidental) {
        chk_Ornament* chunk = Chunk<chk_Ornament>();
        if (!chunk)
            return false;
        chunk->SetShort(0, shape);
        if (!LogPlace(chunk, 0, vertical))
            return false;
        if (!withAccidental || accidental == 0)
            return true;
        chk_Accidental* sign = Chunk<chk_Accidental>();
        if (!sign)
            return false;
        // Accidental 128 becomes 4 and 32 becomes 2, as in BuildNote; other values become 3.
        sign->SetByte(0, accidental == 128 ? 4 : accidental == 32 ? 2 : 3);
        return Flag<tag_SmallSize>(sign) && Anchor(sign, niff::FourCC("ornm")) && LogPlace(sign, 0, 1);
    };
    if (at(kTurn) != 0 && !ornament(5, byValue(at(kTurn)), 0, false))
        return false;
    if (at(kInvertedMordent) != 0
        && !ornament(1, byValue(at(kInvertedMordent)),
            static_cast<std::uint8_t>(at(kInvertedMordentAccidental)), true))
        return false;
    if (at(kMordent) != 0
        && !ornament(2, byValue(at(kMordent)), static_cast<std::uint8_t>(at(kMordentAccidental)), true))
        return false;
    // Just positive stroke counts are written; the byte is signed, so a negative one is passed
    // over like 0.
    if (at(kTremoloStrokes) > 0) {
        chk_Tremolo* tremolo = Chunk<chk_Tremolo>();
        if (!tremolo)
            return false;
        tremolo->SetByte(0, static_cast<std::uint8_t>(at(kTremoloStrokes)));
        tremolo->SetByte(1, 0);
    }
    return true;
}

// Writes the stem with its flags, voice and marks, and leaves behind what later objects need: the
// duration for its note heads, the current stem and voice, and the point of the stem. It must
// therefore run before the notes that belong to it.
bool CEMF_FIN::BuildStem(const CFinItem& item)
{
    const auto* stem = static_cast<const CStemChunk*>(item.object);
    const int code = stem->GetDurationCode();
    const bool grace = m_grace.events > 0;
    // Grace stems don't advance the measure time. Their length comes from the factor and the
    // offset in m_grace.
    if (!grace)
        m_time->AddDuration(code, stem->GetDots(), false);
    const bool down = stem->GetStemLength() <= 0;
    std::int32_t px = item.left;
    std::int32_t py = item.top;
    // A downward stem is placed at its lower left corner. An upward one is placed at its top: at
    // the right edge for code 3 or 4 or when beamed, at the centre when it has flags, because
    // flags widen the rectangle to the right. Codes below 3 keep the left edge.
    if (down) {
        py = item.bottom;
    } else if (code >= 3) {
        px = code < 5 || stem->IsBeamed() ? item.right : item.CentreX();
    }
    chk_Stem* chunk = Chunk<chk_Stem>();
    if (!chunk || !Place(chunk, px - m_eventRef.x, py - m_eventRef.y)
        || !Height(chunk, code < 3 ? 0 : item.bottom - item.top) || !LogPlace(chunk, 0, down ? 2 : 1))
        return false;
    if (code > 4 && !stem->IsBeamed()) {
        tag_NumFlags* flags = m_root->NewTag<tag_NumFlags>(chunk);
        if (!flags)
            return false;
        // Code 5, an eighth, gives one flag and code 6 gives two. Beamed stems get their count
        // from the beam chunk instead.
        flags->SetByte(0, static_cast<std::uint8_t>(code - 4));
    }
    if (!ShortTag(chunk, 47, stem->GetVoice()) || !Hidden(chunk, stem->IsHidden()))
        return false;
    if (!BuildArticulations(*stem, stem))
        return false;
    if (grace) {
        if (!Flag<tag_Slashed>(chunk) || !Flag<tag_SmallSize>(chunk))
            return false;
        tag_GraceNote* offset = m_root->NewTag<tag_GraceNote>(chunk);
        if (!offset)
            return false;
        // The offset is written before this stem's own value is added, so the first grace note
        // stands at 0. With factor 1/4 and stems of code 5, each adds 1/8 * 1/4 = 1/32, and the
        // offsets run 0, 1/32, 1/16.
        offset->SetRational(0, m_grace.offset.Reduced());
        m_grace.offset += (PlainValue(code) * m_grace.factor).Reduce();
    }
    // These are set after the last step that can fail. BuildNote falls back on the stem, and
    // BuildTuplet compares the voice with the last member of the tuplet.
    m_currentStem = stem;
    m_currentVoice = stem;
    m_currentStemLeft = item.left;
    m_pointX = px;
    m_pointY = py;
    return true;
}

bool CEMF_FIN::BuildRest(const CFinItem& item)
{
    const auto* rest = static_cast<const CRestChunk*>(item.object);
    const int code = rest->GetDurationCode();
    // The duration has to be added before GetCurrentDuration is read for the chunk below.
    m_time->AddDuration(code, rest->GetDots(), true);
    // A whole rest hangs from its line and a half rest sits on it, so their step is taken from the
    // top or the bottom edge, that of other rests from the centre. The placement further down uses
    // the centre in each case.
    const std::int32_t y = code == 2 ? item.top : code == 3 ? item.bottom : item.CentreY();
    chk_Rest* chunk = Chunk<chk_Rest>();
    if (!chunk)
        return false;
    // Every rest, a multi-measure rest included, is written with its own duration code.
    chunk->SetByte(0, static_cast<std::uint8_t>(code & 0x7F));
    chunk->SetSignedByte(1, static_cast<std::int8_t>(StaffStep(y)));
    chunk->SetRational(2, m_time->GetCurrentDuration());
    if (!Place(chunk, item.CentreX() - m_eventRef.x, item.CentreY() - m_eventRef.y))
        return false;
    // Dots are chunks of their own that follow the rest, one for each dot.
    for (int d = 0; d < rest->GetDots(); ++d)
        if (!Chunk<chk_AugmnDot>())
            return false;
    if (!BuildArticulations(*rest, nullptr) || !ShortTag(chunk, 47, rest->GetVoice())
        || !Hidden(chunk, rest->IsHidden()))
        return false;
    // The voice moves on but the current stem stays, so a tuplet that ends with a rest can still
    // be recognised.
    m_currentVoice = rest;
    return true;
}

bool CEMF_FIN::BuildBreath(const CFinItem& item)
{
    chk_Rest* chunk = Chunk<chk_Rest>();
    if (!chunk)
        return false;
    // A breath mark is written as a rest of shape 14 with duration 0. The time entry is left
    // alone, so the mark takes no time in the measure.
    chunk->SetByte(0, 14);
    chunk->SetSignedByte(1, static_cast<std::int8_t>(StaffStep(item.CentreY())));
    chunk->SetRational(2, CRational(0, 1));
    return Place(chunk, item.CentreX() - m_eventRef.x, item.CentreY() - m_eventRef.y)
        && Hidden(chunk, item.object->IsHidden());
}

bool CEMF_FIN::BuildNote(const CFinItem& item)
{
    const auto* note = static_cast<const CNoteChunk*>(item.object);
    // A note without a stem of its own uses the one built last on this staff. If there is none
    // either, code 4 gives a filled head and no dots follow.
    const CStemChunk* stem = note->GetStem() ? note->GetStem() : m_currentStem;
    const int code = stem ? stem->GetDurationCode() : 4;
    chk_Notehead* chunk = Chunk<chk_Notehead>();
    if (!chunk)
        return false;
    // Codes 1 to 3 have head shapes of their own; shorter notes share the filled head 4.
    chunk->SetByte(0, static_cast<std::uint8_t>(code >= 1 && code <= 3 ? code : 4));
    chunk->SetSignedByte(1, static_cast<std::int8_t>(note->GetPosition() & 0xFF));
    // Grace heads use the same product that BuildStem adds to the offset, so each head lasts until
    // the next grace note. Ordinary heads take the duration their stem has just set.
    const CRational duration =
        m_grace.events > 0 ? (PlainValue(code) * m_grace.factor).Reduce() : m_time->GetCurrentDuration();
    chunk->SetRational(2, duration);
    if (!LogPlace(chunk, note->IsLeftColumn() ? 1 : 2, 0))
        return false;
    // Keeps the kind of the chunk written last after the head, or 0 if there was none, for the
    // glissando, arpeggio and tie builders. With a parenthesised accidental and one dot it goes
    // from acdl to pren and ends as augd.
    std::uint32_t anchor = 0;
    if (const std::uint8_t value = note->GetAccidental(); value != 0) {
        // The low three bits hold options and the rest the kind. Value 36 splits into kind 32,
        // written as 2, and bit 4, which asks for parentheses.
        const int kind = value & ~7;
        chk_Accidental* sign = Chunk<chk_Accidental>();
        if (!sign)
            return false;
        sign->SetByte(0, kind == 32 ? 2 : kind == 48 ? 1 : kind == 128 ? 4 : kind == 192 ? 5 : 3);
        anchor = niff::FourCC("acdl");
        if (value & 4) {
            chk_Parenthesis* parenthesis = Chunk<chk_Parenthesis>();
            if (!parenthesis)
                return false;
            parenthesis->SetByte(0, 7);
            anchor = niff::FourCC("pren");
        }
    }
    for (int d = 0; stem && d < stem->GetDots(); ++d) {
        if (!Chunk<chk_AugmnDot>())
            return false;
        anchor = niff::FourCC("augd");
    }
    return BuildGlissandos(*note, anchor) && BuildArpeggio(*note, anchor) && BuildTies(*note, anchor);
}

// Each beamed stem writes its own beam chunk, and a shared number ties them together. The first
// stem draws the number and gives the count of stems, later ones look it up, and the last removes
// it, so the stems of a beam must arrive in order.
bool CEMF_FIN::BuildBeam(const CFinItem& item)
{
    const auto* stem = static_cast<const CStemChunk*>(item.object);
    const CBeamChunkData* beam = stem->GetBeam();
    // A stem without beam data is no error, since a false result here would end the whole staff.
    if (!beam)
        return true;
    std::int32_t left = 0;
    std::int32_t right = 0;
    stem->GetBeamLevelCounts(left, right, false);
    chk_Beam* chunk = Chunk<chk_Beam>();
    if (!chunk)
        return false;
    chunk->SetByte(0, static_cast<std::uint8_t>(left));
    chunk->SetByte(1, static_cast<std::uint8_t>(right));
    if (beam->GetFirstStem() == stem) {
        // A beam with one stem has nothing to link, so it gets neither number nor count, and no
        // entry is left in the map.
        if (beam->GetStemCount() < 2)
            return true;
        return Id(chunk, NewObjectId(m_beams, beam->GetId())) && NumNodes(chunk, beam->GetStemCount());
    }
    bool found = false;
    const std::int16_t id = FindObjectId(m_beams, beam->GetId(), found);
    // If the first stem was not met, the chunk stays without a number and the walk goes on.
    if (found && !Id(chunk, id))
        return false;
    if (beam->GetLastStem() == stem)
        m_beams.erase(beam->GetId());
    return true;
}

// Writes the start or end mark of a tuplet. The start draws a number that the end looks up, as
// with beams. Markers that belong to other data are passed over as success.
bool CEMF_FIN::BuildTuplet(const CFinItem& item, bool start)
{
    const auto* marker = dynamic_cast<const CLongChunkEnd*>(item.object);
    const auto* tuplet = marker ? dynamic_cast<const CTupletChunkData*>(marker->GetData()) : nullptr;
    if (!tuplet)
        return true;
    const int notes = tuplet->GetActual();
    const int inTimeOf = tuplet->GetNormal();
    const int count = static_cast<int>(tuplet->GetMembers().size());
    if (start && count == 0)
        return true;
    chk_Tuplet* chunk = Chunk<chk_Tuplet>();
    if (!chunk)
        return false;
    if (start) {
        tag_TupletDes* description = m_root->NewTag<tag_TupletDes>(chunk);
        if (!description)
            return false;
        // Each ratio takes four bytes, so the second starts at byte 4. A triplet stores 3/1 and
        // 2/1, three notes in the time of two.
        description->SetRational(0, CRational(notes, 1));
        description->SetRational(4, CRational(inTimeOf, 1));
        if (!LogPlace(chunk, 0, tuplet->GetParam(0) > 0x8800600 ? 1 : 2) || !Hidden(chunk, tuplet->IsHidden()))
            return false;
        const std::int16_t id = NewObjectId(m_tuplets, tuplet->GetId());
        // A number with its top bit set is negative as a 16-bit value and is not written.
        if ((id & 0x8000) == 0 && !Id(chunk, id))
            return false;
        if (!NumNodes(chunk, count + 1))
            return false;
    } else {
        bool found = false;
        if (!Id(chunk, FindObjectId(m_tuplets, tuplet->GetId(), found)))
            return false;
        // The entry is removed only if the voice built last is the last member of the tuplet;
        // until then the number can still be looked up.
        if (!tuplet->GetMembers().empty() && tuplet->GetMembers().back() == m_currentVoice)
            m_tuplets.erase(tuplet->GetId());
    }
    // Counts of zero or less leave the time entry as it is.
    if (notes > 0 && inTimeOf > 0)
        m_time->ApplyTuplet(notes, inTimeOf);
    return true;
}
