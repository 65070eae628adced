// After every kind of transposition the score plays what it prints: for each kind the Transpose dialog offers
// (change pitch with either strategy, change key with its directions or without moving the notes, change clef with
// octaves) and each kind of chord (notes one after another, a chord of one stem, a chord of three voices of one
// event, chords with accidentals of their own or of an earlier note, a second, a chord tied over the barline), the
// pitch each note prints (its staff place through the clef, and its accidental or the one in force from the key
// signature and the measure's earlier notes) is the pitch of its MIDI twin and the pitch the MusicXML export
// writes, spelled with the same letter, alteration and octave.
#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/transpose/TransposeEngine.h"
#include "exchange/MusicXmlWriter.h"
#include "tests/midi/ScoreTwinFixture.h"
#include "notation/TieChunkData.h"
#include "tests/support/ExportedNotes.h"
#include "tests/support/TestFolders.h"

// A namespace of its own: the sources of this test program are compiled in batches.
namespace transposedpitch {

using namespace transpose;

constexpr std::int32_t kOwn = 0x80000;
constexpr std::int32_t kE4 = 32768; // the bottom line of the treble staff
constexpr std::int32_t kC4 = kE4 - 2, kD4 = kE4 - 1, kF4 = kE4 + 1, kG4 = kE4 + 2, kA4 = kE4 + 3;
constexpr int kFlat = CNoteChunk::kFlat, kSharp = CNoteChunk::kSharp, kNatural = CNoteChunk::kNatural;

// ---- the printed pitch, worked out from the page as a reader of the score does ----

struct TSpelling {
    int index = 0; // diatonic index, C0 = 0
    int alteration = 0; // in force for the note
    int pitch = 0;
    bool operator==(const TSpelling&) const = default;
};

int AlterationOfCode(int code)
{
    switch (code & ~CNoteChunk::kParenthesis) {
    case CNoteChunk::kFlat:
        return -1;
    case CNoteChunk::kDoubleFlat:
        return -2;
    case CNoteChunk::kSharp:
        return 1;
    case CNoteChunk::kDoubleSharp:
        return 2;
    default:
        return 0;
    }
}

// The diatonic index of the bottom staff line under each clef kind (E4 under the treble clef).
int BottomLineIndex(int clef)
{
    static constexpr std::array<int, 10> kOffset { 0, 0, -12, -4, -6, -8, 7, -7, -5, -19 };
    return 30 + kOffset[static_cast<std::size_t>(clef >= 0 && clef <= 9 ? clef : 1)];
}

// Every note of the staff in reading order (measures, events, voice slots, the stem's notes from the lowest),
// with the spelling the page shows: accidentals hold to the end of their measure on their step, a note tied over
// keeps the pitch it is tied from.
std::vector<std::pair<const CNoteChunk*, TSpelling>> PrintedNotes(const CSystemManager& grid)
{
    static constexpr std::array<int, 7> kNatural { 0, 2, 4, 5, 7, 9, 11 };
    static constexpr std::array<int, 7> kSharpOrder { 3, 0, 4, 1, 5, 2, 6 };
    static constexpr std::array<int, 7> kFlatOrder { 6, 2, 5, 1, 4, 0, 3 };
    std::vector<std::pair<const CNoteChunk*, TSpelling>> printed;
    std::map<const CNoteChunk*, TSpelling> byNote;
    for (int c = 0; c < grid.GetSystemCount(); ++c) {
        const CMeasure& measure = *grid.GetSystem(c)->GetMeasure(0);
        std::array<int, 7> keyAlteration {};
        if (const CKeySignatureChunk* key = measure.GetKeySignature())
            for (int n = 0; n < std::min<int>(key->GetCount(), 7); ++n) {
                if (key->IsFlats())
                    keyAlteration[static_cast<std::size_t>(kFlatOrder[static_cast<std::size_t>(n)])] = -1;
                else
                    keyAlteration[static_cast<std::size_t>(kSharpOrder[static_cast<std::size_t>(n)])] = 1;
            }
        std::map<int, int> written; // diatonic index -> alteration written earlier in the measure
        int clef
            = measure.GetStartClef() && measure.GetStartClef()->GetType() != 0 ? measure.GetStartClef()->GetType() : 1;
        for (const CMeasureChunk* chunk : measure.GetChunks()) {
            if (const auto* own = dynamic_cast<const CClefChunk*>(chunk)) {
                clef = own->GetType() != 0 ? own->GetType() : 1;
                continue;
            }
            const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
            if (!event)
                continue;
            std::vector<std::pair<const CNoteChunk*, TSpelling>> notes;
            std::map<int, int> own; // the event's own accidentals hold for all its notes on that step
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot)))
                    for (int n = 0; n < stem->GetNoteCount(); ++n) {
                        const CNoteChunk* note = stem->GetNote(n);
                        TSpelling spelling;
                        spelling.index = BottomLineIndex(clef) + (note->GetStepCode() - kE4);
                        if (note->GetAccidental() != 0)
                            own[spelling.index] = AlterationOfCode(note->GetAccidental());
                        notes.emplace_back(note, spelling);
                    }
            for (auto& [note, spelling] : notes) {
                const int degree = spelling.index % 7;
                if (const auto mine = own.find(spelling.index); mine != own.end())
                    spelling.alteration = mine->second;
                else if (const auto earlier = written.find(spelling.index); earlier != written.end())
                    spelling.alteration = earlier->second;
                else
                    spelling.alteration = keyAlteration[static_cast<std::size_t>(degree)];
                spelling.pitch
                    = 12 * (spelling.index / 7 + 1) + kNatural[static_cast<std::size_t>(degree)] + spelling.alteration;
                if (const CNoteChunk* from = note->GetTiedFromNote(); from && byNote.count(from))
                    spelling = { spelling.index, byNote[from].alteration,
                        spelling.pitch - spelling.alteration + byNote[from].alteration };
                byNote[note] = spelling;
                printed.emplace_back(note, spelling);
            }
            for (const auto& [index, alteration] : own)
                written[index] = alteration;
        }
    }
    return printed;
}

// ---- the cases ----

struct TNote {
    std::int32_t step;
    int accidental = 0;
};
// One event: its voices (a voice of several notes is a chord of one stem), at a measure and position.
struct TEvent {
    int column;
    std::int32_t position;
    std::vector<std::vector<TNote>> voices;
};
struct TChordKind {
    const char* name;
    int key; // sharps (positive) or flats (negative)
    std::vector<TEvent> events;
    bool tied = false; // the last event of column 0 is tied note by note to the first of column 1
};

const std::vector<TChordKind>& ChordKinds()
{
    static const std::vector<TChordKind> kinds = {
        { "three quarters C E G", 0,
            { { 0, 1000, { { { kC4 } } } }, { 0, 7000, { { { kE4 } } } }, { 0, 13000, { { { kG4 } } } } } },
        { "a chord of one stem C E G", 0, { { 0, 1000, { { { kC4 }, { kE4 }, { kG4 } } } } } },
        { "a chord of three voices C E G", 0, { { 0, 1000, { { { kC4 } }, { { kE4 } }, { { kG4 } } } } } },
        { "a chord with a flat C Eb G", 0, { { 0, 1000, { { { kC4 }, { kE4, kFlat }, { kG4 } } } } } },
        { "an F sharp, then a chord D F A", 0,
            { { 0, 1000, { { { kF4, kSharp } } } }, { 0, 7000, { { { kD4 }, { kF4 }, { kA4 } } } } } },
        { "a second E F", 0, { { 0, 1000, { { { kE4 }, { kF4 } } } } } },
        { "a chord with a natural in G major D F A", 1, { { 0, 1000, { { { kD4 }, { kF4, kNatural }, { kA4 } } } } } },
        { "a chord in E flat major Eb G Bb", -3, { { 0, 1000, { { { kE4 }, { kG4 }, { kA4 + 1 } } } } } },
        { "a chord tied over the barline C E G#", 0,
            { { 0, 25000, { { { kC4 }, { kE4 }, { kG4, kSharp } } } }, { 1, 1000, { { { kC4 }, { kE4 }, { kG4 } } } } },
            true },
    };
    return kinds;
}

struct TTransposition {
    const char* name;
    int type;
    int amount; // semitones, fifths of the key change, or the new clef kind
    int direction; // direction, or the octaves of a clef change
    int strategy = kKeepLineSpace;
    int shift = 0; // semitones every note moves by
    bool uniform = true; // false: the notes keep their places under a new key, so they move by different amounts
};

const std::vector<TTransposition>& Transpositions()
{
    static const std::vector<TTransposition> list = {
        { "pitch +2", kChangePitch, 2, kClosest, kKeepLineSpace, 2 },
        { "pitch +2 linked to the key", kChangePitch, 2, kClosest, kLinkAccidentalsToKey, 2 },
        { "pitch -1", kChangePitch, -1, kClosest, kKeepLineSpace, -1 },
        { "pitch +1 linked to the key", kChangePitch, 1, kClosest, kLinkAccidentalsToKey, 1 },
        { "pitch +6", kChangePitch, 6, kClosest, kKeepLineSpace, 6 },
        { "pitch -12", kChangePitch, -12, kClosest, kKeepLineSpace, -12 },
        { "key two fifths up, closest", kChangeKey, 2, kClosest, kKeepLineSpace, 2 },
        { "key two fifths down, down", kChangeKey, -2, kDown, kKeepLineSpace, -2 },
        { "key six fifths up, up", kChangeKey, 6, kUp, kKeepLineSpace, 6 },
        { "key three fifths down, closest, linked", kChangeKey, -3, kClosest, kLinkAccidentalsToKey, 3 },
        { "key two fifths up, notes kept", kChangeKey, 2, kNoDirection, kKeepLineSpace, 0, false },
        { "clef to bass", kChangeClef, 2, 0, kKeepLineSpace, 0 },
        { "clef to alto an octave down", kChangeClef, 4, -1, kKeepLineSpace, -12 },
    };
    return list;
}

// ---- the score ----

class ChordScore {
public:
    explicit ChordScore(const TChordKind& kind)
        : m_doc(1, 2)
    {
        CSystemManager& grid = m_doc.Grid();
        for (int c = 0; c < 2; ++c)
            if (kind.key != 0) {
                auto* key = new CKeySignatureChunk(m_doc.NewId());
                key->SetValues(static_cast<std::uint8_t>(std::abs(kind.key)),
                    kind.key < 0 ? CKeySignatureChunk::kFlats : CKeySignatureChunk::kSharps, 0);
                key->AddMeasure(&m_doc.At(c));
            }
        grid.GetStaff(0)->LinkKeySignatures();
        std::vector<std::vector<CNoteChunk*>> madeEvents;
        for (const TEvent& wanted : kind.events) {
            CVerticalEventChunk* event = m_doc.AddEvent(wanted.column, wanted.position);
            std::vector<CNoteChunk*> made;
            for (std::size_t v = 0; v < wanted.voices.size(); ++v) {
                auto* stem = new CStemChunk(m_doc.NewId(), 4, 0);
                EXPECT_TRUE(event->AddVoiceChunk(stem, static_cast<int>(v)));
                for (const TNote& note : wanted.voices[v]) {
                    CNoteChunk* head = stem->AddNote(m_doc.NewId(), kOwn | note.step);
                    head->SetAccidental(static_cast<std::uint8_t>(note.accidental));
                    made.push_back(head);
                }
            }
            madeEvents.push_back(made);
        }
        if (kind.tied) {
            const std::vector<CNoteChunk*>& from = madeEvents[madeEvents.size() - 2];
            const std::vector<CNoteChunk*>& to = madeEvents.back();
            for (std::size_t n = 0; n < from.size() && n < to.size(); ++n) {
                auto* tie = new CTieChunkData(m_doc.NewId());
                tie->SetStaff(grid.GetStaff(0));
                EXPECT_TRUE(tie->AddNote(from[n]));
                EXPECT_TRUE(tie->AddNote(to[n]));
            }
        }
        for (int c = 0; c < 2; ++c) {
            m_doc.At(c).UpdateVerticalEvents();
            m_doc.At(c).HandClefsToEvents();
        }
        m_doc.document.SetMidi(std::make_unique<CMidi>());
        m_doc.document.GetMidi()->AttachScore(&m_doc.Score());
    }

    CSystemManager& Grid() { return m_doc.Grid(); }
    CScore& Score() { return m_doc.Score(); }

    void Transpose(const TChordKind& kind, const TTransposition& how, bool& failed)
    {
        TTransposeRun run;
        run.type = how.type;
        run.strategy = how.strategy;
        run.oldKey = kind.key;
        run.newKey = how.type == kChangeKey ? kind.key + how.amount : kind.key;
        run.oldClef = 1;
        CTransposeEngine engine({ &m_doc.At(0), &m_doc.At(1) }, run);
        m_doc.Transaction().Begin(44184);
        engine.Transpose(m_doc.Transaction(), how.amount, how.direction, false);
        m_doc.Transaction().End();
        failed = engine.Failed();
    }

    // The pitch of the note's MIDI twin, -1 when it has none.
    int PlayedPitch(const CNoteChunk& note)
    {
        const CMeasure* measure = note.GetStem() ? note.GetStem()->GetMeasure() : nullptr;
        const CMidiMeasure* twin = measure ? measure->GetMidiMeasure() : nullptr;
        const auto* played = twin
            ? dynamic_cast<const CMidiNote*>(twin->FindEventById(static_cast<std::int32_t>(note.GetId())))
            : nullptr;
        return played ? played->GetPitch() : -1;
    }

private:
    twintest::TwinDocument m_doc;
};

std::string Spelled(const TSpelling& spelling)
{
    static constexpr const char* kLetters = "CDEFGAB";
    return std::string(1, kLetters[spelling.index % 7]) + std::to_string(spelling.alteration) + "/"
        + std::to_string(spelling.index / 7);
}

class TransposedPitch : public ::testing::TestWithParam<std::tuple<int, int>> { };

TEST_P(TransposedPitch, ThePagePrintsWhatTheMidiTwinAndTheMusicXmlExportPlay)
{
    const TChordKind& kind = ChordKinds()[static_cast<std::size_t>(std::get<0>(GetParam()))];
    const TTransposition& how = Transpositions()[static_cast<std::size_t>(std::get<1>(GetParam()))];
    SCOPED_TRACE(std::string(kind.name) + ", " + how.name);
    ChordScore score(kind);
    const auto before = PrintedNotes(score.Grid());
    for (const auto& [note, spelling] : before)
        ASSERT_EQ(score.PlayedPitch(*note), spelling.pitch) << "before: " << Spelled(spelling);

    bool failed = false;
    score.Transpose(kind, how, failed);
    EXPECT_FALSE(failed);

    const auto after = PrintedNotes(score.Grid());
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t n = 0; n < after.size(); ++n) {
        const auto& [note, spelling] = after[n];
        if (how.uniform) {
            EXPECT_EQ(spelling.pitch, before[n].second.pitch + how.shift)
                << "note " << n << " prints " << Spelled(spelling);
        }
        EXPECT_EQ(score.PlayedPitch(*note), spelling.pitch) << "note " << n << " prints " << Spelled(spelling);
    }

    const std::filesystem::path path = testsupport::FreshOutputFolder("transposed-pitch") / "score.xml";
    std::string error;
    ASSERT_TRUE(ExportScoreAsMusicXml(score.Score(), path.string(), TMusicXmlOptions{}, &error)) << error;
    const std::vector<testsupport::TMusicXmlNote> written = testsupport::ReadMusicXmlNotes(path, &error);
    ASSERT_EQ(written.size(), after.size()) << error;
    for (std::size_t n = 0; n < after.size(); ++n) {
        const TSpelling& spelling = after[n].second;
        EXPECT_EQ(written[n].step, "CDEFGAB"[spelling.index % 7]) << "note " << n << " prints " << Spelled(spelling);
        EXPECT_EQ(written[n].alter, spelling.alteration) << "note " << n << " prints " << Spelled(spelling);
        EXPECT_EQ(written[n].octave, spelling.index / 7) << "note " << n << " prints " << Spelled(spelling);
        EXPECT_EQ(written[n].pitch, spelling.pitch) << "note " << n;
    }
    // Notes that start together are one chord (every chord here is drawn as one stem): the first opens it.
    for (std::size_t n = 0; n < written.size(); ++n) {
        const bool sameOnset = n > 0 && written[n].onset == written[n - 1].onset;
        EXPECT_EQ(written[n].chord, sameOnset) << "note " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, TransposedPitch,
    ::testing::Combine(::testing::Range(0, static_cast<int>(ChordKinds().size())),
        ::testing::Range(0, static_cast<int>(Transpositions().size()))));

}  // namespace transposedpitch
