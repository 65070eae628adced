// The chunks of spanning objects (hairpins, octave signs, ties, slurs, trills, glissandos, arpeggios), of
// dynamics, tempo marks and texts, text blocks, rehearsal fingerings, piano pedals and lyrics.

#include <cstdlib>

#include "exchange/EMF_FIN.h"
#include "notation/AccelerandoChunk.h"
#include "notation/All8ChunkData.h"
#include "notation/ArpeggioChunk.h"
#include "notation/CrescendoChunk.h"
#include "notation/GlissChunkData.h"
#include "notation/HairpinChunk.h"
#include "notation/LongChunkEnd.h"
#include "notation/LyricEntry.h"
#include "notation/NoteChunk.h"
#include "notation/SimpleMeasureChunk.h"
#include "notation/SlurChunkData.h"
#include "notation/StemChunk.h"
#include "notation/TempoMarkChunk.h"
#include "notation/TextChunk.h"
#include "notation/TieChunkData.h"
#include "notation/TrillChunkData.h"
#include "notation/VerticalEventChunk.h"
#include "render/PageStaff.h"
#include "score/Measure.h"
#include "core/TypeTags.h"

namespace {

// Codes of "dynm" for the dynamics kinds 0 to 15.
constexpr std::uint8_t kDynamicCodes[] = { 0, 17, 19, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 1, 10, 20 };

// Null comes back both for an item whose object is no long chunk end and for an item without an
// object, so the builders below need a single null test before they use the data.
const CLongChunkData* DataOf(const CFinItem& item)
{
    const auto* marker = dynamic_cast<const CLongChunkEnd*>(item.object);
    return marker ? marker->GetData() : nullptr;
}

} // namespace

// ---- multi-node objects ----

bool CEMF_FIN::BuildHairpin(const CFinItem& item, bool start)
{
    // True also means that there was nothing to write. False is kept for a chunk or tag that could
    // not be written, so an item without data does not stop the caller.
    const CLongChunkData* data = DataOf(item);
    if (!data)
        return true;
    chk_Hairpin* chunk = Chunk<chk_Hairpin>();
    if (!chunk)
        return false;
    if (start) {
        chunk->SetByte(0, data->GetKind() == 1 ? 2 : 1);
        // The id is filed under the data's own id, which both ends of the hairpin share. That is
        // how the end chunk, built from a different item, finds the number given here.
        return Id(chunk, NewObjectId(m_hairpins, data->GetId())) && Width(chunk, item.right - item.left)
            && Height(chunk, item.bottom - item.top)
            && Place(chunk, item.left - m_eventRef.x, item.top - m_eventRef.y) && NumNodes(chunk, 2)
            && Hidden(chunk, data->IsHidden());
    }
    // The end carries neither size nor place, just a zero in byte 0 and the id of its start. If no
    // start was recorded, the chunk stays without an id and the call still succeeds.
    chunk->SetByte(0, 0);
    bool found = false;
    const std::int16_t id = FindObjectId(m_hairpins, data->GetId(), found);
    if (found && !Id(chunk, id))
        return false;
    // The entry goes once the end is written, so the map holds just the hairpins that are still
    // open.
    m_hairpins.erase(data->GetId());
    return true;
}

// Writes one end of an octave sign. Both chunk forms keep their text as the last field, at offset
// 3, so the byte offsets 0 to 2 hold for the short and the long form alike.
bool CEMF_FIN::BuildOctave(const CFinItem& item, bool start)
{
    const CLongChunkData* data = DataOf(item);
    if (!data)
        return true;
    fixedchunk* chunk = m_options.longForms ? static_cast<fixedchunk*>(Chunk<chk_lOctaveSign>())
                                            : static_cast<fixedchunk*>(Chunk<chk_OctaveSign>());
    if (!chunk)
        return false;
    if (start) {
        // Kind 5 gives 1 and the text "8va"; any other kind gives 2 and "8vb".
        const std::uint8_t v = data->GetKind() == 5 ? 1 : 2;
        chunk->SetByte(0, 1);
        chunk->SetByte(1, v);
        chunk->SetByte(2, 1);
        SetTextField(*chunk, 3, Text(v == 1 ? "8va" : "8vb"));
        return Id(chunk, NewObjectId(m_octaves, data->GetId()))
            && Place(chunk, item.left - m_eventRef.x, item.bottom - m_eventRef.y)
            && Width(chunk, item.right - item.left) && NumNodes(chunk, 2) && Hidden(chunk, data->IsHidden());
    }
    // The text stands at the start node, so the end node has to say explicitly that it has none.
    SetTextField(*chunk, 3, niff::kNoText);
    bool found = false;
    const std::int16_t id = FindObjectId(m_octaves, data->GetId(), found);
    m_octaves.erase(data->GetId());
    return Id(chunk, id);
}

// Writes the nodes of the tie that ends at this note, then those of the tie that begins here. A
// tie within one line has two nodes. A tie across a line break has four: 0 and 60 from its first
// note, then -60 and 0 from its second, all under one id.
bool CEMF_FIN::BuildTies(const CNoteChunk& note, std::uint32_t anchor)
{
    (void)anchor;
    // Placements relative to the note; 60 units (a fifth of an inch) mark the ends of a line.
    auto node = [this](std::int32_t x, std::int16_t id) {
        chk_Tie* tie = Chunk<chk_Tie>();
        return tie && Place(tie, x, 0) && Id(tie, id) ? tie : nullptr;
    };
    // Counts how often the measures of the two notes occur on the current staff. Two notes in one
    // measure count twice at that measure and give 2. Across a line break just one of the measures
    // is found, which gives 1, whether the walker stands on the staff of the first note or of the
    // second, so both ends come to the same answer.
    auto sameLine = [this](const CTieChunkData& tie) {
        const CNoteChunk* first = tie.GetBeginNote();
        const CNoteChunk* second = tie.GetEndNote();
        const CPageStaff* staff = m_walker.GetStaff();
        // With a note or the staff unknown, the tie counts as lying on one line and gets the plain
        // two nodes.
        if (!first || !second || !staff)
            return true;
        int found = 0;
        for (const CMeasure* measure : staff->GetMeasures())
            found += (measure == first->GetStem()->GetMeasure()) + (measure == second->GetStem()->GetMeasure());
        return found == 2;
    };
    if (const CTieChunkData* tie = note.GetTieIn(); tie && tie->GetBeginNote()) {
        bool found = false;
        const std::int16_t id = FindObjectId(m_ties, tie->GetId(), found);
        const bool four = !sameLine(*tie);
        if (four) {
            // The node at the start of the line has to come before the node at the note, so that
            // the nodes follow each other in the order in which the tie is drawn.
            chk_Tie* first = node(-60, id);
            if (!first || !Flag<tag_MStartSys>(first))
                return false;
        }
        if (!node(0, id))
            return false;
        m_ties.erase(tie->GetId());
    }
    if (const CTieChunkData* tie = note.GetTieOut(); tie && tie->GetEndNote()) {
        const bool four = !sameLine(*tie);
        const std::int16_t id = NewObjectId(m_ties, tie->GetId());
        chk_Tie* first = node(0, id);
        // The node count is announced at the first node, before the others exist. It must match
        // what is written later: this branch adds one more node if it is 4, and the incoming
        // branch at the second note adds the remaining two.
        if (!first || !NumNodes(first, four ? 4 : 2))
            return false;
        tag_TieDir* direction = m_root->NewTag<tag_TieDir>(first);
        if (!direction)
            return false;
        direction->SetByte(0, tie->IsBelow() ? 2 : 1);
        if (!Hidden(first, tie->IsHidden()))
            return false;
        if (four) {
            chk_Tie* end = node(60, id);
            if (!end || !Flag<tag_MEndSys>(end))
                return false;
        }
    }
    return true;
}

// Writes the end of an incoming glissando before the start of an outgoing one. The anchor is
// passed by reference because a note that wrote something changes it for whatever the caller
// attaches next.
bool CEMF_FIN::BuildGlissandos(const CNoteChunk& note, std::uint32_t& anchor)
{
    auto write = [this, &anchor](std::int16_t id) {
        chk_Glissando* chunk = Chunk<chk_Glissando>();
        // An anchor of 0 means that no anchor tag is needed.
        return chunk && Id(chunk, id) && (anchor == 0 || Anchor(chunk, anchor));
    };
    bool wrote = false;
    if (const CGlissChunkData* in = note.GetGlissIn()) {
        bool found = false;
        const std::int16_t id = FindObjectId(m_glissandos, in->GetId(), found);
        if (!write(id))
            return false;
        m_glissandos.erase(in->GetId());
        wrote = true;
    }
    if (const CGlissChunkData* out = note.GetGlissOut()) {
        if (!write(NewObjectId(m_glissandos, out->GetId())))
            return false;
        wrote = true;
    }
    // Set after both chunks are done, so an incoming and an outgoing glissando on the same note
    // both use the anchor that was passed in.
    if (wrote)
        anchor = niff::FourCC("glis");
    return true;
}

// Called for a note of a chord; notes between the first and the last write nothing. In a chord of
// one note, first and last are the same, so a single chunk results.
bool CEMF_FIN::BuildArpeggio(const CNoteChunk& note, std::uint32_t anchor)
{
    const CStemChunk* stem = note.GetStem();
    const CVerticalEventChunk* event = stem ? stem->GetOwnerEvent() : nullptr;
    const CArpeggioChunk* arpeggio = event ? event->GetArpeggio() : nullptr;
    if (!arpeggio || stem->GetNoteCount() == 0)
        return true;
    // The first and the last note of the chord carry its two nodes.
    if (&note != stem->GetNote(0) && &note != stem->GetNote(stem->GetNoteCount() - 1))
        return true;
    chk_Arpeggio* chunk = Chunk<chk_Arpeggio>();
    if (!chunk)
        return false;
    chunk->SetByte(0, 0);
    bool found = false;
    // Whichever of the two outer notes comes first creates the id and the other one finds it, so
    // the result does not depend on the order in which the notes are visited.
    std::int16_t id = FindObjectId(m_arpeggios, arpeggio->GetId(), found);
    if (!found)
        id = NewObjectId(m_arpeggios, arpeggio->GetId());
    return Id(chunk, id) && (anchor == 0 || Anchor(chunk, anchor));
}

// Writes the start nodes of the slurs that were put off. Their places are relative to m_pointX and
// m_pointY, so these must already hold the reference point of the start when this runs.
bool CEMF_FIN::BuildPendingSlurs()
{
    std::vector<TPendingSlur> waiting;
    // Swapping empties the member at once, so no slur is written twice, even if the loop returns
    // early.
    waiting.swap(m_pendingSlurs);
    for (const TPendingSlur& pending : waiting) {
        const CLongChunkData* data = DataOf(*pending.item);
        if (!data)
            continue;
        // The four points form a Bezier curve: 0 is the start, 1 and 2 are the control points and
        // 3 is the end. The start node uses 0 and 1; BuildSlurEnd uses 2 and 3.
        const CFinItem::TPoint* p = pending.item->points;
        chk_Slur* slur = Chunk<chk_Slur>();
        if (!slur || !Id(slur, NewObjectId(m_slurs, data->GetId()))
            || !Place(slur, p[0].x - m_pointX, p[0].y - m_pointY) || !NumNodes(slur, 2))
            return false;
        tag_TieDir* direction = m_root->NewTag<tag_TieDir>(slur);
        tag_BezierOut* out = m_root->NewTag<tag_BezierOut>(slur);
        if (!direction || !out)
            return false;
        // Y grows downwards, so a first control point with a larger y means a curve that bends
        // below, coded 2 as for ties. With p[0] at (100, 50) and p[1] at (130, 30), the direction
        // is 1 and the control offset is (30, -20).
        direction->SetByte(0, p[1].y > p[0].y ? 2 : 1);
        out->SetShort(0, static_cast<std::int16_t>(p[1].x - p[0].x));
        out->SetShort(2, static_cast<std::int16_t>(p[1].y - p[0].y));
        if (!Hidden(slur, data->IsHidden()))
            return false;
    }
    return true;
}

bool CEMF_FIN::BuildSlurEnd(const CFinItem& item)
{
    const CLongChunkData* data = DataOf(item);
    if (!data || !m_currentStem)
        return true;
    bool found = false;
    const std::int16_t id = FindObjectId(m_slurs, data->GetId(), found);
    // Without a recorded start there is nothing to close, so the end is dropped rather than left
    // as a lone node. BuildPendingSlurs must therefore have run for this slur first.
    if (!found)
        return true;
    const CFinItem::TPoint* p = item.points;
    chk_Slur* slur = Chunk<chk_Slur>();
    if (!slur || !Place(slur, p[3].x - m_pointX, p[3].y - m_pointY) || !Id(slur, id))
        return false;
    tag_BezierIn* in = m_root->NewTag<tag_BezierIn>(slur);
    if (!in)
        return false;
    // The control point is measured from the end of the slur, not from its start: p[3] at (300,
    // 50) and p[2] at (270, 30) give (-30, -20).
    in->SetShort(0, static_cast<std::int16_t>(p[2].x - p[3].x));
    in->SetShort(2, static_cast<std::int16_t>(p[2].y - p[3].y));
    m_slurs.erase(data->GetId());
    return true;
}

// Decides which stem an end of the trill belongs to. It is written now if the current stem is at
// least as near as the next one, and otherwise put in m_pendingTrills for BuildPendingTrills.
bool CEMF_FIN::BuildTrill(const CFinItem& item, bool start)
{
    const CLongChunkData* data = DataOf(item);
    if (!data)
        return true;
    if (!start && m_trills.find(data->GetId()) == m_trills.end()) {
        // An end whose start waits for a stem goes after it.
        for (const TPendingTrill& pending : m_pendingTrills)
            if (DataOf(*pending.item) == data) {
                // The push may move the elements of the vector that is being looped over, so the
                // return has to follow it directly.
                m_pendingTrills.push_back({ &item, false });
                return true;
            }
        return true;
    }
    const std::int32_t edge = start ? item.left : item.right;
    const int next = m_walker.FindNext(MakeTag("stem"), m_currentIndex);
    // Compares distances from the edge. With the edge at 200, the current stem at 150 and the next
    // at 220, 20 is less than 50 and the trill waits. Equal distances stay with the current stem.
    const bool nextNearer = next >= 0
        && (!m_currentStem
            || std::abs(m_walker.GetItems()[static_cast<std::size_t>(next)].left - edge)
                < std::abs(m_currentStemLeft - edge));
    if (!m_currentStem || nextNearer) {
        // With neither a current nor a following stem, the end is left out, as nothing could carry
        // it.
        if (next >= 0)
            m_pendingTrills.push_back({ &item, start });
        return true;
    }
    return WriteTrill(item, start);
}

// Writes the waiting ends in the order in which they were queued. A start thus records its id
// before its own end, queued behind it, looks for it.
bool CEMF_FIN::BuildPendingTrills()
{
    std::vector<TPendingTrill> waiting;
    waiting.swap(m_pendingTrills);
    for (const TPendingTrill& pending : waiting)
        if (!WriteTrill(*pending.item, pending.start))
            return false;
    return true;
}

bool CEMF_FIN::WriteTrill(const CFinItem& item, bool start)
{
    const auto* trill = dynamic_cast<const CTrillChunkData*>(DataOf(item));
    if (!trill)
        return true;
    chk_Ornament* chunk = nullptr;
    if (!start) {
        bool found = false;
        const std::int16_t id = FindObjectId(m_trills, trill->GetId(), found);
        // A short trill records no id, so its end finds none here and writes nothing.
        if (!found)
            return true;
        chunk = Chunk<chk_Ornament>();
        if (!chunk)
            return false;
        chunk->SetShort(0, 10);
        m_trills.erase(trill->GetId());
        return Id(chunk, id);
    }
    // A trill that reaches past a stem of the next event is a long trill with a wavy line.
    bool reaches = false;
    const std::vector<CFinItem>& items = m_walker.GetItems();
    // The search begins behind the next event and stops at the event after that or at a bar line,
    // so just the stems of that one event are tested. Without a next event the loop does not run
    // and the trill stays short.
    const int event = m_walker.FindNext(MakeTag("vert"), m_currentIndex);
    for (std::size_t i = event < 0 ? items.size() : static_cast<std::size_t>(event) + 1; i < items.size(); ++i) {
        if (items[i].type == MakeTag("vert") || items[i].type == MakeTag("brln"))
            break;
        if (items[i].type == MakeTag("stem") && items[i].left < item.right)
            reaches = true;
    }
    chunk = Chunk<chk_Ornament>();
    if (!chunk)
        return false;
    chunk->SetShort(0, reaches ? 10 : 7);
    // Width, node count and id belong to the long form alone. The recorded id is also what later
    // allows an end node to be written.
    if (reaches
        && (!Width(chunk, item.right - item.left) || !NumNodes(chunk, 2)
            || !Id(chunk, NewObjectId(m_trills, trill->GetId()))))
        return false;
    if (!Hidden(chunk, trill->IsHidden()) || !LogPlace(chunk, 0, trill->GetBasePitch() < 0x8800600 ? 2 : 1))
        return false;
    if (const std::uint8_t accidental = trill->GetAccidental(); accidental != 0) {
        // The accidental is a chunk of its own, written right after the ornament and anchored to
        // it, so that it is not taken for the accidental of a note.
        chk_Accidental* sign = Chunk<chk_Accidental>();
        if (!sign)
            return false;
        sign->SetByte(0, accidental == 8 ? 3 : accidental == 32 ? 2 : accidental == 128 ? 4 : 0);
        if (!Flag<tag_SmallSize>(sign) || !Anchor(sign, niff::FourCC("ornm")) || !LogPlace(sign, 0, 1))
            return false;
    }
    return true;
}

// ---- texts and marks ----

bool CEMF_FIN::BuildDynamic(const CFinItem& item)
{
    const auto* mark = static_cast<const CSimpleMeasureChunk*>(item.object);
    const int kind = mark->GetKind();
    chk_Dynamic* chunk = Chunk<chk_Dynamic>();
    if (!chunk)
        return false;
    // The range test guards the table of 16 codes; a kind outside it is written as code 0. Kind 3,
    // for example, gives code 2.
    chunk->SetByte(0, kind >= 0 && kind < 16 ? kDynamicCodes[kind] : 0);
    return Place(chunk, item.left - m_eventRef.x, item.bottom - m_eventRef.y) && Hidden(chunk, mark->IsHidden());
}

bool CEMF_FIN::BuildCrescendoText(const CFinItem& item)
{
    const CLongChunkData* data = DataOf(item);
    if (!data)
        return true;
    // Only crescendo and decrescendo words have a code; another kind is left out, not the whole file.
    const int kind = data->GetKind();
    if (kind != 1 && kind != 2)
        return true;
    chk_Dynamic* chunk = Chunk<chk_Dynamic>();
    if (!chunk)
        return false;
    // The same codes that kDynamicCodes holds for kinds 1 and 2.
    chunk->SetByte(0, kind == 1 ? 17 : 19);
    return Place(chunk, item.left - m_eventRef.x, item.bottom - m_eventRef.y) && Hidden(chunk, data->IsHidden());
}

bool CEMF_FIN::BuildTempoMark(const CFinItem& item)
{
    const auto* mark = static_cast<const CTempoMarkChunk*>(item.object);
    std::int32_t numerator = 1;
    std::int32_t denominator = 4;
    mark->GetBeatFraction(numerator, denominator);
    int beat = 0;
    int dots = 0;
    int perMinute = 0;
    mark->GetTempo(beat, dots, perMinute);
    fixedchunk* chunk = m_options.longForms ? static_cast<fixedchunk*>(Chunk<chk_lTempo>())
                                            : static_cast<fixedchunk*>(Chunk<chk_Tempo>());
    if (!chunk)
        return false;
    // The text field comes first and is 4 bytes wide in the long form, 2 in the short one, which
    // shifts what follows. The beat fraction lies at 4 or 2 and the tempo number at 8 or 6.
    const std::size_t after = m_options.longForms ? 4 : 2;
    SetTextField(*chunk, 0, niff::kNoText);
    chunk->SetRational(after, CRational(numerator, denominator).Reduce());
    chunk->SetShort(after + 4, static_cast<std::int16_t>(perMinute));
    return Place(chunk, item.left - m_eventRef.x, item.bottom - m_eventRef.y) && Hidden(chunk, mark->IsHidden());
}

bool CEMF_FIN::BuildTempoText(const CFinItem& item)
{
    static const char* const kWords[] = { "", "Lento", "Largo", "Adagio", "Andante", "Allegro", "Allegretto", "Presto",
                                          "Prestissimo", "a tempo" };
    const auto* word = static_cast<const CSimpleMeasureChunk*>(item.object);
    const int kind = word->GetKind();
    fixedchunk* chunk = m_options.longForms ? static_cast<fixedchunk*>(Chunk<chk_lTempo>())
                                            : static_cast<fixedchunk*>(Chunk<chk_Tempo>());
    if (!chunk)
        return false;
    const std::size_t after = m_options.longForms ? 4 : 2;
    // Kinds 1 to 9 index the word table, so 5 gives "Allegro". Any other kind gets the empty text
    // instead of reading outside the table.
    SetTextField(*chunk, 0, Text(kind >= 1 && kind <= 9 ? kWords[kind] : ""));
    // The beat unit 0/0 says that the tempo has no beat; written as its two zero SHORTs.
    chunk->SetShort(after, 0);
    chunk->SetShort(after + 2, 0);
    chunk->SetShort(after + 4, 0);
    return Place(chunk, item.left - m_eventRef.x, item.bottom - m_eventRef.y) && Hidden(chunk, word->IsHidden());
}

// Ties the mark to the nearer of the current and the next event. With the mark at 90, the current
// event at 0 and the next at 120, 30 is less than 90 and the mark waits. An equal distance keeps
// it at the current event.
bool CEMF_FIN::BuildAccelerando(const CFinItem& item, std::size_t index)
{
    const int next = m_walker.FindNext(MakeTag("vert"), index);
    if (next >= 0) {
        const std::int32_t nextLeft = m_walker.GetItems()[static_cast<std::size_t>(next)].left;
        if (std::abs(nextLeft - item.left) < std::abs(m_eventRef.x - item.left)) {
            // The list keeps a pointer, so the item must stay at its address until the mark has
            // been written.
            m_pendingAccelerandos.push_back(&item);
            return true;
        }
    }
    return WriteAccelerando(item);
}

// The offset is taken from m_eventRef as it stands at the time of the call. For a mark that
// waited, the reference must have moved on to the next event by then.
bool CEMF_FIN::WriteAccelerando(const CFinItem& item)
{
    const CLongChunkData* data = DataOf(item);
    if (!data)
        return true;
    const int kind = data->GetKind();
    const char* text = kind == 3 ? "accel." : kind == 4 ? "decel." : kind == 9 ? "rit." : "";
    fixedchunk* chunk = m_options.longForms ? static_cast<fixedchunk*>(Chunk<chk_lTempo>())
                                            : static_cast<fixedchunk*>(Chunk<chk_Tempo>());
    if (!chunk)
        return false;
    const std::size_t after = m_options.longForms ? 4 : 2;
    SetTextField(*chunk, 0, Text(text));
    // Three zeros, as in BuildTempoText: no beat unit and no number per minute, just the word.
    chunk->SetShort(after, 0);
    chunk->SetShort(after + 2, 0);
    chunk->SetShort(after + 4, 0);
    return Place(chunk, item.left - m_eventRef.x, item.bottom - m_eventRef.y) && Hidden(chunk, data->IsHidden());
}

// Writes one chunk per line of the block, since a chunk holds a single text. The lines share the
// left edge, the hidden state and the style.
bool CEMF_FIN::BuildTextBlock(const CFinItem& item)
{
    const auto* block = static_cast<const CTextChunk*>(item.object);
    const CTextLines& lines = block->Lines();
    const int count = lines.GetLineCount();
    // Dividing by count + 1 leaves a gap above the first line and below the last, and cannot
    // divide by zero for an empty block. A block from 100 to 160 with two lines has a spacing of
    // 20 and puts them at 120 and 140.
    const std::int32_t spacing = (item.bottom - item.top) / (count + 1);
    for (int i = 0; i < count; ++i) {
        fixedchunk* chunk = m_options.longForms ? static_cast<fixedchunk*>(Chunk<chk_lText>())
                                                : static_cast<fixedchunk*>(Chunk<chk_Text>());
        if (!chunk)
            return false;
        SetTextField(*chunk, 0, Text(lines.lines[static_cast<std::size_t>(i)]));
        if (!Place(chunk, item.left - m_eventRef.x, item.top + (i + 1) * spacing - m_eventRef.y)
            || !Hidden(chunk, block->IsHidden()))
            return false;
        // A style with bit 0x8000 set gets no tag; the text itself is still written.
        if ((lines.style & 0x8000) == 0 && !ShortTag(chunk, 13, lines.style))
            return false;
    }
    return true;
}

bool CEMF_FIN::BuildFingering(const CFinItem& item)
{
    const auto* mark = static_cast<const CSimpleMeasureChunk*>(item.object);
    chk_Fingering* chunk = Chunk<chk_Fingering>();
    if (!chunk)
        return false;
    // The kinds count from 0 and the written values from 1, so kind 0 becomes 1.
    chunk->SetByte(0, static_cast<std::uint8_t>(mark->GetKind() + 1));
    return Anchor(chunk, niff::FourCC("tmsl")) && Place(chunk, item.left - m_eventRef.x, item.bottom - m_eventRef.y)
        && Hidden(chunk, mark->IsHidden());
}

bool CEMF_FIN::BuildPedal(const CFinItem& item)
{
    const auto* mark = static_cast<const CSimpleMeasureChunk*>(item.object);
    chk_PedalPiano* chunk = Chunk<chk_PedalPiano>();
    if (!chunk)
        return false;
    // Kind 1 is written as 1 and any other kind as 2.
    chunk->SetByte(0, mark->GetKind() == 1 ? 1 : 2);
    return Place(chunk, item.left - m_eventRef.x, item.bottom - m_eventRef.y) && Hidden(chunk, mark->IsHidden());
}

// ---- lyrics ----

bool CEMF_FIN::BuildLyrics(const CFinItem& item, std::size_t index)
{
    const auto* event = static_cast<const CVerticalEventChunk*>(item.object);
    const auto& lyrics = event->GetLyrics();
    const std::vector<CFinItem>& items = m_walker.GetItems();
    const bool joining = !m_options.separateSyllables;
    for (std::size_t b = 0; b < lyrics.size(); ++b) {
        const CLyricEntry& syllable = lyrics[b];
        // Verses beyond the lyric state are written syllable by syllable, without joining.
        TLyricVerse spare;
        // A spare verse is new in each pass, so nothing set in it reaches the next event.
        TLyricVerse& verse = b < m_lyrics.size() ? m_lyrics[b] : spare;
        // A gap ends the word: the next syllable of this verse starts a new chunk with its own
        // text. The search ahead further down stops at the same kind of gap, which keeps the two
        // in step.
        if (syllable.empty || syllable.text.empty()) {
            verse.continues = false;
            continue;
        }
        // Verses are numbered from 0 if m_ffin is set and from 1 otherwise.
        const std::uint8_t number = static_cast<std::uint8_t>(m_ffin ? b : b + 1);
        fixedchunk* chunk = m_options.longForms ? static_cast<fixedchunk*>(Chunk<chk_lLyric>())
                                                : static_cast<fixedchunk*>(Chunk<chk_Lyric>());
        if (!chunk)
            return false;
        const std::size_t verseField = m_options.longForms ? 4 : 2;
        chunk->SetByte(verseField, number);
        // The first syllable already wrote the text of the whole word, so a later one gives just a
        // node without text, joined to it by the id.
        if (verse.continues && b < m_lyrics.size()) {
            SetTextField(*chunk, 0, niff::kNoText);
            if (!Anchor(chunk, niff::FourCC("tmsl")) || !Id(chunk, verse.id))
                return false;
        } else {
            std::string text = syllable.text;
            int nodes = 1;
            if (syllable.separator == '-' && joining && b < m_lyrics.size()) {
                // Collects the rest of the word from the following events, past bar lines and
                // grace events, until a syllable without a hyphen or a gap. The syllables "Glo-",
                // "ri-" and "a" give the text Glo\-ri\-a and 3 nodes.
                for (std::size_t i = index + 1; i < items.size(); ++i) {
                    if (items[i].type != MakeTag("vert"))
                        continue;
                    const auto* later = static_cast<const CVerticalEventChunk*>(items[i].object);
                    if (later->IsGrace())
                        continue;
                    const auto& next = later->GetLyrics();
                    if (b >= next.size() || next[b].empty || next[b].text.empty())
                        break;
                    text += "\\-" + next[b].text;
                    ++nodes;
                    if (next[b].separator != '-')
                        break;
                }
            }
            if (m_ffin && nodes > 1)
                verse.id = ++m_objectId;
            else if (!m_ffin)
                nodes = 1;
            SetTextField(*chunk, 0, Text(text));
            if (!Anchor(chunk, niff::FourCC("tmsl")))
                return false;
            if (nodes > 1) {
                if (!Id(chunk, verse.id) || !NumNodes(chunk, nodes))
                    return false;
            } else if (m_options.separateSyllables && !Id(chunk, verse.id)) {
                return false;
            }
            if (!ShortTag(chunk, 13, 1))
                return false;
        }
        // Tells the next event whether its syllable in this verse continues the word. The last
        // syllable has no hyphen and so clears the state.
        verse.continues = syllable.separator == '-' && joining;
    }
    // Verses that this event does not have at all are treated like a gap, so their words end here
    // too.
    for (std::size_t b = lyrics.size(); b < m_lyrics.size(); ++b)
        m_lyrics[b].continues = false;
    return true;
}
