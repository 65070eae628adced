// The records of one staff's list in one line of an old ENF file, turned into notation objects of the current
// model, in file order. Every object gets a new id and pending links in the rows its own record reader fills.

#include <algorithm>

#include "notation/ArpeggioChunk.h"
#include "notation/BarlineChunk.h"
#include "notation/BeamChunkData.h"
#include "notation/ClefChunk.h"
#include "notation/DynaSymbolChunk.h"
#include "notation/GuitarChordChunk.h"
#include "notation/JumpChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/LongChunkData.h"
#include "notation/LongChunkDataFactory.h"
#include "notation/LongChunkEnd.h"
#include "notation/LongPedalChunkData.h"
#include "notation/LongPedalStepChunk.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/SlurChunkData.h"
#include "notation/SimpleMeasureChunk.h"
#include "notation/StemChunk.h"
#include "notation/TempoMarkChunk.h"
#include "notation/TempoSymbolChunk.h"
#include "notation/TextChunk.h"
#include "notation/TieChunkData.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/TrillChunkData.h"
#include "notation/TupletChunkData.h"
#include "notation/VerticalEventChunk.h"
#include "score/EnfLegacyImporter.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/System.h"
#include "core/TypeTags.h"

namespace {

// Row numbers for AddPendingLink. Each counts within its own kind of object, so the two values of
// 3 have nothing to do with each other.
constexpr std::size_t kMeasureRowKey = 3;
constexpr std::size_t kSystemRowTimeSignature = 3;
constexpr std::size_t kStemRowNotes = 2;
constexpr std::size_t kPedalRowSteps = 2;
// Index into an event's entry in m_eventChildren. Voice gives at most 3, so a wanted voice never
// lands on it.
constexpr std::size_t kArpeggioEntry = 4;
// Set in the position words of rests and notes. It lies far above positions such as 32772, so
// setting it leaves the position itself unchanged.
constexpr std::int32_t kPositionWordBit = 1 << 19;
// Duration codes of the current model: 1 (breve) to 9.
constexpr std::int32_t kFirstCode = 1;
// Limit for stems; a rest is tested against kMultiRestCode instead.
constexpr std::int32_t kLastCode = 9;
// Rest records of duration code 10 and more stand for a multi-measure rest.
constexpr std::int32_t kMultiRestCode = 10;

// The mark of a pair of bits: -1 above when only the high bit is set, 1 below when both are.
std::int8_t BitPair(std::uint8_t byte, int high, int low)
{
    // With bits 7 and 6, a byte 0x80 gives -1, 0xC0 gives 1, and 0x40 gives 0, since the low bit
    // alone is no mark.
    const bool h = (byte >> high) & 1;
    const bool l = (byte >> low) & 1;
    return static_cast<std::int8_t>(h && !l ? -1 : h && l ? 1 : 0);
}

// The fermata of a rest or stem from its flag byte: 1 when bits 0 and 1 are set, -1 for bit 1 alone.
std::int8_t Fermata(std::uint8_t flags)
{
    return static_cast<std::int8_t>((flags & 3) == 3 ? 1 : (flags & 2) ? -1 : 0);
}

// A voice of a record: the remainder by 4 keeps the sign, so that -1 (all voices) stays.
int Voice(std::int32_t voice)
{
    // Voice 5 becomes 1.
    return voice % 4;
}

// The word of a symbol as the symbols keep it: one without placement bits belongs to its own staff.
std::uint32_t SymbolWord(std::int32_t word)
{
    auto value = static_cast<std::uint32_t>(word);
    if ((value & CMeasureSimplePosChunk::kPlacementBits) == 0)
        value |= CMeasureSimplePosChunk::kOwnStaff;
    return value;
}

}  // namespace

// Walks the list in file order, which the converters depend on. A "vrte" or "grcn" sets the
// current event, a "stem" joins it and becomes the current stem, and a "not~" joins that stem and
// becomes the current note. Beams, ties, tuplets and arpeggios attach to whatever is current when
// they come up. Records that continue a beam, tie, tuplet or pedal find it by link number, so the
// opening record must come earlier.
void CEnfLegacyImporter::ConvertStaffRecords(int staff, const CEnfLegacyRecordList& list, std::int32_t space)
{
    // ConvertRest divides by the space, so it must be at least 1.
    m_space = std::max(space, 1);
    for (const CEnfLegacyRecord& record : list.records) {
        const std::uint32_t tag = record.tag;
        // A "stem" with stem kind 0 is a rest, which is why that test stands before the plain
        // "stem" one. "acct" and "ritt" share the tag "acc-", told apart by the kinds 3, 4 and 9,
        // and pass no voice because their records store none. Tags not named here go to
        // ConvertSymbol, which drops those it does not know.
        if (tag == MakeTag("clef"))
            ConvertClef(staff, record);
        else if (tag == MakeTag("kysg"))
            ConvertKeySignature(staff, record);
        else if (tag == MakeTag("tmsg"))
            ConvertTimeSignature(staff, record);
        else if (tag == MakeTag("vrte") || tag == MakeTag("grcn"))
            ConvertEvent(staff, record);
        else if (tag == MakeTag("stem") && record.stemKind == 0)
            ConvertRest(record);
        else if (tag == MakeTag("stem"))
            ConvertStem(record);
        else if (tag == MakeTag("not~"))
            ConvertNote(record);
        else if (tag == MakeTag("tupl"))
            ConvertTuplet(staff, record);
        else if (tag == MakeTag("tup~"))
            ConvertTupletEnd(record);
        else if (tag == MakeTag("repe"))
            ConvertJump(staff, record);
        else if (tag == MakeTag("dyna"))
            ConvertSpanning(staff, record, MakeTag("dyn-"), record.kind == 1 ? 1 : 2, FineWord((record.y1 + record.y2) / 2),
                        true);
        else if (tag == MakeTag("cres"))
            ConvertSpanning(staff, record, MakeTag("cre-"), record.kind == 1 ? 1 : 2, FineWord(record.y2), true);
        else if (tag == MakeTag("all8"))
            ConvertSpanning(staff, record, MakeTag("al8-"), record.kind == 4096 ? 5 : 6, FineWord(record.y2), true);
        else if (tag == MakeTag("acct"))
            ConvertSpanning(staff, record, MakeTag("acc-"), record.kind == 4 ? 3 : 4, FineWord(record.y2), false);
        else if (tag == MakeTag("ritt"))
            ConvertSpanning(staff, record, MakeTag("acc-"), 9, FineWord(record.y2), false);
        else if (tag == MakeTag("beam") || tag == MakeTag("bea~"))
            ConvertBeam(staff, record);
        else if (tag == MakeTag("tieb") || tag == MakeTag("tie-"))
            ConvertTie(staff, record);
        else if (tag == MakeTag("slur"))
            ConvertSlur(staff, record);
        else if (tag == MakeTag("pedd") || tag == MakeTag("ped^"))
            ConvertPedal(staff, record);
        else if (tag == MakeTag("arpg"))
            ConvertArpeggio(record);
        else if (tag == MakeTag("tril"))
            ConvertSpanning(staff, record, MakeTag("tri-"), 0, FineWord(record.y2), true);
        else
            ConvertSymbol(staff, record);
    }
}

void CEnfLegacyImporter::ConvertClef(int staff, const CEnfLegacyRecord& record)
{
    const std::int32_t x = record.offset + record.x1;
    const Place place = Locate(staff, x);
    if (!place.measure)
        return;
    auto* clef = Make<CClefChunk>(static_cast<std::uint8_t>(record.kind & 0x7F));
    clef->SetHidden(record.IsHidden());
    // The top bit marks a clef inside the measure and the lower seven bits are its kind: 0x83 is
    // clef 3 at its own position, 3 is clef 3 at position 0.
    if (record.kind & 0x80) {
        PlaceChunk(clef, place.measure, place.position);
    } else {
        // A clef at the start of the measure takes room that the other records are placed after.
        PlaceChunk(clef, place.measure, 0);
        // The room runs from the start of the column to the right edge of the clef.
        RaiseIndent(place.measure, record.x2 - place.columnStart);
    }
}

void CEnfLegacyImporter::ConvertKeySignature(int staff, const CEnfLegacyRecord& record)
{
    const Place place = Locate(staff, record.offset + record.x1);
    if (!place.measure)
        return;
    // Done before the duplicate test, so a further signature in the same measure still takes its
    // room.
    RaiseIndent(place.measure, record.x2 - place.columnStart);
    if (!m_keyed.insert(place.measure).second)
        return;  // a measure starts one key signature
    auto* signature = Make<CKeySignatureChunk>();
    signature->PrepareLinks();
    // A byte 16 means flats; everything else sharps, with the accidental kinds of the key signatures.
    const std::uint8_t mode = record.kind == 16 ? CKeySignatureChunk::kFlats : CKeySignatureChunk::kSharps;
    // The count comes from a byte and can reach 255, so it is cut to what a key signature holds.
    signature->SetValues(static_cast<std::uint8_t>(std::min<std::int32_t>(record.number, CKeySignatureChunk::kMaxCount)),
                         mode, 1);
    signature->SetHidden(record.IsHidden());
    // A key signature gets no position; it hangs from its measure by this link.
    place.measure->AddPendingLink(kMeasureRowKey, signature->GetId());
}

// A time signature belongs to the system of its column, not to one staff. The first valid record
// of a column supplies it, and the records of other staves then add only their indent.
void CEnfLegacyImporter::ConvertTimeSignature(int staff, const CEnfLegacyRecord& record)
{
    const Place place = Locate(staff, record.offset + record.x1);
    if (!place.measure)
        return;
    RaiseIndent(place.measure, record.x2 - place.columnStart);
    CSystem* system = m_line.systems[static_cast<std::size_t>(place.column)];
    // A numerator of 0 says that the signature is drawn as a symbol whose code stands in the
    // denominator. The model wants the code in the numerator, so a file pair (0, c) becomes (c,
    // 0).
    const bool symbol = record.numerator == 0;
    const std::int32_t numerator = symbol ? record.denominator : record.numerator;
    const std::int32_t denominator = symbol ? 0 : record.denominator;
    // A signature the model cannot hold (no beats) is dropped rather than saved as a damaged record.
    if (m_timed.count(system) || !CTimeSignatureChunk::AreValid(numerator, denominator))
        return;
    // Marked only after the validity test, so an invalid record does not keep a later valid one of
    // the same column out.
    m_timed.insert(system);
    auto* signature = Make<CTimeSignatureChunk>();
    signature->PrepareLinks();
    signature->SetValues(numerator, denominator, false);
    signature->SetHidden(record.IsHidden());
    system->AddPendingLink(kSystemRowTimeSignature, signature->GetId());
}

// Makes the event that the following rests, stems, tuplets and arpeggios join, and remembers its
// measure and column for those that need a place.
void CEnfLegacyImporter::ConvertEvent(int staff, const CEnfLegacyRecord& record)
{
    const Place place = Locate(staff, record.offset + record.x1);
    if (!place.measure)
        return;
    auto* event = Make<CVerticalEventChunk>();
    PlaceChunk(event, place.measure, place.position);
    event->SetGrace(record.tag == MakeTag("grcn"));
    for (std::size_t i = 0; i < record.lyrics.size(); ++i) {
        const CEnfLegacySyllable& syllable = record.lyrics[i];
        // The index of a syllable in the record serves both as the entry's number and as the slot
        // it is stored in.
        event->SetLyric(CLyricEntry(syllable.text, syllable.connector, static_cast<std::uint8_t>(i)), static_cast<int>(i));
    }
    // Starts with every entry 0, which FreeVoiceSlot and ConvertArpeggio read as free.
    m_eventChildren[event] = {};
    m_event = event;
    m_eventMeasure = place.measure;
    m_eventColumn = place.column;
    // Without this reset, a note, beam or tie ahead of the next stem would attach to the previous
    // event.
    m_stem = nullptr;
    m_stemRecord = nullptr;
    m_note = nullptr;
}

// Picks the slot of the record's own voice if it is free, otherwise the lowest free one. Voice 5
// asks for slot 1 and gets slot 0 if 1 is taken and 0 is not. A voice of -1 goes straight to the
// search. The answer is -1 when there is no event or no slot left, and the callers then drop the
// record.
int CEnfLegacyImporter::FreeVoiceSlot(std::int32_t voice) const
{
    const auto found = m_eventChildren.find(m_event);
    if (found == m_eventChildren.end())
        return -1;
    const auto& children = found->second;
    const int wanted = Voice(voice);
    if (wanted >= 0 && children[static_cast<std::size_t>(wanted)] == 0)
        return wanted;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        if (children[static_cast<std::size_t>(slot)] == 0)
            return slot;
    }
    return -1;
}

// Links the chunk to the current event in row 0. The other direction is only noted in
// m_eventChildren, which also marks the slot as taken. Needs a current event and a slot from
// FreeVoiceSlot.
void CEnfLegacyImporter::JoinEvent(CChunk* chunk, int slot)
{
    chunk->PrepareLinks();
    chunk->AddPendingLink(0, m_event->GetId());
    m_eventChildren[m_event][static_cast<std::size_t>(slot)] = chunk->GetId();
}

void CEnfLegacyImporter::ConvertRest(const CEnfLegacyRecord& record)
{
    // A rest takes neither notes nor beams nor ties, so what follows it must not reach back to an
    // earlier stem.
    m_stem = nullptr;
    m_stemRecord = nullptr;
    m_note = nullptr;
    if (!m_event)
        return;
    // The low seven bits are the number of measures: code 12 gives 12 and code 132 gives 4. No
    // rest is made and no voice slot is used.
    if (record.duration >= kMultiRestCode) {
        // A multi-measure rest: the column stands for that many measures.
        m_line.systems[static_cast<std::size_t>(m_eventColumn)]->SetMeasureCount(record.duration & 0x7F);
        return;
    }
    if (record.duration < kFirstCode)
        return;  // no duration the model knows
    const int slot = FreeVoiceSlot(record.voice);
    if (slot < 0)
        return;
    auto* rest = Make<CRestChunk>(record.duration, std::min(record.dots, 6));
    JoinEvent(rest, slot);
    rest->SetFermata(Fermata(record.flagByte));
    // Codes up to 3 are measured at the bottom edge of the rectangle, shorter durations at its
    // middle.
    const std::int32_t d = record.duration > 3 ? (record.y1 + record.y2) / 2 : record.y2;
    // One staff space is worth 512, or two positions of 256 each, and a larger y gives a lower
    // position. With a space of 100 and d = 200 the sum is 8390775 - 1024 = 8389751, and shifted
    // by 8 that is 32772.
    std::int32_t e = static_cast<std::int32_t>((8390775 - std::int64_t(d) * 512 / m_space) >> 8);
    // A rest one position away from 32772 is pulled onto it, which absorbs small rounding
    // differences.
    if (e >= 32771 && e <= 32773)
        e = 32772;
    rest->SetVerticalPosition(e | kPositionWordBit);
    rest->SetHidden(record.IsHidden());
}

void CEnfLegacyImporter::ConvertStem(const CEnfLegacyRecord& record)
{
    if (!m_event)
        return;
    // Cleared before the tests below, so the notes of a refused stem are dropped by ConvertNote
    // instead of joining the stem before it.
    m_stem = nullptr;
    m_stemRecord = nullptr;
    m_note = nullptr;
    if (record.duration < kFirstCode || record.duration > kLastCode)
        return;  // no duration the model knows
    const int slot = FreeVoiceSlot(record.voice);
    if (slot < 0)
        return;
    auto* stem = Make<CStemChunk>(record.duration, std::min(record.dots, 6));
    JoinEvent(stem, slot);
    // Makes rows 0 to 2 exist even if no note follows.
    stem->EnsurePendingRows(kStemRowNotes + 1);

    // Starts from the stem's own values and overwrites the nine bytes set below. The four bit
    // pairs of articulationA go to bytes 0, 4, 1 and 2, taken from the highest pair down.
    CStemArticulations marks = stem->GetArticulations();
    marks.bytes[0] = BitPair(record.articulationA, 7, 6);
    marks.bytes[1] = BitPair(record.articulationA, 3, 2);
    marks.bytes[2] = BitPair(record.articulationA, 1, 0);
    marks.bytes[3] = BitPair(record.articulationC, 7, 6);
    marks.bytes[4] = BitPair(record.articulationA, 5, 4);
    marks.bytes[5] = BitPair(record.articulationB, 7, 6);
    marks.bytes[6] = BitPair(record.articulationB2, 7, 6);
    marks.bytes[7] = static_cast<std::int8_t>(record.countByte & 7);
    // Bit 6 wins over bit 7, so 0xC0 gives -2. Bits 0 and 1 of the same byte hold the fermata.
    marks.bytes[8] = static_cast<std::int8_t>((record.flagByte & 0x40) ? -2 : (record.flagByte & 0x80) ? -1 : 0);
    stem->SetArticulations(marks);

    // The new stem's own length is the base. A grace stem takes three quarters of it, so 28 would
    // become 21. The sign is applied after that.
    std::int32_t length = stem->GetStoredLength();
    if (m_event->IsGrace())
        length = length * 3 / 4;
    stem->SetFermata(Fermata(record.flagByte));
    // With bit 3 clear the stem points down and its length is negative, except that codes 1 and 2
    // get a length of 0.
    if ((record.stemKind & 8) == 0)
        length = record.duration <= 2 ? 0 : -length;
    stem->SetStoredLength(length);
    stem->SetHidden(record.IsHidden());
    m_stem = stem;
    // Points into the list being converted, so it must not be used once that list is gone.
    // ConvertBeam needs the record for its rectangle.
    m_stemRecord = &record;
    m_stemSlot = slot;
}

// Adds a note to the current stem, linked in both directions, and makes it the note that a
// following tie record starts or ends on. Without a stem the note is dropped.
void CEnfLegacyImporter::ConvertNote(const CEnfLegacyRecord& record)
{
    if (!m_stem)
        return;
    // The step is one byte, so positions run from 32640 to 32895; step 132 gives 32772, the
    // position that rests are pulled onto.
    auto* note =
        Make<CNoteChunk>((32640 + record.step) | kPositionWordBit, static_cast<std::uint8_t>(record.accidental));
    note->PrepareLinks();
    note->AddPendingLink(0, m_stem->GetId());
    m_stem->AddPendingLink(kStemRowNotes, note->GetId());
    m_note = note;
}

void CEnfLegacyImporter::ConvertJump(int staff, const CEnfLegacyRecord& record)
{
    // The middle of the rectangle decides the measure, so a symbol that reaches across a barline
    // goes to the side holding its centre.
    const Place place = Locate(staff, (record.x1 + record.x2) / 2);
    if (!place.measure)
        return;
    // Kind 10 is no jump but a property of the measure.
    if (record.kind == 10) {
        place.measure->SetRepeatLast(true);
        return;
    }
    const auto column = static_cast<std::size_t>(place.column);
    // A symbol below position 0x4000 belongs to the barline that begins the column, one from
    // 0x4000 on to the barline that ends it.
    CBarlineChunk* barline = place.position < 0x4000 ? m_line.begins[column] : m_line.ends[column];
    auto* jump = Make<CJumpChunk>(record.kind);
    jump->PrepareLinks();
    jump->SetPendingBarlineId(barline->GetId());
    barline->AddPendingJumpId(jump->GetId());
    jump->SetHidden(record.IsHidden());
}

// Hands the object to m_created and returns a plain pointer, which stays good while m_created
// holds the object. The staff and the object are linked both ways here; what goes into row 1 is
// left to the caller.
CLongChunkData* CEnfLegacyImporter::RegisterSpanning(int staff, std::unique_ptr<CLongChunkData> owned)
{
    CLongChunkData* data = owned.get();
    m_created.push_back(std::move(owned));
    CStaff* owner = m_staves[static_cast<std::size_t>(staff)];
    // The reset has to come before the first link is added.
    data->ResetReferences();
    data->AddPendingLink(0, owner->GetId());
    owner->AddLoadedSpanningId(data->GetId());
    return data;
}

// Makes a spanning object with its begin and end markers. It answers null, with nothing created,
// when the tag has no maker or either place has no measure. A caller that passes endMarker gets
// the end marker back unplaced, so that it can still be moved.
CLongChunkData* CEnfLegacyImporter::MakeSpanning(int staff, std::uint32_t tag, std::int32_t kind, const Place& begin,
                                                 const Place& end, CLongChunkEnd** endMarker)
{
    const LongChunkDataMaker maker = FindLongChunkDataMaker(tag);
    if (!maker || !begin.measure || !end.measure)
        return nullptr;
    CLongChunkData* data = RegisterSpanning(staff, maker(tag, NewId(), kind));
    CLongChunkEnd* markers[2] = {};
    for (int i = 0; i < 2; ++i) {
        auto marker = std::make_unique<CLongChunkEnd>(i == 0 ? data->GetBeginTag() : data->GetEndTag(), NewId());
        markers[i] = marker.get();
        m_created.push_back(std::move(marker));
        markers[i]->PrepareLinks();
        markers[i]->AddPendingLink(1, data->GetId());
        // The loop order matters: the begin marker is the first entry of row 1 and the end marker
        // the second.
        data->AddPendingLink(1, markers[i]->GetId());
    }
    PlaceChunk(markers[0], begin.measure, begin.position);
    if (endMarker) {
        // Its place may still change: it is listed when the part is done.
        m_markerPlaces[markers[1]] = {end.measure, end.position};
        *endMarker = markers[1];
    } else {
        PlaceChunk(markers[1], end.measure, end.position);
    }
    return data;
}

// A "beam" record opens a beam and then runs on into the code for "bea~", so the current stem
// becomes its first member. Each "bea~" with the same link number adds the stem current at that
// time.
void CEnfLegacyImporter::ConvertBeam(int staff, const CEnfLegacyRecord& record)
{
    if (record.tag == MakeTag("beam")) {
        auto* beam = static_cast<CBeamChunkData*>(RegisterSpanning(staff, std::make_unique<CBeamChunkData>(NewId())));
        // A beam has no markers, so two zero ids fill the entries that MakeSpanning would use for
        // them.
        beam->AddPendingLink(1, 0);
        beam->AddPendingLink(1, 0);
        m_beams[record.link] = {beam, {}};
    }
    const auto found = m_beams.find(record.link);
    if (found == m_beams.end() || !m_stem || !m_stemRecord)
        return;
    auto& [beam, stems] = found->second;
    // A stem is entered once, even if several records name it.
    if (std::find(stems.begin(), stems.end(), m_stem->GetId()) != stems.end())
        return;
    // The beam meets the stem at its tip: the top of a stem up, the bottom of a stem down.
    const std::int32_t word = FineWord((m_stemRecord->stemKind & 8) ? m_stemRecord->y1 : m_stemRecord->y2);
    // The first stem fixes the start. Every later one overwrites the end, so the last stem of the
    // beam decides it.
    if (stems.empty())
        beam->SetStartPosition(word);
    else
        beam->SetEndPosition(word);
    stems.push_back(m_stem->GetId());
}

// A "tieb" starts a tie at the current note, and the first "tie-" with its link number supplies
// the note it ends on. The ids are kept in m_ties as a pair whose second entry is 0 while the tie
// is open.
void CEnfLegacyImporter::ConvertTie(int staff, const CEnfLegacyRecord& record)
{
    if (!m_note)
        return;
    if (record.tag == MakeTag("tieb")) {
        auto* tie = static_cast<CTieChunkData*>(RegisterSpanning(staff, std::make_unique<CTieChunkData>(NewId())));
        tie->AddPendingLink(1, 0);
        tie->AddPendingLink(1, 0);
        // Its curve bends down when its first control point lies below its start.
        tie->SetProperty(CTieChunkData::kDirectionProperty, record.points[0].y < record.points[1].y ? 1 : 0);
        tie->SetHidden(record.IsHidden());
        m_ties[record.link] = {tie, {m_note->GetId(), 0}};
        return;
    }
    const auto found = m_ties.find(record.link);
    // Later records of the same link number find the entry filled and change nothing.
    if (found != m_ties.end() && found->second.second[1] == 0)
        found->second.second[1] = m_note->GetId();
}

void CEnfLegacyImporter::ConvertSlur(int staff, const CEnfLegacyRecord& record)
{
    // The begin place is looked up one staff space left of the rectangle, the end place at its
    // right edge as it stands.
    const Place begin = Locate(staff, record.x1 - m_space);
    const Place end = Locate(staff, record.x2);
    CLongChunkData* data = MakeSpanning(staff, MakeTag("slu-"), 0, begin, end);
    // The cast also gives null when MakeSpanning made nothing.
    auto* slur = dynamic_cast<CSlurChunkData*>(data);
    if (!slur)
        return;
    const auto& p = record.points;
    slur->SetVoice(Voice(record.voice));
    slur->SetPoint(0, 0, FineWord(p[0].y));
    // The outer points hold a full position word, the inner ones a distance from their own end.
    // Both x distances count inward: for x values 0, 58, 941 and 1000 they are 58 and 59.
    slur->SetPoint(1, p[1].x - p[0].x, FineWord(p[1].y) - FineWord(p[0].y));
    slur->SetPoint(2, p[3].x - p[2].x, FineWord(p[2].y) - FineWord(p[3].y));
    slur->SetPoint(3, 0, FineWord(p[3].y));
    slur->SetHidden(record.IsHidden());
}

void CEnfLegacyImporter::ConvertSpanning(int staff, const CEnfLegacyRecord& record, std::uint32_t tag, std::int32_t kind,
                                     std::int32_t word, bool withVoice)
{
    // Both markers are placed at once, since no later record moves the end.
    CLongChunkData* data =
        MakeSpanning(staff, tag, kind, Locate(staff, record.x1), Locate(staff, record.x2), nullptr);
    if (!data)
        return;
    if (withVoice)
        data->SetVoice(Voice(record.voice));
    data->SetBasePitch(word);
    if (auto* trill = dynamic_cast<CTrillChunkData*>(data)) {
        static constexpr std::uint8_t kAccidentals[] = {0, 0, 128, 0, 32, 0, 8};
        // Only kinds 0 to 6 may index the table; any other kind gives 0.
        trill->SetAccidental(record.kind >= 0 && record.kind <= 6 ? kAccidentals[record.kind] : 0);
    }
    data->SetHidden(record.IsHidden());
}

// Puts the two markers one position before and one after the current event. That end is
// provisional: if no "tup~" follows, the tuplet covers just this event.
void CEnfLegacyImporter::ConvertTuplet(int staff, const CEnfLegacyRecord& record)
{
    if (!m_event)
        return;
    Place begin;
    begin.measure = m_eventMeasure;
    begin.position = m_event->GetPosition() - 1;
    Place end = begin;
    end.position = m_event->GetPosition() + 1;
    CLongChunkEnd* endMarker = nullptr;
    auto* tuplet = static_cast<CTupletChunkData*>(MakeSpanning(staff, MakeTag("tup-"), 0, begin, end, &endMarker));
    if (!tuplet)
        return;
    const std::int32_t word = FineWord((record.y1 + record.y2) / 2);
    tuplet->SetEndpoint(0, word);
    tuplet->SetEndpoint(1, word);
    // A count of 0 would divide the members' durations by zero: such numbers count as 1.
    const std::int32_t count = std::max(record.number, 1);
    const std::int32_t inTimeOf = std::max(record.inTimeOf, 1);
    tuplet->SetRatio(count, inTimeOf, TupletText(count, inTimeOf));
    // The slot is used rather than the record's voice, because FreeVoiceSlot may have moved the
    // stem to another one.
    if (m_stem)
        tuplet->SetVoice(m_stemSlot);
    tuplet->SetHidden(record.IsHidden());
    // Kept by link number so that ConvertTupletEnd can move the marker.
    m_tupletEnds[record.link] = endMarker;
}

void CEnfLegacyImporter::ConvertTupletEnd(const CEnfLegacyRecord& record)
{
    const auto found = m_tupletEnds.find(record.link);
    if (!m_event || found == m_tupletEnds.end())
        return;
    // Moves the end to just behind the current event, which may lie in another measure: an event
    // at position 500 gives 501. With several such records the last one counts.
    m_markerPlaces[found->second] = {m_eventMeasure, m_event->GetPosition() + 1};
}

void CEnfLegacyImporter::ConvertPedal(int staff, const CEnfLegacyRecord& record)
{
    // A step whose x falls in no measure is left out, and the pedal keeps its other steps.
    auto addStep = [this, staff](CLongPedalChunkData* pedal, std::int32_t x) {
        const Place place = Locate(staff, x);
        if (!place.measure)
            return;
        auto* step = Make<CLongPedalStepChunk>();
        PlaceChunk(step, place.measure, place.position);
        step->AddPendingLink(1, pedal->GetId());
        pedal->AddPendingLink(kPedalRowSteps, step->GetId());
    };
    if (record.tag == MakeTag("pedd")) {
        // Tested before anything is made, so that no pedal is registered without a place for its
        // start.
        if (!Locate(staff, record.x1).measure)
            return;
        auto owned = std::make_unique<CLongPedalChunkData>(
            NewId(), record.kind == 16 ? CLongPedalChunkData::kNotched : CLongPedalChunkData::kPlain);
        auto* pedal = static_cast<CLongPedalChunkData*>(RegisterSpanning(staff, std::move(owned)));
        // The pedal is held by its steps, not by markers, so both marker entries are filled with
        // 0.
        pedal->AddPendingLink(1, 0);
        pedal->AddPendingLink(1, 0);
        pedal->SetBasePitch(FineWord(record.y2));
        // The main value is the distance between the words of the top and bottom edges.
        pedal->SetMainValue(PlainWord(record.y1) - PlainWord(record.y2));
        pedal->SetHidden(record.IsHidden());
        // The step count and the start x are kept for the "ped^" records, which refer to both.
        m_pedals[record.link] = {pedal, record.value, record.x1};
        addStep(pedal, record.x1);
        addStep(pedal, record.x2);
        return;
    }
    // A change of a notched pedal; the pedal's value counts its steps.
    const auto found = m_pedals.find(record.link);
    // The start and end steps were added with the pedal. With a value of 4, numbers 0 to 2 pass
    // and 3 is refused, as 3 >= 4 - 1.
    if (found == m_pedals.end() || record.kind != 16 || record.number >= found->second.value - 1)
        return;
    // The record's x counts from the start of the pedal: 500 on a pedal that starts at 2000 gives
    // 2500.
    addStep(found->second.pedal, record.x + found->second.x1);
}

void CEnfLegacyImporter::ConvertArpeggio(const CEnfLegacyRecord& record)
{
    if (!m_event)
        return;
    auto& children = m_eventChildren[m_event];
    if (children[kArpeggioEntry] != 0)
        return;  // an event holds one arpeggio
    auto* arpeggio = Make<CArpeggioChunk>(static_cast<std::uint8_t>(record.direction));
    arpeggio->PrepareLinks();
    arpeggio->AddPendingLink(0, m_event->GetId());
    // The range comes from the top and bottom edges of the rectangle, turned into step words.
    arpeggio->SetRange(StepWord(record.y1), StepWord(record.y2));
    arpeggio->SetHidden(record.IsHidden());
    children[kArpeggioEntry] = arpeggio->GetId();
    // Entry 0 is the id of the arpeggio before, entry 1 that of the one after; 0 means there is
    // none.
    m_arpeggioNeighbours[arpeggio] = {};
    // The arpeggio of the same link number on the staff above runs on into this one.
    const auto previous = m_arpeggios.find(record.link);
    if (previous != m_arpeggios.end()) {
        m_arpeggioNeighbours[previous->second][1] = arpeggio->GetId();
        m_arpeggioNeighbours[arpeggio][0] = previous->second->GetId();
    }
    // The newest arpeggio takes over the link number, so three in a row are chained first to
    // second and second to third.
    m_arpeggios[record.link] = arpeggio;
}

void CEnfLegacyImporter::ConvertGuitarChord(int staff, const CEnfLegacyRecord& record)
{
    // A chord is placed by the centre of its rectangle, unlike the symbols that ConvertSymbol
    // places by their left edge.
    const Place place = Locate(staff, (record.x1 + record.x2) / 2);
    if (!place.measure)
        return;
    CGuitarChordInfo info;
    info.Clear();
    info.root = record.chord.root;
    info.bass = record.chord.bass;
    info.kind = record.chord.kind;
    info.extension = record.chord.extension;
    info.added = record.chord.added;
    info.diagram.stringsAndFrets = record.chord.stringsAndFrets;
    info.diagram.firstFret = record.chord.firstFret;
    // The number of values copied is the size of the target array, so that must not exceed the 16
    // the record holds.
    std::copy_n(record.chord.strings.begin(), info.diagram.strings.size(), info.diagram.strings.begin());
    auto* chord = Make<CGuitarChordChunk>();
    chord->SetChord(info, 0);
    PlaceChunk(chord, place.measure, place.position);
    chord->SetWord(SymbolWord(PlainWord(record.y2)));
    chord->SetHidden(record.IsHidden());
}

// Handles the symbols that stand alone in a measure. Each branch only makes the object; place,
// word and hidden state are set in common at the end.
void CEnfLegacyImporter::ConvertSymbol(int staff, const CEnfLegacyRecord& record)
{
    const std::uint32_t tag = record.tag;
    if (tag == MakeTag("guch")) {
        ConvertGuitarChord(staff, record);
        return;
    }
    CMeasureSimplePosChunk* symbol = nullptr;
    std::int32_t word = PlainWord(record.y2);
    // Tempo marks and texts are placed by x1 alone, the others by x1 plus the record's offset.
    const bool atX1 = tag == MakeTag("temk") || tag == MakeTag("text");
    const Place place = Locate(staff, atX1 ? record.x1 : record.offset + record.x1);
    if (!place.measure)
        return;
    if (tag == MakeTag("dyns")) {
        symbol = Make<CDynaSymbolChunk>(record.kind);
    } else if (tag == MakeTag("temp")) {
        symbol = Make<CTempoSymbolChunk>(record.kind);
    } else if (tag == MakeTag("brth")) {
        symbol = Make<CBreathChunk>(record.kind);
    } else if (tag == MakeTag("fing")) {
        // The file's number is one higher than the one the object takes.
        symbol = Make<CRehearsalChunk>(record.kind - 1);
    } else if (tag == MakeTag("pedl")) {
        symbol = Make<CPedalChunk>(record.kind);
    } else if (tag == MakeTag("temk")) {
        auto* mark = Make<CTempoMarkChunk>();
        mark->SetTempo(record.beatUnit, record.beatDots, record.beatsPerMinute, true);
        symbol = mark;
    } else if (tag == MakeTag("text")) {
        auto* text = Make<CTextChunk>();
        text->SetLines(CTextLines(record.text, record.textStyle));
        // A text is positioned by its top edge, the others by the bottom edge.
        word = PlainWord(record.y1);
        symbol = text;
    } else {
        // Nothing has been created yet at this point, so a dropped record leaves no object behind.
        return;  // kinds the conversion does not take over
    }
    PlaceChunk(symbol, place.measure, place.position);
    symbol->SetWord(SymbolWord(word));
    symbol->SetHidden(record.IsHidden());
}
