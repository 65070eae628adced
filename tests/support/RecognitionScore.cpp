// The generated music of the recognition acceptance pages: several instruments of one part (a melody on a treble
// staff, sometimes a bass instrument, and a piano on two braced staves), in any key from seven flats to seven sharps
// and one of six meters, every measure full. The music is first planned as plain data from the seed (rhythm, pitches,
// beams, triplets, ties, slurs, dynamics), then built into the score; the plan is built once into a scratch score to
// find how many measures fill the pages asked for, and then for those measures into the caller's score.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "notation/BarlineChunk.h"
#include "notation/BeamChunkData.h"
#include "notation/ClefChunk.h"
#include "notation/DynaSymbolChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/LongChunkDataFactory.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/SlurChunkData.h"
#include "notation/StemChunk.h"
#include "notation/TieChunkData.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/TupletChunkData.h"
#include "notation/VerticalEventChunk.h"
#include "core/TypeTags.h"
#include "render/ScorePage.h"
#include "score/Measure.h"
#include "score/ModelDocument.h"
#include "score/PageLayout.h"
#include "score/PageTemplates.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/StaffGroups.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/support/ScoreDrawing.h"
#include "tests/support/ScoreGenerator.h"
#include "undo/OperationTransaction.h"

namespace testsupport {

namespace {

constexpr std::int64_t kWhole = CTimeSignatureChunk::kWholeNote;
constexpr std::int64_t kQuarter = kWhole / 4;
constexpr std::int64_t kEighth = kWhole / 8;
constexpr std::int64_t kSixteenth = kWhole / 16;
constexpr std::int64_t kThirtySecond = kWhole / 32;

// A note's position word: the own-staff flag with the step code, 32768 for the bottom line and one more per half
// space upward.
constexpr std::int32_t kOwnStaff = 0x80000;
constexpr std::int32_t kBottomLine = 32768;
// Four steps below the bottom line of the own staff, as a symbol's vertical position word (steps x 256).
constexpr std::uint32_t kDynamicWord = static_cast<std::uint32_t>(kOwnStaff | (kBottomLine - 5)) << 8;
// The page unit's staff space of the default staff size.
constexpr double kSpace = CMeasure::kDefaultStaffSpacing;

struct TMeter {
    int numerator, denominator;
};
constexpr std::array<TMeter, 6> kMeters{{{2, 4}, {3, 4}, {4, 4}, {6, 8}, {3, 8}, {2, 2}}};

// One event of one staff: a note or chord (steps in half spaces above the bottom line, lowest first) or a rest.
struct TPlannedEvent {
    std::int64_t onset = 0;  // ticks from the measure's start
    std::int64_t length = 0;
    int code = 4;            // 2 whole, 3 half, 4 quarter, 5 eighth, 6 sixteenth, 7 thirty-second
    int dots = 0;
    bool rest = false;
    int beam = -1;           // events of one beam share a number within their measure
    int triplet = -1;        // events of one triplet share a number within their measure
    bool tieOut = false;     // the lowest note is tied to the same note of the next event
    std::vector<int> steps;
};

struct TPlannedMeasure {
    std::vector<TPlannedEvent> events;
    int dynamic = 0;                  // 0 none, else the kind (4 pp .. 9 ff) under the first event
    int slurFirst = -1, slurLast = -1;  // a slur over these events
};

struct TInstrumentStaff {
    const char* name;
    std::uint8_t clef;
    bool piano;
};

// Plain random numbers of the seed, the same on every platform.
class CDice {
public:
    explicit CDice(std::uint32_t seed) : m_engine(seed) {}
    int Below(int n) { return static_cast<int>(m_engine() % static_cast<std::uint32_t>(n)); }
    bool Chance(int percent) { return Below(100) < percent; }
    int Between(int low, int high) { return low + Below(high - low + 1); }

private:
    std::mt19937 m_engine;
};

// One beat's rhythm: the values of its events in order, with which are rests, which share a beam and a triplet.
struct TFigure {
    std::vector<std::pair<int, int>> values;  // code, dots
    std::vector<bool> rests;
    bool beamed = false;
    bool triplet = false;
};

std::int64_t Ticks(int code, int dots)
{
    std::int64_t ticks = kWhole >> (code - 2);
    std::int64_t add = ticks;
    for (int d = 0; d < dots; ++d) {
        add /= 2;
        ticks += add;
    }
    return ticks;
}

TFigure Figure(std::vector<std::pair<int, int>> values, bool beamed, std::vector<bool> rests = {},
               bool triplet = false)
{
    if (rests.empty())
        rests.assign(values.size(), false);
    return TFigure{std::move(values), std::move(rests), beamed, triplet};
}

// A figure filling one quarter beat (simple meters).
TFigure QuarterFigure(CDice& dice)
{
    switch (dice.Below(20)) {
    case 0: case 1: case 2: case 3: return Figure({{4, 0}}, false);
    case 4: case 5: return Figure({{4, 0}}, false, {true});
    case 6: case 7: case 8: case 9: return Figure({{5, 0}, {5, 0}}, true);
    case 10: case 11: return Figure({{6, 0}, {6, 0}, {6, 0}, {6, 0}}, true);
    case 12: return Figure({{5, 0}, {6, 0}, {6, 0}}, true);
    case 13: return Figure({{6, 0}, {6, 0}, {5, 0}}, true);
    case 14: case 15: return Figure({{5, 1}, {6, 0}}, true);
    case 16: case 17: return Figure({{5, 0}, {5, 0}, {5, 0}}, true, {}, true);
    case 18: return Figure({{7, 0}, {7, 0}, {6, 0}, {5, 0}}, true);
    default: return Figure({{5, 0}, {5, 0}}, false, {true, false});
    }
}

// A figure filling one dotted-quarter beat (6/8 and 3/8).
TFigure DottedQuarterFigure(CDice& dice)
{
    switch (dice.Below(14)) {
    case 0: case 1: case 2: case 3: return Figure({{5, 0}, {5, 0}, {5, 0}}, true);
    case 4: case 5: return Figure({{4, 1}}, false);
    case 6: case 7: return Figure({{4, 0}, {5, 0}}, false);
    case 8: case 9: return Figure({{5, 0}, {6, 0}, {6, 0}, {5, 0}}, true);
    case 10: return Figure({{6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}}, true);
    case 11: return Figure({{4, 1}}, false, {true});
    case 12: return Figure({{5, 1}, {6, 0}, {5, 0}}, true);
    default: return Figure({{5, 0}, {5, 0}, {5, 0}}, false, {true, false, false});
    }
}

// Plans the music of every staff, column by column.
class CPlanner {
public:
    CPlanner(std::uint32_t seed, const TMeter& meter, std::vector<TInstrumentStaff> staves)
        : m_dice(seed * 7919u + 17u), m_meter(meter), m_staves(std::move(staves)), m_steps(m_staves.size(), 4)
    {
    }

    // The measures of column k for every staff.
    std::vector<TPlannedMeasure> Column()
    {
        std::vector<TPlannedMeasure> column;
        for (std::size_t s = 0; s < m_staves.size(); ++s)
            column.push_back(Measure(s));
        return column;
    }

private:
    TPlannedMeasure Measure(std::size_t staff)
    {
        TPlannedMeasure measure;
        const bool compound = m_meter.denominator == 8;
        const std::int64_t length = kWhole * m_meter.numerator / m_meter.denominator;
        std::int64_t at = 0;
        int beams = 0, triplets = 0;
        while (at < length) {
            const std::int64_t left = length - at;
            TFigure figure;
            // Long values now and then: a whole note filling 4/4 or 2/2, a dotted half filling 3/4 or 6/8, a half.
            if (at == 0 && left == kWhole && m_dice.Chance(8))
                figure = Figure({{2, 0}}, false, {m_dice.Chance(20)});
            else if (at == 0 && left == Ticks(3, 1) && m_dice.Chance(10))
                figure = Figure({{3, 1}}, false);
            else if (!compound && left >= 2 * kQuarter && at % (2 * kQuarter) == 0 && m_dice.Chance(15))
                figure = Figure({{3, 0}}, false, {m_dice.Chance(15)});
            else
                figure = compound ? DottedQuarterFigure(m_dice) : QuarterFigure(m_dice);
            const int beam = figure.beamed ? beams++ : -1;
            const int triplet = figure.triplet ? triplets++ : -1;
            for (std::size_t i = 0; i < figure.values.size(); ++i) {
                TPlannedEvent event;
                event.onset = at;
                event.code = figure.values[i].first;
                event.dots = figure.values[i].second;
                event.length = Ticks(event.code, event.dots) * (figure.triplet ? 2 : 3) / 3;
                event.rest = figure.rests[i];
                event.beam = beam;
                event.triplet = triplet;
                if (!event.rest)
                    event.steps = Chord(staff, figure.beamed);
                at += event.length;
                measure.events.push_back(std::move(event));
            }
        }
        Ties(measure);
        if (m_dice.Chance(30))
            measure.dynamic = m_dice.Between(4, 9);
        Slur(measure);
        return measure;
    }

    // The next chord of the staff: a step of a random walk, mostly on the staff and within two ledger lines, with
    // a third, a fifth or an octave above now and then (more often in the piano).
    std::vector<int> Chord(std::size_t staff, bool beamed)
    {
        int& step = m_steps[staff];
        step += m_dice.Between(-3, 3);
        if (step < -3 || step > 11)
            step = m_dice.Between(1, 7);
        std::vector<int> steps{step};
        const int chance = (m_staves[staff].piano ? 40 : 15) / (beamed ? 2 : 1);
        if (m_dice.Chance(chance)) {
            switch (m_dice.Below(4)) {
            case 0: steps.push_back(step + 2); break;
            case 1: steps.push_back(step + 4); break;
            case 2: steps.push_back(step + 2), steps.push_back(step + 4); break;
            default: steps.push_back(step + 7); break;
            }
            while (steps.back() > 12) {  // no more than two ledger lines above
                for (int& s : steps)
                    s -= 7;
            }
        }
        return steps;
    }

    // A tie now and then between neighbouring notes of the measure: the second takes the first's lowest note.
    void Ties(TPlannedMeasure& measure)
    {
        for (std::size_t i = 0; i + 1 < measure.events.size(); ++i) {
            TPlannedEvent& a = measure.events[i];
            TPlannedEvent& b = measure.events[i + 1];
            if (a.rest || b.rest || !m_dice.Chance(10))
                continue;
            const int shift = a.steps.front() - b.steps.front();
            if (b.steps.back() + shift > 12)
                continue;  // the chord would climb beyond two ledger lines
            for (int& s : b.steps)
                s += shift;
            a.tieOut = true;
        }
    }

    // A slur over two to four notes of the measure now and then, from a note to a note.
    void Slur(TPlannedMeasure& measure)
    {
        const int count = static_cast<int>(measure.events.size());
        if (count < 2 || !m_dice.Chance(30))
            return;
        const int first = m_dice.Below(count - 1);
        const int last = std::min(count - 1, first + m_dice.Between(1, 3));
        if (measure.events[static_cast<std::size_t>(first)].rest || measure.events[static_cast<std::size_t>(last)].rest)
            return;
        measure.slurFirst = first;
        measure.slurLast = last;
    }

    CDice m_dice;
    TMeter m_meter;
    std::vector<TInstrumentStaff> m_staves;
    std::vector<int> m_steps;
};

// The horizontal place of every onset of a column, spaced by the shortest value that follows it, and the column's
// width; places in the column's 0..32768 units.
struct TColumnSpacing {
    std::vector<std::int64_t> onsets;
    std::vector<std::int32_t> places;
    std::int32_t width = 0;

    std::int32_t PlaceOf(std::int64_t onset) const
    {
        const auto it = std::lower_bound(onsets.begin(), onsets.end(), onset);
        return places[static_cast<std::size_t>(it - onsets.begin())];
    }
};

TColumnSpacing SpaceColumn(const std::vector<TPlannedMeasure>& column, std::int64_t length)
{
    TColumnSpacing spacing;
    for (const TPlannedMeasure& measure : column)
        for (const TPlannedEvent& event : measure.events)
            spacing.onsets.push_back(event.onset);
    std::sort(spacing.onsets.begin(), spacing.onsets.end());
    spacing.onsets.erase(std::unique(spacing.onsets.begin(), spacing.onsets.end()), spacing.onsets.end());
    const double lead = 1.6 * kSpace;
    std::vector<double> at;
    double x = lead;
    for (std::size_t i = 0; i < spacing.onsets.size(); ++i) {
        at.push_back(x);
        // The shortest value sounding from this onset sets the room after it.
        std::int64_t shortest = (i + 1 < spacing.onsets.size() ? spacing.onsets[i + 1] : length) - spacing.onsets[i];
        bool dotted = false;
        for (const TPlannedMeasure& measure : column)
            for (const TPlannedEvent& event : measure.events)
                if (event.onset == spacing.onsets[i]) {
                    shortest = std::min(shortest, event.length);
                    dotted = dotted || event.dots > 0;
                }
        x += kSpace * (1.3 + 0.75 * std::log2(static_cast<double>(shortest) / kThirtySecond) + (dotted ? 0.5 : 0));
    }
    x += 0.6 * kSpace;
    spacing.width = static_cast<std::int32_t>(std::lround(x));
    for (double place : at)
        spacing.places.push_back(static_cast<std::int32_t>(std::lround(place / x * 32768)));
    return spacing;
}

class CBuilder {
public:
    CBuilder(CScore& score) : m_score(score), m_transaction(score.GetDocument(), nullptr, &score.GetIdCounter())
    {
        // No undo stack: the creation calls change the score directly and record nothing.
        m_transaction.SetExplicitScore(&score);
    }

    // `extra` widens the columns (page units), for the clef, key and time at the start of a row.
    CPart& Build(const std::vector<TInstrumentStaff>& staves, const TMeter& meter, int fifths,
                 const std::vector<std::vector<TPlannedMeasure>>& columns, const std::vector<std::int32_t>& extra)
    {
        CPart* part = &AddEmptyPart(m_score, "Recognition");
        part->SetPageTemplates(CPageTemplates(CPageLayout::kA4, CPageLayout::kPortrait));
        CSystemManager& grid = *part->GetSystemManager();
        for (std::size_t s = 1; s < staves.size(); ++s) {
            const int index = static_cast<int>(s);
            grid.InsertStaff(NewId(), CStaff::kMainStaff, index);
            CMeasure::Attach(std::make_unique<CMeasure>(NewId()), grid.GetSystem(0), grid.GetStaff(index))
                ->SetVisible(true);
        }
        const std::int64_t length = kWhole * meter.numerator / meter.denominator;
        std::vector<TColumnSpacing> spacings;
        for (std::size_t k = 0; k < columns.size(); ++k) {
            spacings.push_back(SpaceColumn(columns[k], length));
            spacings.back().width += extra[k];
        }
        grid.GetSystem(0)->SetWidth(spacings.front().width);
        for (std::size_t k = 1; k < columns.size(); ++k)
            grid.CreateSystem(static_cast<int>(k), spacings[k].width, CBarlineChunk::kSingle);
        grid.NewTimeSignature(NewId(), grid.GetSystem(0))->SetValues(meter.numerator, meter.denominator, false);
        grid.LinkTimeSignatures();
        for (std::size_t s = 0; s < staves.size(); ++s) {
            if (staves[s].piano && s + 1 < staves.size() && staves[s + 1].piano)
                BraceStaves(grid, static_cast<int>(s), static_cast<int>(s) + 1);
        }

        for (int s = 0; s < grid.GetStaffCount(); ++s) {
            CStaff* staff = grid.GetStaff(s);
            staff->SetName(staves[static_cast<std::size_t>(s)].name);
            CMeasure& first = *grid.GetSystem(0)->GetMeasure(s);
            auto* clef = new CClefChunk(NewId(), staves[static_cast<std::size_t>(s)].clef);
            clef->SetPosition(0);
            first.AddChunk(clef);
            auto* key = new CKeySignatureChunk(NewId());
            key->SetValues(static_cast<std::uint8_t>(std::abs(fifths)),
                           fifths > 0 ? CKeySignatureChunk::kSharps
                                      : fifths < 0 ? CKeySignatureChunk::kFlats : std::uint8_t{0},
                           0);
            key->AddMeasure(&first);
            std::vector<std::vector<CDurationChunk*>> made;
            for (std::size_t k = 0; k < columns.size(); ++k)
                made.push_back(FillMeasure(*grid.GetSystem(static_cast<int>(k))->GetMeasure(s),
                                           columns[k][static_cast<std::size_t>(s)], spacings[k]));
            staff->UpdateClefChains();
            staff->LinkKeySignatures();
            // The triplets collect their members when the staff's spanning objects are built; the times of the
            // events follow from the members' values after that.
            staff->BuildSpanningSegments();
            for (std::size_t k = 0; k < columns.size(); ++k) {
                CMeasure& measure = *grid.GetSystem(static_cast<int>(k))->GetMeasure(s);
                measure.UpdateVerticalEvents();
                // The notes were placed before the key was linked: their pitches take its accidentals now.
                measure.UpdateAccidentals();
            }
            AddTies(columns, s, made);
            staff->BuildSpanningSegments();
        }
        part->RenumberMeasures();
        return *part;
    }

private:
    std::uint32_t NewId() { return m_score.GetIdCounter().fetch_add(1) + 1; }

    // The events, beams, triplets, slur and dynamic of one measure; the duration objects made, one per event.
    std::vector<CDurationChunk*> FillMeasure(CMeasure& measure, const TPlannedMeasure& plan,
                                             const TColumnSpacing& spacing)
    {
        m_transaction.Begin(0);
        std::vector<CDurationChunk*> made;
        std::vector<std::int32_t> places;
        for (const TPlannedEvent& planned : plan.events) {
            auto* event = new CVerticalEventChunk(NewId());
            const std::int32_t place = spacing.PlaceOf(planned.onset);
            event->SetPosition(place);
            places.push_back(place);
            measure.AddChunk(event);
            CDurationChunk* chunk = nullptr;
            if (planned.rest) {
                chunk = new CRestChunk(NewId(), planned.code, planned.dots);
                event->AddVoiceChunk(chunk, 0);
            } else {
                auto* stem = new CStemChunk(NewId(), planned.code, planned.dots);
                event->AddVoiceChunk(stem, 0);
                for (int step : planned.steps)
                    stem->AddNote(NewId(), kOwnStaff | (kBottomLine + step));
                chunk = stem;
            }
            chunk->SetDurationChain(planned.code);
            chunk->SetDots(planned.dots);
            made.push_back(chunk);
        }
        measure.UpdateVerticalEvents();
        CStaff* staff = measure.GetStaff();
        // Beams: every run of events sharing a beam number.
        for (std::size_t i = 0; i < plan.events.size();) {
            std::size_t j = i;
            while (j < plan.events.size() && plan.events[j].beam == plan.events[i].beam)
                ++j;
            if (plan.events[i].beam >= 0 && j - i >= 2) {
                if (CBeamChunkData* beam = CreateBeamDataWithUndo(m_transaction, staff)) {
                    for (std::size_t e = i; e < j; ++e)
                        if (auto* stem = dynamic_cast<CStemChunk*>(made[e]))
                            beam->AssociateWithUndo(m_transaction, stem);
                    beam->FitStems(m_transaction);
                }
            }
            i = j;
        }
        // Triplets: their markers just before the first member and just after the last.
        for (std::size_t i = 0; i < plan.events.size();) {
            std::size_t j = i;
            while (j < plan.events.size() && plan.events[j].triplet == plan.events[i].triplet)
                ++j;
            if (plan.events[i].triplet >= 0) {
                if (CTupletChunkData* tuplet =
                        CreateTupletWithUndo(m_transaction, &measure, places[i] - 1, &measure, places[j - 1] + 1)) {
                    tuplet->SetRatio(3, 2, FormatTupletText(3, 2));
                    tuplet->SetVoice(0);
                }
            }
            i = j;
        }
        if (plan.slurFirst >= 0)
            CreateSlurData(m_transaction, &measure, places[static_cast<std::size_t>(plan.slurFirst)], &measure,
                           places[static_cast<std::size_t>(plan.slurLast)]);
        if (plan.dynamic > 0) {
            auto* dynamic = new CDynaSymbolChunk(NewId(), plan.dynamic);
            dynamic->SetPosition(places.front());
            dynamic->SetWord(kDynamicWord);
            measure.AddChunk(dynamic);
        }
        m_transaction.End();
        return made;
    }

    // The ties of one staff: from the lowest note of an event to the lowest note of the next.
    void AddTies(const std::vector<std::vector<TPlannedMeasure>>& columns, int staffIndex,
                 const std::vector<std::vector<CDurationChunk*>>& made)
    {
        m_transaction.Begin(0);
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const TPlannedMeasure& plan = columns[k][static_cast<std::size_t>(staffIndex)];
            for (std::size_t e = 0; e + 1 < plan.events.size(); ++e) {
                if (!plan.events[e].tieOut)
                    continue;
                auto* from = dynamic_cast<CStemChunk*>(made[k][e]);
                auto* to = dynamic_cast<CStemChunk*>(made[k][e + 1]);
                if (!from || !to)
                    continue;
                CNoteChunk* a = from->FindNoteAtPosition(kOwnStaff | (kBottomLine + plan.events[e].steps.front()));
                CNoteChunk* b = to->FindNoteAtPosition(kOwnStaff | (kBottomLine + plan.events[e + 1].steps.front()));
                if (!a || !b)
                    continue;
                if (CLongChunkData* tie = CreateLongChunkDataWithUndo(m_transaction, from->GetMeasure()->GetStaff(),
                                                                      MakeTag("tie-"), 0)) {
                    tie->AssociateWithUndo(m_transaction, a);
                    tie->AssociateWithUndo(m_transaction, b);
                }
            }
        }
        m_transaction.End();
    }

    CScore& m_score;
    COperationTransaction m_transaction;
};

// The instruments of a seed: a melody on a treble staff, a bass instrument on every other seed, and the piano.
std::vector<TInstrumentStaff> Instruments(std::uint32_t seed)
{
    std::vector<TInstrumentStaff> staves;
    static constexpr const char* kMelodies[] = {"Violin", "Flute", "Oboe", "Clarinet"};
    staves.push_back({kMelodies[seed % 4], CClefChunk::kTreble, false});
    if (seed % 2 == 0)
        staves.push_back({seed % 4 == 0 ? "Cello" : "Bassoon", CClefChunk::kBass, false});
    staves.push_back({"Piano", CClefChunk::kTreble, true});
    staves.push_back({"", CClefChunk::kBass, true});
    return staves;
}

}  // namespace

void GenerateRecognitionScore(CScore& score, const TRecognitionScoreOptions& options)
{
    CDice dice(options.seed);
    const int fifths = options.keyFifths >= -7 && options.keyFifths <= 7 ? options.keyFifths : dice.Between(-7, 7);
    const int meterIndex = options.meter >= 1 && options.meter <= 6 ? options.meter - 1 : dice.Below(6);
    const TMeter meter = kMeters[static_cast<std::size_t>(meterIndex)];
    const std::vector<TInstrumentStaff> staves = Instruments(options.seed);
    const int pages = std::max(1, options.pages);

    // More measures than the pages hold, laid out in a scratch score: a column that opens a row is widened by
    // the room of its clef, key and time signature, which the layout takes from its width, until the rows stay as
    // they are; then the measures of the first pages are kept.
    CPlanner planner(options.seed, meter, staves);
    std::vector<std::vector<TPlannedMeasure>> columns;
    const int planned = 60 * pages * 4 / meter.numerator + 16;
    for (int k = 0; k < planned; ++k)
        columns.push_back(planner.Column());
    std::vector<std::int32_t> extra(columns.size(), 0);
    std::size_t kept = columns.size();
    for (int round = 0; round < 12; ++round) {
        CModelDocument document;
        document.SetScore(std::make_unique<CScore>());
        const std::vector<std::vector<TPlannedMeasure>> some(columns.begin(), columns.begin() + static_cast<long>(kept));
        CPart& part = CBuilder(*document.GetScore()).Build(staves, meter, fifths, some, extra);
        part.LayoutSystems();
        bool widened = false;
        std::size_t onPages = 0;
        for (int n = 0; n < part.GetPageCount(); ++n) {
            const CScorePage& page = *part.GetPage(n);
            for (int r = 0; r < page.GetRowCount(); ++r) {
                const std::vector<CSystem*> row = page.GetRow(r)->GetSystems();
                if (row.empty())
                    continue;
                const auto k = static_cast<std::size_t>(row.front()->GetIndex());
                if (extra[k] < row.front()->GetColumnLeftIndent()) {
                    extra[k] = row.front()->GetColumnLeftIndent();
                    widened = true;
                }
                if (n < pages)
                    onPages += row.size();
            }
        }
        if (!widened && part.GetPageCount() <= pages)
            break;
        kept = std::max<std::size_t>(1, onPages);
    }
    columns.resize(kept);
    extra.resize(kept);
    CBuilder(score).Build(staves, meter, fifths, columns, extra);
}

}  // namespace testsupport
