// The MusicXML exporter's directions: the notation objects of a measure that are not notes (rehearsal marks,
// dynamics, pedal marks, tempo words, expressions, metronome marks, texts, hairpins and octava lines) become
// "direction" elements where they stand in the measure's chunk list; a clef inside a measure becomes a small
// "attributes" element.
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "exchange/MusicXmlWriter.h"
#include "exchange/XmlWriter.h"
#include "notation/All8ChunkData.h"
#include "notation/ClefChunk.h"
#include "notation/DurationChunk.h"
#include "notation/DynaSymbolChunk.h"
#include "notation/DynamicsChunkData.h"
#include "notation/LongChunkEnd.h"
#include "notation/SimpleMeasureChunk.h"
#include "notation/TempoMarkChunk.h"
#include "notation/TempoSymbolChunk.h"
#include "notation/TextChunk.h"
#include "score/Score.h"
#include "core/TypeTags.h"

namespace {

// The position word of the fourth line of the own staff (own-staff bit, step 6 half spaces above the bottom line,
// fraction 0): objects up to it, and those on the staff below, stand below the staff.
constexpr std::uint32_t kOwnStaffBit = 0x08000000;
constexpr std::uint32_t kBottomLineStep = 32768;
// Works out to 0x08800600: the own-staff bit, then step 32774 in the middle bits, then a zero
// fraction.
constexpr std::uint32_t kFourthLineWord = kOwnStaffBit | ((kBottomLineStep + 6) << 8);

// Answers 1 for below and -1 for above, the signs OpenDirection expects. The own-staff bit
// outranks the step in the comparison, so a word without it, and without higher bits, counts as
// below at any step. On the own staff 0x08800600 is still below, while one fraction more,
// 0x08800601, is above.
int PlacementOfWord(std::uint32_t word)
{
    return word <= kFourthLineWord ? 1 : -1;
}

// The result serves as an element name, so each entry must be a name that MusicXML defines under
// "dynamics". Other kinds give null, and the caller then writes no mark.
const char* DynamicsName(std::int32_t kind)
{
    switch (kind) {
    case 3: return "ppp";
    case 4: return "pp";
    case 5: return "p";
    case 6: return "mp";
    case 7: return "mf";
    case 8: return "f";
    case 9: return "ff";
    case 10: return "fff";
    case 11: return "sf";
    case 12: return "sfz";
    case 13: return "pppp";
    case 14: return "ffff";
    case 15: return "fp";
    default: return nullptr;
    }
}

const char* TempoWordName(std::int32_t kind)
{
    static constexpr const char* kNames[] = {"Lento",   "Largo",      "Adagio",      "Andante", "Allegro",
                                             "Allegretto", "Presto", "Prestissimo", "a tempo"};
    // Kinds count from 1: kind 1 is the first name and kind 9 the last. The range test keeps 0 and
    // larger values from reading outside the table.
    return kind >= 1 && kind <= 9 ? kNames[kind - 1] : nullptr;
}

// A `number` of 0 means that the element has no number attribute, as for pedal marks.
void WriteEmptyTyped(CXmlWriter& xml, const char* name, const char* type, int number)
{
    xml.OpenElement(name, true, true);
    xml.WriteAttribute("type", type);
    if (number != 0)
        xml.WriteIntAttribute("number", number);
    xml.CloseStartTag();
}

void WriteBoldWords(CXmlWriter& xml, const std::string& text)
{
    xml.OpenElement("words", false, true);
    xml.WriteAttribute("font-weight", "bold");
    xml.CloseStartTag();
    xml.WriteText(text);
    xml.EndElement();
}

}  // namespace

// Picks the writer by the chunk's tag, and the static casts rely on the tag matching the class.
// Chunks with a tag not named here write nothing.
void CMusicXmlWriter::WriteMeasureObject(CXmlWriter& xml, const CMeasureChunk& chunk, int staffIndex, int staffCount,
                                         bool firstColumn)
{
    const std::uint32_t tag = chunk.GetTag();
    if (tag == MakeTag("clef")) {
        // Only a clef at position 0 of the first column is passed over; a clef anywhere else is a
        // change within the measure. Both conditions are needed, or a later clef would get lost.
        if (!(firstColumn && chunk.GetPosition() == 0))
            WriteClefChange(xml, static_cast<const CClefChunk&>(chunk), staffIndex, staffCount);
        return;
    }
    if (tag == MakeTag("al8[") || tag == MakeTag("al8]") || tag == MakeTag("dyn[") || tag == MakeTag("dyn]")) {
        const CLongChunkData* data = static_cast<const CLongChunkEnd&>(chunk).GetData();
        // A marker without data has neither a kind nor an id to pair its two ends by, so nothing
        // can be written.
        if (data == nullptr)
            return;
        if (tag == MakeTag("al8[") || tag == MakeTag("al8]")) {
            const auto* octava = dynamic_cast<const CAll8ChunkData*>(data);
            if (octava != nullptr && tag == MakeTag("al8["))
                WriteOctaveShiftStart(xml, *octava, staffIndex);
            else if (octava != nullptr)
                WriteOctaveShiftStop(xml, *octava, staffIndex);
        } else {
            const auto* hairpin = dynamic_cast<const CDynamicsChunkData*>(data);
            if (hairpin != nullptr && tag == MakeTag("dyn["))
                WriteWedgeStart(xml, *hairpin, staffIndex);
            else if (hairpin != nullptr)
                WriteWedgeStop(xml, *hairpin, staffIndex);
        }
        return;
    }
    // This test guards the cast below: only simple measure chunks have the position word that the
    // remaining writers read.
    if (!chunk.IsSimpleMeasureChunk())
        return;
    const auto& simple = static_cast<const CMeasureSimplePosChunk&>(chunk);
    if (tag == MakeTag("dyns"))
        WriteDynamics(xml, static_cast<const CDynaSymbolChunk&>(simple), staffIndex);
    else if (tag == MakeTag("expr"))
        WriteExpression(xml, static_cast<const CExpressionChunk&>(simple), staffIndex);
    else if (tag == MakeTag("fing"))
        WriteRehearsal(xml, static_cast<const CRehearsalChunk&>(simple), staffIndex);
    else if (tag == MakeTag("pedl"))
        WritePedal(xml, static_cast<const CPedalChunk&>(simple), staffIndex);
    else if (tag == MakeTag("temk"))
        WriteMetronome(xml, static_cast<const CTempoMarkChunk&>(simple), staffIndex);
    else if (tag == MakeTag("temp"))
        WriteTempoWords(xml, static_cast<const CTempoSymbolChunk&>(simple), staffIndex);
    else if (tag == MakeTag("text"))
        WriteTextDirection(xml, static_cast<const CTextChunk&>(simple), staffIndex);
}

// Leaves "direction" and "direction-type" open for the caller's content, so each call must be
// matched by CloseDirection. A placement of 0 leaves the attribute out.
void CMusicXmlWriter::OpenDirection(CXmlWriter& xml, int placement)
{
    xml.OpenElement("direction", false, placement != 0);
    if (placement != 0) {
        xml.WriteAttribute("placement", placement > 0 ? "below" : "above");
        xml.CloseStartTag();
    }
    xml.OpenElement("direction-type");
}

void CMusicXmlWriter::CloseDirection(CXmlWriter& xml, int staffIndex)
{
    xml.EndElement();  // direction-type
    // MusicXML wants "staff" after "direction-type" and inside "direction", so it goes between the
    // two closing calls.
    WriteStaff(xml, staffIndex);
    xml.EndElement();  // direction
}

// Staff numbers in MusicXML start at 1, so index 0 is written as 1. A negative index writes no
// element.
void CMusicXmlWriter::WriteStaff(CXmlWriter& xml, int staffIndex)
{
    if (staffIndex >= 0)
        xml.WriteIntElement("staff", staffIndex + 1);
}

void CMusicXmlWriter::WriteRehearsal(CXmlWriter& xml, const CRehearsalChunk& mark, int staffIndex)
{
    OpenDirection(xml, PlacementOfWord(mark.GetWord()));
    xml.OpenElement("rehearsal", false, true);
    xml.WriteAttribute("enclosure", "circle");
    xml.CloseStartTag();
    // Kinds count from 0 and the printed number from 1, so kind 0 shows a circled 1.
    xml.WriteInt(mark.GetKind() + 1);
    xml.EndElement();
    CloseDirection(xml, staffIndex);
}

void CMusicXmlWriter::WriteDynamics(CXmlWriter& xml, const CDynaSymbolChunk& symbol, int staffIndex)
{
    OpenDirection(xml, PlacementOfWord(symbol.GetWord()));
    xml.OpenElement("dynamics");
    // For a kind without a name the "dynamics" element stays empty, but the direction is still
    // written whole.
    if (const char* name = DynamicsName(symbol.GetKind()))
        xml.OpenElement(name, true);
    xml.EndElement();
    CloseDirection(xml, staffIndex);
}

void CMusicXmlWriter::WritePedal(CXmlWriter& xml, const CPedalChunk& pedal, int staffIndex)
{
    OpenDirection(xml, PlacementOfWord(pedal.GetWord()));
    // Any kind other than 0 presses the pedal; 0 releases it.
    WriteEmptyTyped(xml, "pedal", pedal.GetKind() != 0 ? "start" : "stop", 0);
    CloseDirection(xml, staffIndex);
}

void CMusicXmlWriter::WriteTempoWords(CXmlWriter& xml, const CTempoSymbolChunk& word, int staffIndex)
{
    OpenDirection(xml, PlacementOfWord(word.GetWord()));
    const char* name = TempoWordName(word.GetKind());
    // The mark's own text takes precedence over the standard word for its kind. With neither, the
    // words element is written empty.
    WriteBoldWords(xml, word.HasText() ? word.GetText() : std::string(name != nullptr ? name : ""));
    CloseDirection(xml, staffIndex);
}

void CMusicXmlWriter::WriteExpression(CXmlWriter& xml, const CExpressionChunk& expression, int staffIndex)
{
    OpenDirection(xml, PlacementOfWord(expression.GetWord()));
    WriteBoldWords(xml, expression.GetText());
    CloseDirection(xml, staffIndex);
}

void CMusicXmlWriter::WriteMetronome(CXmlWriter& xml, const CTempoMarkChunk& mark, int staffIndex)
{
    int beat = 0;
    int dots = 0;
    int perMinute = 0;
    // Fills in all three values by reference; they are checked below, where they are used.
    mark.GetTempo(beat, dots, perMinute);
    OpenDirection(xml, PlacementOfWord(mark.GetWord()));
    xml.OpenElement("metronome");
    // A beat unit is required: a mark without a valid note value counts in quarters.
    WriteNoteType(xml, "beat-unit", beat >= 1 && beat <= 9 ? beat : 4);
    // A negative count writes no dots, and a count over kMaxDots is cut to that limit.
    for (int dot = 0; dot < std::min(std::max(dots, 0), CDurationChunk::kMaxDots); ++dot)
        xml.OpenElement("beat-unit-dot", true);
    xml.WriteIntElement("per-minute", perMinute);
    xml.EndElement();
    CloseDirection(xml, staffIndex);
}

// Writes all lines of the text as one "words" element, with the look taken from the score's style
// table.
void CMusicXmlWriter::WriteTextDirection(CXmlWriter& xml, const CTextChunk& text, int staffIndex)
{
    const CTextLines lines = text.GetLines();
    const CETextStyleMgr& styles = m_score.GetTextStyles();
    OpenDirection(xml, PlacementOfWord(text.GetWord()));
    // A style index that names none of the score's styles: the text is written without style attributes.
    const bool styled = lines.style >= 0 && lines.style < styles.GetSize();
    // The third argument keeps the start tag open for attributes. It has to agree with the block
    // below, which closes the tag only for a styled text.
    xml.OpenElement("words", false, styled);
    if (styled) {
        const tagETextStyle& style = styles.GetAt(lines.style);
        xml.WriteAttribute("font-family", style.GetFaceName());
        xml.WriteAttribute("font-style", style.font.italic != 0 ? "italic" : "normal");
        // The sign of a font height is dropped, as a size must be positive: -12 and 12 both give
        // 12.
        xml.WriteIntAttribute("font-size", std::abs(style.font.height));
        // 700 is the usual weight of bold; anything lighter, such as 600, is written as normal.
        xml.WriteAttribute("font-weight", style.font.weight < 700 ? "normal" : "bold");
        xml.WriteAttribute("color", std::to_string(style.colour));
        xml.CloseStartTag();
    }
    for (std::size_t i = 0; i < lines.lines.size(); ++i) {
        // The break goes before each line but the first, so three lines get two breaks and none
        // trails at the end.
        if (i > 0)
            xml.WriteText("\n");
        xml.WriteText(lines.lines[i]);
    }
    xml.EndElement();
    CloseDirection(xml, staffIndex);
}

// Ties the start and stop of a spanning mark together by number. A start acquires a number under
// the data's id, and the stop looks it up by the same id and frees it for the next mark. Both
// calls must therefore use the same slot set and the same data.
void CMusicXmlWriter::WriteNumberedDirection(CXmlWriter& xml, CMusicXmlNumberSlots& numbers,
                                             const CLongChunkData& data, const char* element, const char* type,
                                             int staffIndex)
{
    // Compares the characters; comparing the pointers would depend on how the literals are stored.
    const bool stop = std::string_view(type) == "stop";
    const int number = stop ? numbers.Release(data.GetId()) : numbers.Acquire(data.GetId());
    // A start that finds all six numbers in use is not written, and neither is its stop.
    if (number == 0)
        return;
    OpenDirection(xml, PlacementOfWord(static_cast<std::uint32_t>(data.GetBasePitch())));
    WriteEmptyTyped(xml, element, type, number);
    CloseDirection(xml, staffIndex);
}

void CMusicXmlWriter::WriteWedgeStart(CXmlWriter& xml, const CDynamicsChunkData& hairpin, int staffIndex)
{
    // Kind 1 opens to a crescendo; every other kind is written as a diminuendo. Hairpins and
    // octave lines draw from separate slot sets, so a wedge 1 and an octave-shift 1 can be open
    // together.
    WriteNumberedDirection(xml, m_wedgeNumbers, hairpin, "wedge", hairpin.GetKind() == 1 ? "crescendo" : "diminuendo",
                           staffIndex);
}

void CMusicXmlWriter::WriteWedgeStop(CXmlWriter& xml, const CDynamicsChunkData& hairpin, int staffIndex)
{
    WriteNumberedDirection(xml, m_wedgeNumbers, hairpin, "wedge", "stop", staffIndex);
}

void CMusicXmlWriter::WriteOctaveShiftStart(CXmlWriter& xml, const CAll8ChunkData& octava, int staffIndex)
{
    // An ottava alta line (kind 5) shows notes an octave below their sound: the written notes are shifted down.
    WriteNumberedDirection(xml, m_octaveShiftNumbers, octava, "octave-shift", octava.GetKind() == 5 ? "down" : "up",
                           staffIndex);
}

void CMusicXmlWriter::WriteOctaveShiftStop(CXmlWriter& xml, const CAll8ChunkData& octava, int staffIndex)
{
    // Has to draw on the same slot set as WriteOctaveShiftStart, or the number would not be found
    // and the line would stay open.
    WriteNumberedDirection(xml, m_octaveShiftNumbers, octava, "octave-shift", "stop", staffIndex);
}

void CMusicXmlWriter::WriteClefChange(CXmlWriter& xml, const CClefChunk& clef, int staffIndex, int staffCount)
{
    xml.OpenElement("attributes");
    // The staff index is passed on only when there are at least two staves; with a single staff,
    // -1 takes its place.
    WriteClef(xml, &clef, staffCount >= 2 ? staffIndex : -1);
    xml.EndElement();
}
