/*
 * Reduces a score to flat lists of notes, rests, tie starts and staff rows, and counts how far two
 * such reductions agree. ReadScoreFacts walks the parts by page, row, staff and measure, after
 * bringing each part's derived state up to date. PageFacts can then cut out one page and renumber
 * its rows from 0, so that it compares with a score recognised from that page alone. CompareScores
 * matches the sorted notes one to one and looks up the staff rows by part, staff and row. The
 * resulting counts can be added up over many pages before any ratio is taken.
 */
#include "tools/ScoreComparison.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <tuple>
#include <utility>

#include "notation/ClefChunk.h"
#include "notation/DurationChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "render/PageSystem.h"
#include "render/ScorePage.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

namespace scorecompare {

namespace {

// The notes and rests of one measure, and the notes a tie leaves.
void ReadMeasure(const CMeasure& measure, TScoreNote where, std::vector<TScoreNote>& out,
                 std::vector<TScoreNote>& tieStarts)
{
    std::vector<CVerticalEventChunk*> events;
    measure.CollectVerticalEvents(events);
    for (const CVerticalEventChunk* event : events) {
        if (event->IsGrace())
            continue;
        // Grace notes are left out twice: whole events above, and single grace voices inside an
        // ordinary event here.
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            const CDurationChunk* voice = event->GetVoiceChunk(slot);
            if (!voice || voice->IsGrace())
                continue;
            TScoreNote note = where;
            note.onset = event->GetTimePosition();
            note.duration = voice->GetDurationTicks(true);
            if (const auto* stem = dynamic_cast<const CStemChunk*>(voice)) {
                for (int n = 0; n < stem->GetNoteCount(); ++n) {
                    const CNoteChunk& head = *stem->GetNote(n);
                    // Each octave of shift takes 12 semitones off: a head that reads 72 under a
                    // shift of 1 is recorded as 60.
                    note.pitch = head.GetMidiPitch(head.GetPosition(), 0) - 12 * stem->GetOctaveShift();
                    out.push_back(note);
                    if (head.GetTieOut()) {
                        tieStarts.push_back(note);
                        // A tie start is compared without its length, so a wrong duration does not
                        // also cost the tie.
                        tieStarts.back().duration = 0;
                    }
                }
            } else {
                // A voice that is not a stem counts as a rest and keeps the pitch that came with
                // `where`.
                note.rest = true;
                out.push_back(note);
            }
        }
    }
}

void ReadPart(CPart& part, int partIndex, TScoreFacts& facts)
{
    RefreshDerivedState(part);
    const CSystemManager& grid = *part.GetSystemManager();
    const std::vector<int> staffNumbers = MainStaffNumbers(grid);
    // Rows are numbered through the whole part, not per page: after a page of 5 rows the next page
    // starts at row 5. PageFacts relies on this to tell a page's notes by their row range. An
    // empty row still uses up its number.
    int row = 0;
    for (int p = 0; p < part.GetPageCount(); ++p) {
        const CScorePage& page = *part.GetPage(p);
        for (int r = 0; r < page.GetRowCount(); ++r, ++row) {
            const std::vector<CSystem*> columns = page.GetRow(r)->GetSystems();
            if (columns.empty())
                continue;
            for (int s = 0; s < grid.GetStaffCount(); ++s) {
                // Ossia staves carry -1 and are left out, so they neither add notes nor shift the
                // numbers of the main staves.
                if (staffNumbers[static_cast<std::size_t>(s)] < 0)
                    continue;
                TStaffRow staffRow;
                staffRow.part = partIndex;
                staffRow.staff = staffNumbers[static_cast<std::size_t>(s)];
                staffRow.row = row;
                staffRow.page = p;
                staffRow.measures = static_cast<int>(columns.size());
                // Clef and key are those at the start of the row's first measure; changes further
                // along the row are not recorded. Without a measure or a sign the row keeps its
                // default values.
                if (const CMeasure* first = columns.front()->GetMeasure(s)) {
                    if (const CClefChunk* clef = first->GetStartClef())
                        staffRow.clef = clef->GetType();
                    if (const CKeySignatureChunk* key = first->GetKeySignature())
                        staffRow.key = key->GetMidiKey();
                }
                // The time signature belongs to the column, so every staff of the row gets the
                // same one.
                if (const CTimeSignatureChunk* time = columns.front()->GetTimeSignature())
                    time->GetValues(staffRow.timeNumerator, staffRow.timeDenominator);
                facts.rows.push_back(staffRow);
                for (std::size_t c = 0; c < columns.size(); ++c) {
                    const CMeasure* measure = columns[c]->GetMeasure(s);
                    // A missing measure is skipped but keeps its column number, so the measures
                    // after it stay in place.
                    if (!measure)
                        continue;
                    TScoreNote where;
                    where.part = partIndex;
                    where.staff = staffRow.staff;
                    where.row = row;
                    where.column = static_cast<int>(c);
                    ReadMeasure(*measure, where, facts.notes, facts.tieStarts);
                }
            }
        }
    }
    facts.pages = std::max(facts.pages, part.GetPageCount());
}

// How many of `found` match `truth` one to one (both sorted).
int CountMatches(const std::vector<TScoreNote>& truth, const std::vector<TScoreNote>& found)
{
    // The intersection respects duplicates: a note that stands twice in the truth and once in the
    // result matches once.
    std::vector<TScoreNote> common;
    std::set_intersection(truth.begin(), truth.end(), found.begin(), found.end(), std::back_inserter(common));
    return static_cast<int>(common.size());
}

// The notes (or the rests) of `facts`, without their duration when asked, sorted.
std::vector<TScoreNote> Select(const TScoreFacts& facts, bool rests, bool withDuration)
{
    std::vector<TScoreNote> out;
    for (TScoreNote note : facts.notes) {
        if (note.rest != rests)
            continue;
        // The duration must be cleared before the sort, or the list could be out of order for the
        // set intersection.
        if (!withDuration)
            note.duration = 0;
        out.push_back(note);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TMatchCounts Count(const TScoreFacts& truth, const TScoreFacts& found, bool rests, bool withDuration)
{
    const std::vector<TScoreNote> a = Select(truth, rests, withDuration), b = Select(found, rests, withDuration);
    return {static_cast<int>(a.size()), static_cast<int>(b.size()), CountMatches(a, b)};
}

// With nothing to divide by, the answer is 1 if the other side is empty too and 0 if not:
// precision is 0 when nothing was found but the truth has 3 notes.
double Ratio(int part, int whole, int none)
{
    return whole == 0 ? (none == 0 ? 1.0 : 0.0) : static_cast<double>(part) / whole;
}

}  // namespace

// Goes through the columns in score order, and in each one hands over the clefs of all staves
// before the column updates its measures. ReadPart calls it before it reads any pitch or time
// position.
void RefreshDerivedState(CPart& part)
{
    CSystemManager& grid = *part.GetSystemManager();
    for (int k = 0; k < grid.GetSystemCount(); ++k) {
        CSystem& column = *grid.GetSystem(k);
        for (int s = 0; s < grid.GetStaffCount(); ++s)
            if (CMeasure* measure = column.GetMeasure(s))
                measure->HandClefsToEvents();
        column.UpdateMeasures();
    }
}

// Numbers the main staves without gaps: main, ossia, main gives 0, -1, 1. A null staff counts as a
// main one.
std::vector<int> MainStaffNumbers(const CSystemManager& grid)
{
    std::vector<int> numbers;
    int next = 0;
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        const CStaff* staff = grid.GetStaff(s);
        numbers.push_back(staff && staff->GetOssiaKind() != CStaff::kMainStaff ? -1 : next++);
    }
    return numbers;
}

TScoreFacts ReadScoreFacts(CScore& score, int onlyPart)
{
    // Measures are reached through pages, so one part without pages is enough to lay out the whole
    // score again. This changes the score passed in.
    bool paginated = true;
    for (int p = 0; p < score.GetPartCount(); ++p)
        paginated = paginated && score.GetPart(p)->GetPageCount() > 0;
    if (!paginated)
        score.Repaginate();
    TScoreFacts facts;
    // A single chosen part is recorded as part 0; otherwise each part keeps its own index.
    for (int p = 0; p < score.GetPartCount(); ++p)
        if (onlyPart < 0 || p == onlyPart)
            ReadPart(*score.GetPart(p), onlyPart < 0 ? p : 0, facts);
    return facts;
}

TScoreFacts PageFacts(const TScoreFacts& facts, int page)
{
    // The first row of the page in every part.
    std::map<int, int> firstRow, lastRow;
    for (const TStaffRow& row : facts.rows) {
        if (row.page != page)
            continue;
        // emplace leaves an existing entry alone, so the minimum is taken only from the second row
        // on. The last row can start from the map's 0 because row numbers are never negative.
        auto [first, fresh] = firstRow.emplace(row.part, row.row);
        if (!fresh)
            first->second = std::min(first->second, row.row);
        lastRow[row.part] = std::max(lastRow[row.part], row.row);
    }
    // Notes carry no page number, so they are placed by their part's row range. A part with no
    // rows on the page has no entry and matches nothing.
    const auto onPage = [&](int part, int row) {
        const auto first = firstRow.find(part);
        return first != firstRow.end() && row >= first->second && row <= lastRow[part];
    };
    TScoreFacts out;
    out.pages = 1;
    for (TStaffRow row : facts.rows) {
        if (row.page != page)
            continue;
        // Rows 5 to 8 of the part become 0 to 3; the notes and tie starts below are shifted by the
        // same amount.
        row.row -= firstRow[row.part];
        row.page = 0;
        out.rows.push_back(row);
    }
    for (const auto& [from, to] : {std::pair{&facts.notes, &out.notes}, std::pair{&facts.tieStarts, &out.tieStarts}})
        for (TScoreNote note : *from) {
            if (!onPage(note.part, note.row))
                continue;
            note.row -= firstRow[note.part];
            to->push_back(note);
        }
    return out;
}

double TMatchCounts::Precision() const
{
    return Ratio(matched, found, truth);
}

double TMatchCounts::Recall() const
{
    return Ratio(matched, truth, found);
}

double TMatchCounts::F1() const
{
    // 2 TP / (2 TP + FP + FN), which is 1 when both sides are empty.
    const int denominator = truth + found;
    // The truth count is TP + FN and the found count TP + FP, so their sum is the denominator.
    // With 10 in the truth, 8 found and 6 matched this gives 12 / 18, about 0.67.
    return denominator == 0 ? 1.0 : 2.0 * matched / denominator;
}

TMatchCounts& TMatchCounts::operator+=(const TMatchCounts& other)
{
    truth += other.truth;
    found += other.found;
    matched += other.matched;
    return *this;
}

TAgreement& TAgreement::operator+=(const TAgreement& other)
{
    rows += other.rows;
    agreed += other.agreed;
    return *this;
}

// Adds counts, not ratios, so a figure taken from the sum weighs a page by its number of notes or
// rows.
TComparison& TComparison::operator+=(const TComparison& other)
{
    notes += other.notes;
    pitches += other.pitches;
    rests += other.rests;
    ties += other.ties;
    clefs += other.clefs;
    keys += other.keys;
    times += other.times;
    measures += other.measures;
    return *this;
}

TComparison CompareScores(const TScoreFacts& truth, const TScoreFacts& found)
{
    TComparison result;
    result.notes = Count(truth, found, false, true);
    // Here a note with the right pitch and place but the wrong length still matches, while the
    // notes figure above counts it as missed.
    result.pitches = Count(truth, found, false, false);
    result.rests = Count(truth, found, true, true);
    std::vector<TScoreNote> a = truth.tieStarts, b = found.tieStarts;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    result.ties = {static_cast<int>(a.size()), static_cast<int>(b.size()), CountMatches(a, b)};
    // Points into found.rows, which stays unchanged while the map is in use. If two rows share a
    // place, the first one is kept.
    std::map<std::tuple<int, int, int>, const TStaffRow*> byPlace;
    for (const TStaffRow& row : found.rows)
        byPlace.emplace(std::make_tuple(row.part, row.staff, row.row), &row);
    for (const TStaffRow& row : truth.rows) {
        const auto it = byPlace.find(std::make_tuple(row.part, row.staff, row.row));
        const TStaffRow* other = it == byPlace.end() ? nullptr : it->second;
        // Counted before the lookup result is tested, so a truth row absent from the result
        // disagrees on all four. Extra rows in the result are not counted here.
        for (TAgreement* agreement : {&result.clefs, &result.keys, &result.times, &result.measures})
            ++agreement->rows;
        if (!other)
            continue;
        result.clefs.agreed += other->clef == row.clef ? 1 : 0;
        result.keys.agreed += other->key == row.key ? 1 : 0;
        // Both numbers must agree: 2/2 against 4/4 is a disagreement, although the two have the
        // same value.
        result.times.agreed +=
            other->timeNumerator == row.timeNumerator && other->timeDenominator == row.timeDenominator ? 1 : 0;
        result.measures.agreed += other->measures == row.measures ? 1 : 0;
    }
    return result;
}

// Empty facts leave every truth note and rest unmatched and every truth row without a partner.
TComparison CompareWithNothing(const TScoreFacts& truth)
{
    return CompareScores(truth, TScoreFacts{});
}

// A rest shows no pitch. A note reads like "p0 s1 r2 c3 @480 pitch 60 dur 240": part, staff, row
// and column from 0, then onset, pitch and duration.
std::string DescribeNote(const TScoreNote& note)
{
    return "p" + std::to_string(note.part) + " s" + std::to_string(note.staff) + " r" + std::to_string(note.row) +
           " c" + std::to_string(note.column) + " @" + std::to_string(note.onset) +
           (note.rest ? std::string(" rest") : " pitch " + std::to_string(note.pitch)) + " dur " +
           std::to_string(note.duration);
}

}  // namespace scorecompare
