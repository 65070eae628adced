// The MusicXML exporter's notations of a note or rest: ties, slurs, tuplets, glissandos, ornaments with trill
// lines, bowing, articulations, fermatas and arpeggios. Spanning objects are numbered through the exporter's slot
// sets, keyed by the object id of their data.
#include "exchange/MusicXmlWriter.h"
#include "exchange/XmlWriter.h"
#include "notation/ArpeggioChunk.h"
#include "notation/GlissChunkData.h"
#include "notation/NoteChunk.h"
#include "notation/SlurChunkData.h"
#include "notation/StemChunk.h"
#include "notation/TieChunkData.h"
#include "notation/TrillChunkData.h"
#include "notation/TupletChunkData.h"
#include "notation/VerticalEventChunk.h"

namespace {

// The bytes of a stem's marks record, as the score draws and plays them: byte 5 is the sign without a stroke
// (upper neighbour, MusicXML "inverted-mordent"), byte 6 the sign with a stroke (lower neighbour, "mordent");
// byte 13 holds the accidental of the upper auxiliary note, byte 14 that of the lower one. Byte 9 (sforzato,
// sforzando) is a dynamic, not the strong accent, and has no articulation element.
enum MarkByte : std::size_t {
    kStaccatoByte = 0,
    kAccentByte = 1,
    kStrongAccentByte = 2,
    kTurnByte = 3,
    kTenutoByte = 4,
    kInvertedMordentByte = 5,
    kMordentByte = 6,
    kTremoloByte = 7,
    kBowingByte = 8,
    kUpperAccidentalByte = 13,
    kLowerAccidentalByte = 14,
};

// The bowing byte is tested against this one value. Any other byte except 0 is written as a
// down-bow.
constexpr std::uint8_t kUpBow = 0xFE;

// A rest has no stem, so a null stem reads as 0, the value for "mark absent". This lets
// WriteNotations test marks without a null check of its own, and a nonzero result proves that the
// stem exists. The cast gives a value from 0 to 255, which the comparisons with 0xFE and 0xFF rely
// on.
std::uint8_t Mark(const CStemChunk* stem, MarkByte byte)
{
    return stem != nullptr ? static_cast<std::uint8_t>(stem->GetArticulations().bytes[byte]) : 0;
}

// The high bit of a mark byte places it above.
const char* PlacementOf(std::uint8_t byte)
{
    // For example, 0xFF and 0x80 give "above", 0x01 gives "below". Zero would also give "below",
    // so callers test that the mark is present first.
    return (byte & 0x80) != 0 ? "above" : "below";
}

void WriteEmpty(CXmlWriter& xml, const char* name, std::initializer_list<std::pair<const char*, std::string>> attributes)
{
    // The third argument announces attributes and must agree with the CloseStartTag call below.
    // The element is opened as empty, so no EndElement follows, unlike in WriteStartEnd.
    xml.OpenElement(name, true, attributes.size() != 0);
    if (attributes.size() == 0)
        return;
    for (const auto& [attribute, value] : attributes)
        xml.WriteAttribute(attribute, value);
    xml.CloseStartTag();
}

// An element with attributes, a start tag and an end tag and no content.
void WriteStartEnd(CXmlWriter& xml, const char* name, std::initializer_list<std::pair<const char*, std::string>> attributes)
{
    xml.OpenElement(name, false, true);
    for (const auto& [attribute, value] : attributes)
        xml.WriteAttribute(attribute, value);
    xml.CloseStartTag();
    xml.EndElement();
}

// Whether the note lies within the extent of an arpeggio of its event.
const CArpeggioChunk* ArpeggioHolding(const CNoteChunk* note)
{
    // A rest passes a null note and so never holds an arpeggio.
    const CVerticalEventChunk* event = note != nullptr ? note->GetOwnerEvent() : nullptr;
    const CArpeggioChunk* arpeggio = event != nullptr ? event->GetArpeggio() : nullptr;
    if (arpeggio == nullptr)
        return nullptr;
    // The two ends may come in either order, so they are sorted before the test. Ends of 40 and 12
    // give the range 12 to 40, and a note at exactly 12 or 40 still belongs to it.
    const std::int32_t low = std::min(arpeggio->GetBottom(), arpeggio->GetTop());
    const std::int32_t high = std::max(arpeggio->GetBottom(), arpeggio->GetTop());
    return note->GetPosition() >= low && note->GetPosition() <= high ? arpeggio : nullptr;
}

}  // namespace

// Works in two passes: first it finds which groups the note or rest has, then it opens the element
// and writes them. For a rest, note is null and chunk is the rest itself, which leaves only
// tuplets and a fermata to write.
void CMusicXmlWriter::WriteNotations(CXmlWriter& xml, const CNoteChunk* note, const CDurationChunk& chunk,
                                     bool firstOfStem)
{
    const CStemChunk* stem = note != nullptr ? note->GetStem() : nullptr;
    // A slur, tuplet or trill line belongs to the whole stem: it is written with the stem's first note only, so
    // that a chord starts it once and a later note of the chord does not take a number of its own.
    const bool spanning = firstOfStem;
    const bool tuplets = spanning && chunk.GetTupletCount() > 0;
    const bool slurs = spanning && stem != nullptr && !stem->GetSlurs().empty();
    // Ties and glissandos hang on the single note, not on the stem, so each note of a chord writes
    // its own whatever firstOfStem says.
    const bool ties = note != nullptr && (note->GetTieIn() != nullptr || note->GetTieOut() != nullptr);
    const bool glissandos = note != nullptr && (note->GetGlissIn() != nullptr || note->GetGlissOut() != nullptr);
    const bool fermata = chunk.GetFermata() != 0;
    const CArpeggioChunk* arpeggio = ArpeggioHolding(note);
    const bool trills = spanning && stem != nullptr && stem->GetTrillCount() > 0;
    const bool ornaments = trills || Mark(stem, kTurnByte) != 0 || Mark(stem, kInvertedMordentByte) != 0 ||
                           Mark(stem, kMordentByte) != 0 || Mark(stem, kTremoloByte) != 0;
    const bool bowing = Mark(stem, kBowingByte) != 0;
    const bool articulations = Mark(stem, kAccentByte) != 0 || Mark(stem, kStrongAccentByte) != 0 ||
                               Mark(stem, kStaccatoByte) != 0 || Mark(stem, kTenutoByte) != 0;
    // Every group written below needs its flag in this test. A new group left out here would be
    // lost on notes that carry nothing else.
    if (!tuplets && !slurs && !ties && !glissandos && !fermata && arpeggio == nullptr && !ornaments && !bowing &&
        !articulations)
        return;

    xml.OpenElement("notations");
    // The stop goes before the start, so a note in the middle of a tie chain gives back the number
    // of the incoming tie before the outgoing one asks for its own.
    if (note != nullptr && note->GetTieIn() != nullptr)
        WriteTied(xml, *note->GetTieIn(), false);
    if (note != nullptr && note->GetTieOut() != nullptr)
        WriteTied(xml, *note->GetTieOut(), true);
    if (slurs) {
        for (const CSlurChunkData* slur : stem->GetSlurs()) {
            // A slur that counts fewer than two stem events is skipped on every stem, so it never
            // takes a number.
            if (slur->CountStemEvents() > 1)
                WriteSlur(xml, *slur, *stem);
        }
    }
    if (tuplets) {
        for (int t = 0; t < chunk.GetTupletCount(); ++t) {
            if (const auto* tuplet = dynamic_cast<const CTupletChunkData*>(chunk.GetTuplet(t)))
                WriteTuplet(xml, *tuplet, chunk);
        }
    }
    if (note != nullptr && note->GetGlissIn() != nullptr)
        WriteGlissando(xml, *note->GetGlissIn(), false);
    if (note != nullptr && note->GetGlissOut() != nullptr)
        WriteGlissando(xml, *note->GetGlissOut(), true);
    // The stem can be dereferenced here and for the articulations: these flags are false whenever
    // the stem is null.
    if (ornaments)
        WriteOrnaments(xml, *stem, trills);
    if (bowing) {
        xml.OpenElement("technical");
        WriteEmpty(xml, Mark(stem, kBowingByte) == kUpBow ? "up-bow" : "down-bow", {{"placement", "above"}});
        xml.EndElement();
    }
    if (articulations)
        WriteArticulations(xml, *stem);
    // The fermata comes from the duration chunk, not from the stem's marks, so rests can carry it
    // too. Its high bit selects the upright sign.
    if (fermata)
        WriteEmpty(xml, "fermata", {{"type", (chunk.GetFermata() & 0x80) != 0 ? "upright" : "inverted"}});
    if (arpeggio != nullptr) {
        // Only direction 1 is spelled out. Any other value gives a plain arpeggiate, which shows
        // no arrow.
        if (arpeggio->GetDirection() == 1)
            WriteEmpty(xml, "arpeggiate", {{"direction", "down"}});
        else
            WriteEmpty(xml, "arpeggiate", {});
    }
    xml.EndElement();
}

// The start takes a number under the tie's id and the stop gives it back by the same id, so both
// ends carry the same number. A start that gets none writes nothing. The "tie" elements of
// WriteNoteBody do not depend on this number.
void CMusicXmlWriter::WriteTied(CXmlWriter& xml, const CTieChunkData& tie, bool start)
{
    const int number = start ? m_tieNumbers.Acquire(tie.GetId()) : m_tieNumbers.Release(tie.GetId());
    if (number == 0)
        return;
    WriteEmpty(xml, "tied",
               {{"type", start ? "start" : "stop"},
                {"number", std::to_string(number)},
                {"orientation", tie.IsBelow() ? "under" : "over"}});
}

// Shared by slurs and tuplets. The caller says whether the current chunk is the first or last of
// the span; a chunk in between writes nothing. A chunk that is both writes a start and a stop with
// one number. The key must be the same at both ends, or the stop will not find its number.
void CMusicXmlWriter::WriteSpanStartStop(CXmlWriter& xml, CMusicXmlNumberSlots& numbers, std::uint32_t key,
                                         const char* element, bool first, bool last)
{
    if (first) {
        const int number = numbers.Acquire(key);
        // No number free: nothing more is written for this note, and the stop finds no number either.
        if (number == 0)
            return;
        WriteStartEnd(xml, element, {{"type", "start"}, {"number", std::to_string(number)}});
    }
    if (last) {
        const int number = numbers.Release(key);
        if (number != 0)
            WriteStartEnd(xml, element, {{"type", "stop"}, {"number", std::to_string(number)}});
    }
}

void CMusicXmlWriter::WriteSlur(CXmlWriter& xml, const CSlurChunkData& slur, const CStemChunk& stem)
{
    // The ends are recognised by the identity of the stem object, so the stem passed must be the
    // one that owns the note, not the one it is joined to.
    WriteSpanStartStop(xml, m_slurNumbers, slur.GetId(), "slur", slur.GetFirstStem() == &stem,
                       slur.GetLastStem() == &stem);
}

void CMusicXmlWriter::WriteTuplet(CXmlWriter& xml, const CTupletChunkData& tuplet, const CDurationChunk& chunk)
{
    const std::vector<CDurationChunk*>& members = tuplet.GetMembers();
    // front() and back() below need at least one member.
    if (members.empty())
        return;
    // Members are duration chunks, so a rest can open or close a tuplet just as a stem can.
    WriteSpanStartStop(xml, m_tupletNumbers, tuplet.GetId(), "tuplet", members.front() == &chunk,
                       members.back() == &chunk);
}

// Numbered like a tie, start and stop pairing through the glissando's id, but from a slot set of
// its own.
void CMusicXmlWriter::WriteGlissando(CXmlWriter& xml, const CGlissChunkData& glissando, bool start)
{
    const int number = start ? m_glissandoNumbers.Acquire(glissando.GetId()) : m_glissandoNumbers.Release(glissando.GetId());
    if (number == 0)
        return;
    WriteEmpty(xml, "glissando", {{"type", start ? "start" : "stop"}, {"number", std::to_string(number)}});
}

void CMusicXmlWriter::WriteOrnaments(CXmlWriter& xml, const CStemChunk& stem, bool trills)
{
    xml.OpenElement("ornaments");
    if (trills) {
        for (int t = 0; t < stem.GetTrillCount(); ++t)
            WriteTrill(xml, stem, *stem.GetTrill(t));
    }
    // One pair of accidentals serves all three signs below: the turn uses both, the inverted
    // mordent the upper and the mordent the lower. Each accidental mark must directly follow its
    // sign, because MusicXML attaches it to the ornament before it.
    const std::uint8_t upper = Mark(&stem, kUpperAccidentalByte);
    const std::uint8_t lower = Mark(&stem, kLowerAccidentalByte);
    if (const std::uint8_t turn = Mark(&stem, kTurnByte)) {
        WriteEmpty(xml, "turn", {{"placement", PlacementOf(turn)}});
        WriteAccidentalMark(xml, upper, -1);
        WriteAccidentalMark(xml, lower, 1);
    }
    if (const std::uint8_t inverted = Mark(&stem, kInvertedMordentByte)) {
        WriteEmpty(xml, "inverted-mordent", {{"placement", PlacementOf(inverted)}});
        WriteAccidentalMark(xml, upper, 0);
    }
    if (const std::uint8_t mordent = Mark(&stem, kMordentByte)) {
        WriteEmpty(xml, "mordent", {{"placement", PlacementOf(mordent)}});
        WriteAccidentalMark(xml, lower, 0);
    }
    // This byte is a number, not a flag with a placement: a value of 3 writes a tremolo of 3.
    if (const std::uint8_t strokes = Mark(&stem, kTremoloByte))
        xml.WriteIntElement("tremolo", strokes);
    xml.EndElement();
}

// Called for each stem under the trill. The first writes the sign with its accidental, and a trill
// of two or more members adds a wavy line. Over three stems that gives start, continue and stop,
// all with one number.
void CMusicXmlWriter::WriteTrill(CXmlWriter& xml, const CStemChunk& stem, const CTrillChunkData& trill)
{
    const std::vector<CDurationChunk*>& members = trill.GetMembers();
    const bool first = !members.empty() && members.front() == &stem;
    const bool last = !members.empty() && members.back() == &stem;
    if (first) {
        WriteEmpty(xml, "trill-mark", {});
        WriteAccidentalMark(xml, trill.GetAccidental(), -1);
    }
    // A trill on a single stem has the sign but no line. Returning here also means the start
    // branch below never has to write a stop for the same stem.
    if (members.size() < 2)
        return;
    int number = 0;
    const char* type = "continue";
    if (first) {
        number = m_wavyLineNumbers.Acquire(trill.GetId());
        type = "start";
    } else if (last) {
        number = m_wavyLineNumbers.Release(trill.GetId());
        type = "stop";
    } else {
        // A stem in the middle only looks the number up and leaves it held for the last stem. If
        // the start got no number, this finds 0 and the line is left out here too.
        number = m_wavyLineNumbers.Find(trill.GetId());
    }
    if (number != 0)
        WriteEmpty(xml, "wavy-line", {{"type", type}, {"number", std::to_string(number)}});
}

// Placement is a sign: negative is above, positive is below, and 0 leaves the attribute out. Code
// 0 means no accidental. AccidentalText drops the parenthesis bit, so a sharp in parentheses is
// written as a plain sharp.
void CMusicXmlWriter::WriteAccidentalMark(CXmlWriter& xml, std::uint8_t code, int placement)
{
    if (code == 0)
        return;
    xml.OpenElement("accidental-mark", false, placement != 0);
    if (placement != 0) {
        xml.WriteAttribute("placement", placement < 0 ? "above" : "below");
        xml.CloseStartTag();
    }
    xml.WriteText(AccidentalText(code));
    xml.EndElement();
}

void CMusicXmlWriter::WriteArticulations(CXmlWriter& xml, const CStemChunk& stem)
{
    xml.OpenElement("articulations");
    if (const std::uint8_t accent = Mark(&stem, kAccentByte))
        WriteEmpty(xml, "accent", {{"placement", PlacementOf(accent)}});
    if (const std::uint8_t strong = Mark(&stem, kStrongAccentByte))
        WriteEmpty(xml, "strong-accent", {{"placement", PlacementOf(strong)}});
    // Staccato and tenuto are placed above only by the exact value 0xFF, not by the high bit as
    // the two accents are: 0x80 gives "below" here but "above" for an accent.
    if (const std::uint8_t staccato = Mark(&stem, kStaccatoByte))
        WriteEmpty(xml, "staccato", {{"placement", staccato == 0xFF ? "above" : "below"}});
    if (const std::uint8_t tenuto = Mark(&stem, kTenutoByte))
        WriteEmpty(xml, "tenuto", {{"placement", tenuto == 0xFF ? "above" : "below"}});
    xml.EndElement();
}
