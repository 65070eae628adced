// Reads the notes of an exported file back (onsets through the time cursor of "backup" and "forward") and
// compares them, measure by measure, with the notes of the score.
#include <algorithm>
#include <tuple>

#include <gtest/gtest.h>

#include "exchange/MusicXmlWriter.h"
#include "exchange/XmlWriter.h"
#include "notation/DurationChunk.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "core/TypeTags.h"
#include "shell/Parlivento4Doc.h"
#include "tests/exchange/MusicXmlFixture.h"
#include "tests/support/ScoreGenerator.h"

using namespace musicxmltest;

namespace {

// One sounding note or rest: staff (1-based within the MusicXML part), onset and duration in divisions, MIDI
// pitch (-1 for a rest).
using Sound = std::tuple<int, std::int64_t, std::int64_t, int>;

// FromScore divides score time positions by this to turn them into quarters, then counts those in
// divisions: with 8 divisions, position 21504 becomes 21504 * 8 / 43008 = 4.
constexpr std::int64_t kQuarterUnits = 43008;

// Combines octave, step and alter so that C in octave 4 gives 12 * 5 + 0 = 60, and B flat in
// octave 3 gives 12 * 4 + 11 - 1 = 58.
int MidiPitch(const XmlNode& pitch)
{
    // The position of a letter here is the index into kSemitones, so the two must keep the same
    // order.
    static const std::string kSteps = "CDEFGAB";
    static constexpr int kSemitones[] = {0, 2, 4, 5, 7, 9, 11};
    const std::size_t step = kSteps.find(pitch.ChildText("step"));
    // A letter outside the table yields -100, which stays distinct from the -1 that marks a rest.
    if (step == std::string::npos)
        return -100;
    const int alter = pitch.Has("alter") ? std::stoi(pitch.ChildText("alter")) : 0;
    return 12 * (std::stoi(pitch.ChildText("octave")) + 1) + kSemitones[step] + alter;
}

// Walks the children in document order, because each onset depends on every duration before it.
// With two voices of 16 divisions, the first moves the cursor to 16, a backup of 16 returns it to
// 0, and the second voice starts there.
std::vector<Sound> ReadBack(const XmlNode& measure)
{
    std::vector<Sound> sounds;
    std::int64_t cursor = 0;
    std::int64_t lastOnset = 0;
    for (const XmlNode& child : measure.children) {
        const std::int64_t duration = child.Has("duration") ? std::stoll(child.ChildText("duration")) : 0;
        if (child.name == "backup") {
            cursor -= duration;
        } else if (child.name == "forward") {
            cursor += duration;
        } else if (child.name == "note" && !child.Has("grace")) {
            // A chord member shares the onset of the note before it and leaves the cursor alone.
            // For a three-note chord of duration 8 at cursor 16, all three get onset 16 and the
            // cursor ends at 24, not 40.
            const std::int64_t onset = child.Has("chord") ? lastOnset : cursor;
            if (!child.Has("chord"))
                cursor += duration;
            lastOnset = onset;
            const int staff = child.Has("staff") ? std::stoi(child.ChildText("staff")) : 1;
            sounds.emplace_back(staff, onset, duration, child.Has("rest") ? -1 : MidiPitch(child.Child("pitch")));
        }
    }
    // The file and the score list simultaneous voices in their own orders, so both sides are
    // sorted before comparison. Duplicates are kept, so a note written twice still shows up as a
    // difference.
    std::sort(sounds.begin(), sounds.end());
    return sounds;
}

// Builds the expected side from the staves of one exported part; a staff's place in the vector,
// plus one, must match the staff number that ReadBack finds.
std::vector<Sound> FromScore(const std::vector<CStaff*>& staves, int index, std::int64_t divisions)
{
    std::vector<Sound> sounds;
    for (std::size_t s = 0; s < staves.size(); ++s) {
        const CMeasure* measure = staves[s]->GetMeasure(index);
        for (const CMeasureChunk* chunk : measure->GetChunks()) {
            // The tag check has to come before the cast, since only "vert" chunks are vertical
            // events.
            if (chunk->GetTag() != MakeTag("vert"))
                continue;
            const auto& event = static_cast<const CVerticalEventChunk&>(*chunk);
            // Grace events are left out here just as ReadBack skips grace notes; the two filters
            // must change together.
            if (event.IsGrace())
                continue;
            // Multiplying before the integer division keeps fractions of a quarter: 64512 * 8 /
            // 43008 = 12, whereas dividing first would give 8.
            const std::int64_t onset = event.GetTimePosition() * divisions / kQuarterUnits;
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                const CDurationChunk* voice = event.GetVoiceChunk(slot);
                if (voice == nullptr)
                    continue;
                const std::int64_t duration = voice->ScaleTicks(static_cast<std::int32_t>(divisions));
                const int staff = static_cast<int>(s) + 1;
                // A voice without a stem chunk counts as a single rest; only past this test is the
                // cast to CStemChunk valid.
                if (voice->GetTag() != MakeTag("stem")) {
                    sounds.emplace_back(staff, onset, duration, -1);
                    continue;
                }
                const auto& stem = static_cast<const CStemChunk&>(*voice);
                for (int n = 0; n < stem.GetNoteCount(); ++n)
                    sounds.emplace_back(staff, onset, duration, stem.GetNote(n)->GetPitch());
            }
        }
    }
    std::sort(sounds.begin(), sounds.end());
    return sounds;
}

}  // namespace

TEST(MusicXmlReadBackTest, NotesReadBackAsTheScoreHoldsThem)
{
    CParlivento4Doc document;
    document.SetScore(std::make_unique<CScore>());
    CScore& score = *document.GetScore();
    testsupport::ScoreGeneratorOptions options;
    options.staves = 3;
    options.columns = 24;
    testsupport::GenerateScore(score, options);
    CPart& part = *score.GetPart(0);
    CSystemManager& grid = *part.GetSystemManager();
    // With the flags on these two staves, the three staves are expected to come out as two
    // MusicXML parts, as asserted below.
    grid.GetStaff(1)->SetConnectionFlags(0x307);
    grid.GetStaff(2)->SetConnectionFlags(0x507);
    // A second voice in every third measure of the top and bottom staves: a half note beside the first event.
    std::uint32_t nextId = score.GetIdCounter().load() + 1000;
    for (int column = 0; column < grid.GetSystemCount(); column += 3) {
        for (int staff : {0, 2}) {
            CMeasure& measure = *grid.GetSystem(column)->GetMeasure(staff);
            for (CMeasureChunk* chunk : measure.GetChunks()) {
                if (chunk->GetTag() != MakeTag("vert"))
                    continue;
                auto* stem = new CStemChunk(++nextId, 3, 0);
                static_cast<CVerticalEventChunk*>(chunk)->AddVoiceChunk(stem, 1);
                stem->AddNote(++nextId, OwnStaffWord(-3));
                // Only the first vertical event of the measure gets the extra voice.
                break;
            }
            measure.UpdateVerticalEvents();
            measure.UpdateAccidentals();
        }
    }
    // The ids above were taken from a local counter, so the score's own counter is moved up to the
    // last one used before anything else draws from it.
    score.GetIdCounter().store(nextId);
    score.Repaginate();

    CMusicXmlWriter writer(score, "readback.xml", {});
    CXmlWriter xml;
    writer.WriteDocument(xml, 0);
    const XmlNode exported = ParseXml(std::string(xml.GetText()));
    ASSERT_EQ(writer.GetParts().size(), 2u);
    const std::int64_t divisions = writer.GetDivisions();
    EXPECT_EQ(divisions, CMusicXmlWriter::ComputeDivisions(part));
    int compared = 0;
    for (const TMusicXmlPart& musicPart : writer.GetParts()) {
        const auto measures = MeasuresOf(exported, musicPart.id);
        // A fatal check, because the loop below indexes measures by system number.
        ASSERT_EQ(static_cast<int>(measures.size()), grid.GetSystemCount());
        for (int index = 0; index < grid.GetSystemCount(); ++index) {
            const std::vector<Sound> expected = FromScore(musicPart.staves, index, divisions);
            EXPECT_EQ(ReadBack(*measures[static_cast<std::size_t>(index)]), expected)
                << musicPart.id << " measure " << index + 1;
            compared += static_cast<int>(expected.size());
        }
    }
    // Two empty lists compare equal, so this guards against a test that passes without comparing
    // anything: more than 288 sounds must have been checked.
    EXPECT_GT(compared, 24 * 3 * 4);
}
