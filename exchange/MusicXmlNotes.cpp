// The MusicXML exporter's notes and rests: one "note" per note head of a stem (the heads after the first marked as
// chord notes) and one per rest, with the duration, ties, voice, note value, dots, accidental, time modification,
// stem, staff, beams, notations and lyrics.
#include <algorithm>
#include <array>

#include "exchange/MusicXmlWriter.h"
#include "exchange/XmlWriter.h"
#include "notation/BeamChunkData.h"
#include "notation/ClefChunk.h"
#include "notation/LyricEntry.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/TieChunkData.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "core/TypeTags.h"

namespace {

[[maybe_unused]] constexpr std::int32_t kOwnStaff = 0x80000;
constexpr std::int32_t kStaffBelow = 0x10000;
constexpr std::int32_t kStaffAbove = 0x200000;

std::int32_t FloorDiv(std::int32_t a, std::int32_t b)
{
    return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

std::int32_t FloorMod(std::int32_t a, std::int32_t b)
{
    return a - FloorDiv(a, b) * b;
}

// Semitones of the natural steps C, D, E, F, G, A, B above C.
constexpr std::array<std::int32_t, 7> kNaturalSemitones{0, 2, 4, 5, 7, 9, 11};

const char* NoteTypeName(std::int32_t code)
{
    static constexpr const char* kNames[] = {"breve", "whole", "half",  "quarter", "eighth",
                                             "16th",  "32nd",  "64th", "128th"};
    return code >= 1 && code <= 9 ? kNames[code - 1] : nullptr;
}

}  // namespace

const char* CMusicXmlWriter::AccidentalText(std::uint8_t code)
{
    switch (code & ~CNoteChunk::kParenthesis) {
    case CNoteChunk::kNatural: return "natural";
    case CNoteChunk::kFlat: return "flat";
    case CNoteChunk::kDoubleFlat: return "flat-flat";
    case CNoteChunk::kSharp: return "sharp";
    case CNoteChunk::kDoubleSharp: return "double-sharp";
    default: return "";
    }
}

namespace {

// The cross-staff shift of a note: -1 drawn on the staff above, +1 on the staff below, when the part has that staff.
int CrossStaffShift(std::int32_t word, int staffIndex, int staffCount)
{
    const std::int32_t flags = word & CNoteChunk::kStaffFlags;
    if (staffIndex > 0 && (flags & kStaffAbove) != 0 && (flags & ~kStaffAbove) == 0)
        return -1;
    if (staffIndex >= 0 && staffIndex < staffCount - 1 && (flags & kStaffBelow) != 0 && (flags & ~kStaffBelow) == 0)
        return 1;
    return 0;
}

// Whether the clef in force where the note's event stands is the percussion clef.
bool IsOnPercussionStaff(const CNoteChunk& note)
{
    const CVerticalEventChunk* event = note.GetOwnerEvent();
    const CMeasure* measure = event != nullptr ? event->GetMeasure() : nullptr;
    const CClefChunk* clef = measure != nullptr ? measure->ClefInEffectAt(event->GetPosition()) : nullptr;
    return clef != nullptr && clef->IsPercussion();
}

// The diatonic step index of the note's place through the clef in force where it is drawn now (35 is middle C),
// rather than the one the note stored when its measure last threaded its accidentals.
std::int32_t StepIndexOf(const CNoteChunk& note)
{
    CVerticalEventChunk* event = note.GetOwnerEvent();
    const std::int32_t part = note.GetStaffPart();
    const CClefChunk* clef = event == nullptr                                     ? nullptr
                             : part == kStaffPartAbove || part == kStaffPartBelow ? event->GetClefForPart(part)
                                                                                  : event->GetClef();
    return clef != nullptr ? clef->GetStepIndex(note.GetStepCode()) : note.GetStepIndex();
}

}  // namespace

void CMusicXmlWriter::WriteNoteType(CXmlWriter& xml, const char* name, std::int32_t code)
{
    if (const char* type = NoteTypeName(code))
        xml.WriteTextElement(name, type);
}

void CMusicXmlWriter::WriteAccidental(CXmlWriter& xml, std::uint8_t code)
{
    if (code == 0)
        return;
    xml.OpenElement("accidental", false, true);
    xml.WriteAttribute("parentheses", (code & CNoteChunk::kParenthesis) != 0 ? "yes" : "no");
    xml.CloseStartTag();
    xml.WriteText(AccidentalText(code));
    xml.EndElement();
}

void CMusicXmlWriter::WriteStemNotes(CXmlWriter& xml, const CStemChunk& stem, int staffIndex, int staffCount,
                                     bool withLyrics, const std::vector<const CStemChunk*>& joined)
{
    const CVerticalEventChunk* event = stem.GetOwnerEvent();
    const bool grace = event != nullptr && event->IsGrace();
    bool first = true;
    std::vector<const CStemChunk*> stems{&stem};
    stems.insert(stems.end(), joined.begin(), joined.end());
    for (const CStemChunk* own : stems) {
        bool firstOfStem = true;
        for (const CNoteChunk* note = own->GetNote(0); note != nullptr; note = own->GetNextNote(note)) {
            xml.OpenElement("note");
            if (grace) {
                xml.OpenElement("grace", true, true);
                xml.WriteAttribute("slash", stem.IsBeamed() ? "no" : "yes");
                xml.CloseStartTag();
            }
            if (!first)
                xml.OpenElement("chord", true);
            WritePitch(xml, *note);
            const int shift = CrossStaffShift(note->GetPosition(), staffIndex, staffCount);
            // The chord's duration, voice and type are the first stem's; ties and accidentals are the note's own.
            WriteNoteBody(xml, stem, note->GetTieIn() != nullptr, note->GetTieOut() != nullptr, note->GetAccidental(),
                          staffIndex < 0 ? staffIndex : staffIndex + shift, grace);
            if (stem.GetDurationCode() <= 2)
                xml.WriteTextElement("stem", "none");
            else
                xml.WriteTextElement("stem", stem.GetStemLength() < 1 ? "down" : "up");
            if (staffIndex >= 0)
                xml.WriteIntElement("staff", staffIndex + shift + 1);
            WriteBeams(xml, stem);
            // A joined stem's own slurs, tuplets and marks go with its first note.
            WriteNotations(xml, note, *own, firstOfStem);
            if (withLyrics && first && event != nullptr)
                WriteLyrics(xml, *event);
            xml.EndElement();
            first = false;
            firstOfStem = false;
        }
    }
}

CMusicXmlWriter::TJoinedStems CMusicXmlWriter::JoinedStems(const CVerticalEventChunk& event, int staffIndex,
                                                           int staffCount)
{
    static_assert(CVerticalEventChunk::kVoiceSlots == 4);
    TJoinedStems joined;
    std::array<bool, CVerticalEventChunk::kVoiceSlots> taken{};
    for (int i = 0; i < CVerticalEventChunk::kVoiceSlots; ++i) {
        const auto* first = dynamic_cast<const CStemChunk*>(event.GetVoiceChunk(i));
        if (taken[static_cast<std::size_t>(i)] || !CanJoinChord(first, event, staffIndex, staffCount))
            continue;
        for (int j = i + 1; j < CVerticalEventChunk::kVoiceSlots; ++j) {
            const auto* other = dynamic_cast<const CStemChunk*>(event.GetVoiceChunk(j));
            if (!taken[static_cast<std::size_t>(j)] && CanJoinChord(other, event, staffIndex, staffCount) &&
                DrawAsOneStem(*first, *other)) {
                joined[static_cast<std::size_t>(i)].push_back(other);
                taken[static_cast<std::size_t>(j)] = true;
            }
        }
    }
    return joined;
}

bool CMusicXmlWriter::CanJoinChord(const CStemChunk* stem, const CVerticalEventChunk& event, int staffIndex,
                                   int staffCount)
{
    if (stem == nullptr || event.IsGrace() || stem->GetNoteCount() == 0 || stem->IsBeamed() || stem->IsHidden())
        return false;
    for (const CNoteChunk* note = stem->GetNote(0); note != nullptr; note = stem->GetNextNote(note))
        if (CrossStaffShift(note->GetPosition(), staffIndex, staffCount) != 0)
            return false;
    return true;
}

bool CMusicXmlWriter::DrawAsOneStem(const CStemChunk& a, const CStemChunk& b)
{
    std::int64_t actualA = 1, normalA = 1, actualB = 1, normalB = 1;
    const bool tupletA = a.GetTupletRatio(actualA, normalA);
    const bool tupletB = b.GetTupletRatio(actualB, normalB);
    return a.GetDurationCode() == b.GetDurationCode() && a.GetDots() == b.GetDots() &&
           a.IsStemDown() == b.IsStemDown() && tupletA == tupletB && actualA * normalB == actualB * normalA;
}

void CMusicXmlWriter::WritePitch(CXmlWriter& xml, const CNoteChunk& note)
{
    static constexpr const char* kSteps[] = {"C", "D", "E", "F", "G", "A", "B"};
    // The letter and octave come from the note's place through the clef in force, as the staff shows it.
    const std::int32_t step = StepIndexOf(note);
    const CStemChunk* stem = note.GetStem();
    const int octavaShift = stem != nullptr ? stem->GetOctaveShift() : 0;
    const std::int32_t degree = FloorMod(step, 7);
    const std::int32_t octave = FloorDiv(step, 7);
    // The alteration is what the sounding pitch holds beyond the natural step: the accidental in force (key
    // signature, the accidentals before the note in the measure), carried over a tie from the chain's first note
    // as the MIDI export plays it. A percussion staff's notes sound drum keys and have none.
    std::int32_t alter = 0;
    if (!IsOnPercussionStaff(note)) {
        const std::int32_t natural = kNaturalSemitones[static_cast<std::size_t>(degree)] + (octave + octavaShift) * 12;
        alter = note.GetPitch(false) - natural;
        if (alter < -2 || alter > 2)
            alter = 0;  // no spelling the model makes
    }
    xml.OpenElement("pitch");
    xml.WriteTextElement("step", kSteps[degree]);
    if (alter != 0)
        xml.WriteIntElement("alter", alter);
    xml.WriteIntElement("octave", octave + octavaShift - 1);
    xml.EndElement();
}

void CMusicXmlWriter::WriteRest(CXmlWriter& xml, const CRestChunk& rest, int staffIndex, bool withLyrics)
{
    xml.OpenElement("note");
    xml.OpenElement("rest", true);
    WriteNoteBody(xml, rest, false, false, 0, staffIndex, false);
    if (staffIndex >= 0)
        xml.WriteIntElement("staff", staffIndex + 1);
    WriteNotations(xml, nullptr, rest, true);
    if (withLyrics && rest.GetOwnerEvent() != nullptr)
        WriteLyrics(xml, *rest.GetOwnerEvent());
    xml.EndElement();
}

void CMusicXmlWriter::WriteNoteBody(CXmlWriter& xml, const CDurationChunk& chunk, bool tieStop, bool tieStart,
                                    std::uint8_t accidental, int staffIndex, bool withoutDuration)
{
    if (!withoutDuration)
        xml.WriteIntElement("duration", chunk.ScaleTicks(m_divisions));
    if (tieStop) {
        xml.OpenElement("tie", true, true);
        xml.WriteAttribute("type", "stop");
        xml.CloseStartTag();
    }
    if (tieStart) {
        xml.OpenElement("tie", true, true);
        xml.WriteAttribute("type", "start");
        xml.CloseStartTag();
    }
    xml.WriteIntElement("voice", std::max(chunk.GetVoice(), -1) + 4 * std::max(staffIndex, 0) + 1);
    WriteNoteType(xml, "type", chunk.GetDurationCode());
    for (int dot = 0; dot < std::clamp(chunk.GetDots(), 0, CDurationChunk::kMaxDots); ++dot)
        xml.OpenElement("dot", true);
    WriteAccidental(xml, accidental);
    std::int64_t actual = 1;
    std::int64_t normal = 1;
    if (!withoutDuration && chunk.GetTupletRatio(actual, normal)) {
        xml.OpenElement("time-modification");
        xml.WriteIntElement("actual-notes", static_cast<std::int32_t>(actual));
        xml.WriteIntElement("normal-notes", static_cast<std::int32_t>(normal));
        xml.EndElement();
    }
}

void CMusicXmlWriter::WriteBeams(CXmlWriter& xml, const CStemChunk& stem)
{
    const CBeamChunkData* beam = stem.GetBeam();
    if (beam == nullptr)
        return;
    // Beam levels: k of this stem, p and q of its neighbours in the beam (0 for a missing one).
    const CStemChunk* previous = beam->GetPreviousStem(&stem);
    const CStemChunk* next = beam->GetNextStem(&stem);
    const std::int32_t k = std::max(stem.GetDurationCode() - 4, 0);
    const std::int32_t p = previous != nullptr ? std::max(previous->GetDurationCode() - 4, 0) : 0;
    const std::int32_t q = next != nullptr ? std::max(next->GetDurationCode() - 4, 0) : 0;
    const bool beyondBoth = p < k && q < k;
    // Full beams toward each side, then the same with the hooks of the levels beyond both neighbours on the
    // stem's hook side (0 backward, 1 forward).
    const std::int32_t left = previous == nullptr ? 0 : beyondBoth ? p : std::min(k, p);
    const std::int32_t right = next == nullptr ? 0 : !beyondBoth ? std::min(k, q) : q;
    const std::int32_t hookSide = stem.GetParam(CStemChunk::kParamHalfBeam);
    const std::int32_t leftWithHooks = beyondBoth && hookSide == 0 ? k : left;
    const std::int32_t rightWithHooks = beyondBoth && hookSide == 1 ? k : right;
    const std::int32_t levels = std::max({left, right, leftWithHooks, rightWithHooks});
    for (int i = 0; i < std::min(levels, 6); ++i) {
        const char* value = nullptr;
        if (i < left)
            value = i < right ? "continue" : "end";
        else if (i < right)
            value = "begin";
        else
            value = i < leftWithHooks ? "backward hook" : "forward hook";
        xml.OpenElement("beam", false, true);
        xml.WriteIntAttribute("number", i + 1);
        xml.CloseStartTag();
        xml.WriteText(value);
        xml.EndElement();
    }
}

void CMusicXmlWriter::WriteLyrics(CXmlWriter& xml, const CVerticalEventChunk& event)
{
    const auto& lyrics = event.GetLyrics();
    for (std::size_t k = 0; k < lyrics.size(); ++k) {
        const CLyricEntry& entry = lyrics[k];
        if (entry.empty)
            continue;
        const auto line = static_cast<std::int32_t>(k);
        const bool continues = entry.separator != ' ';
        const auto stored = m_lyricContinuation.find(line);
        const bool before = stored != m_lyricContinuation.end() && stored->second;
        m_lyricContinuation[line] = continues;
        xml.OpenElement("lyric", false, true);
        xml.WriteIntAttribute("number", line + 1);
        xml.CloseStartTag();
        const char* syllabic = before ? (continues ? "middle" : "end") : (continues ? "begin" : "single");
        xml.WriteTextElement("syllabic", syllabic);
        xml.WriteTextElement("text", entry.text);
        xml.EndElement();
    }
}
