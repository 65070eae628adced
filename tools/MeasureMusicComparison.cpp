/*
 * Measures how far a found piece agrees with its truth. Both sides first have their whole-measure
 * rests normalised, then ties are merged into single notes, the notes are gathered into sorted
 * lists per measure, and a dynamic program pairs the measures in order. Matches are counted by one
 * walk over two sorted lists, so a list must be in order before it is counted. The figures and the
 * written list of differences run through the same steps and therefore speak of the same pairs.
 */
#include "tools/MeasureMusicComparison.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace measuremusic {

namespace {

// A whole rest alone in its voice at the start of a measure stands for the whole measure, whatever its time (as
// engravers print a measure's rest, and as MusicXML gives it the measure's duration): both sides get the length of
// their measure's time signature, so that the rest of a 3/8 measure compares as such.
TMusic WithMeasureRests(TMusic music)
{
    for (auto& measure : music.measures)
        for (TStaffMeasure& staff : measure) {
            const TWholeFraction length = staff.TimeLength();
            // Without a time signature there is no length to put in, so the rests keep their own
            // durations.
            if (length.numerator == 0)
                continue;
            for (TEvent& event : staff.events) {
                // In a 3/8 measure a rest of 1/1 goes on to the test below, and so does one of
                // 3/8, which is already right; a rest of 1/4 is left as it is.
                if (!event.rest || event.grace || event.onset != TWholeFraction() ||
                    (event.duration != TWholeFraction(1, 1) && event.duration != length))
                    continue;
                // Events are told apart by address, not by value, so a second identical rest in
                // the same voice still counts as company and neither of the two is changed.
                const bool alone = std::none_of(staff.events.begin(), staff.events.end(), [&](const TEvent& other) {
                    return &other != &event && !other.grace && other.voice == event.voice;
                });
                if (alone)
                    event.duration = length;
            }
        }
    return music;
}

// Notes, rests and grace notes of each measure, keyed without the measure index, sorted.
struct TMeasureKeys {
    std::vector<TMergedNote> notes;  // measure field 0
    std::vector<TMergedNote> rests;
    std::vector<std::pair<int, int>> graces;  // (staff, pitch)
};

// Expects in `merged` what MergeTies returns for the same music, since each note's measure is used
// as an index into the result. Grace notes are read from the music itself, because the merged list
// has none.
std::vector<TMeasureKeys> KeysByMeasure(const TMusic& music, const std::vector<TMergedNote>& merged)
{
    std::vector<TMeasureKeys> keys(music.measures.size());
    for (TMergedNote note : merged) {
        TMeasureKeys& measure = keys[static_cast<std::size_t>(note.measure)];
        // Cleared only after the list has been chosen by it. From here on a note of the truth's
        // measure 5 can equal one of the result's measure 6.
        note.measure = 0;
        (note.rest ? measure.rests : measure.notes).push_back(note);
    }
    for (std::size_t m = 0; m < music.measures.size(); ++m)
        for (std::size_t s = 0; s < music.measures[m].size(); ++s)
            for (const TEvent& event : music.measures[m][s].events)
                if (event.grace && !event.rest)
                    keys[m].graces.emplace_back(static_cast<int>(s), event.pitch);
    for (TMeasureKeys& measure : keys) {
        std::sort(measure.notes.begin(), measure.notes.end());
        std::sort(measure.rests.begin(), measure.rests.end());
        std::sort(measure.graces.begin(), measure.graces.end());
    }
    return keys;
}

// Size of the common part of two sorted lists: the smaller head is skipped, equal heads are used
// up together, so duplicates match one for one. {1, 1, 2} and {1, 2, 2} have 2 in common. An
// unsorted list would lose matches.
template <typename T>
int Common(const std::vector<T>& a, const std::vector<T>& b)
{
    int count = 0;
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i < *j) {
            ++i;
        } else if (*j < *i) {
            ++j;
        } else {
            ++count;
            ++i;
            ++j;
        }
    }
    return count;
}

// Aligns the two sequences of measures without crossings: at(i, j) is the best score of the first
// i measures of the truth with the first j of the result. A measure on either side may be passed
// over at no cost. Walking back from the last cell recovers the choices.
std::vector<std::pair<int, int>> Pair(const std::vector<TMeasureKeys>& truth, const std::vector<TMeasureKeys>& found)
{
    // Best total of matched notes and rests, then of pairs: score = matches × kWeight + pairs.
    constexpr std::int64_t kWeight = std::int64_t{1} << 24;
    const std::size_t n = truth.size(), m = found.size();
    // Row 0 and column 0 stay 0, as an empty run of measures has nothing to pair; the fill below
    // starts at 1 and relies on it.
    std::vector<std::int64_t> best((n + 1) * (m + 1), 0);
    const auto at = [&](std::size_t i, std::size_t j) -> std::int64_t& { return best[i * (m + 1) + j]; };
    const auto gain = [&](std::size_t i, std::size_t j) {
        const int matches = Common(truth[i].notes, found[j].notes) + Common(truth[i].rests, found[j].rests);
        // One more match outweighs any number of pairs below 2^24, so pairs only decide between
        // equal matches: 3 matches score 3 × 16777216 + 1 = 50331649. The 1 also lets measures
        // with nothing in common be paired where that costs no match.
        return matches * kWeight + 1;
    };
    // Kept in a table because each gain is needed when filling and may be needed again when
    // walking back, and each costs a walk through the notes and rests of two measures.
    std::vector<std::int64_t> gains(n * m);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < m; ++j)
            gains[i * m + j] = gain(i, j);
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j)
            at(i, j) = std::max({at(i - 1, j), at(i, j - 1), at(i - 1, j - 1) + gains[(i - 1) * m + j - 1]});
    std::vector<std::pair<int, int>> pairs;
    for (std::size_t i = n, j = m; i > 0 && j > 0;) {
        // Tested first, so that among equally good alignments the one pairing these two measures
        // is taken.
        if (at(i, j) == at(i - 1, j - 1) + gains[(i - 1) * m + j - 1]) {
            pairs.emplace_back(static_cast<int>(i - 1), static_cast<int>(j - 1));
            --i;
            --j;
        } else if (at(i, j) == at(i - 1, j)) {
            --i;
        } else {
            // No test needed: the cell is the maximum of three terms and the other two have been
            // ruled out.
            --j;
        }
    }
    // The walk began at the end, so the pairs were collected last to first.
    std::reverse(pairs.begin(), pairs.end());
    return pairs;
}

// Both lists must be sorted alike, as Common requires.
scorecompare::TMatchCounts Counts(const std::vector<TMergedNote>& truth, const std::vector<TMergedNote>& found)
{
    return {static_cast<int>(truth.size()), static_cast<int>(found.size()), Common(truth, found)};
}

// Keeps the order of its input, so a sorted list gives a sorted selection that can go straight to
// Counts.
std::vector<TMergedNote> Only(const std::vector<TMergedNote>& notes, bool rests)
{
    std::vector<TMergedNote> out;
    std::copy_if(notes.begin(), notes.end(), std::back_inserter(out),
                 [&](const TMergedNote& note) { return note.rest == rests; });
    return out;
}

int CountGraces(const std::vector<TMeasureKeys>& keys)
{
    int count = 0;
    for (const TMeasureKeys& measure : keys)
        count += static_cast<int>(measure.graces.size());
    return count;
}

}  // namespace

// Adds raw counts, not ratios, so that a figure drawn from the sum weighs each piece by its size.
// CompareMusic sets `scores` to 1 and the two equality fields to 0 or 1, which makes their sums
// numbers of pieces.
TMusicComparison& TMusicComparison::operator+=(const TMusicComparison& other)
{
    notesStrict += other.notesStrict;
    notesPaired += other.notesPaired;
    restsStrict += other.restsStrict;
    restsPaired += other.restsPaired;
    graces += other.graces;
    clefs += other.clefs;
    keys += other.keys;
    times += other.times;
    truthFilled += other.truthFilled;
    foundFilled += other.foundFilled;
    truthVoicesFilled += other.truthVoicesFilled;
    foundVoicesFilled += other.foundVoicesFilled;
    truthMeasures += other.truthMeasures;
    foundMeasures += other.foundMeasures;
    pairedMeasures += other.pairedMeasures;
    truthStaves += other.truthStaves;
    foundStaves += other.foundStaves;
    scores += other.scores;
    measureCountsEqual += other.measureCountsEqual;
    staffCountsEqual += other.staffCountsEqual;
    return *this;
}

// Works through one staff at a time, visiting its events by measure and onset, so that a chain of
// ties is entered at its earliest note. The notes it takes over are marked and give no entry of
// their own. A 1/2 tied across the barline to a 1/4 comes out as one note of 3/4 in the first
// measure.
std::vector<TMergedNote> MergeTies(const TMusic& music)
{
    // Per staff and measure, the events by onset; `taken` marks a note merged into an earlier one.
    struct TSlot {
        TEvent event;
        bool taken = false;
    };
    const std::size_t measures = music.measures.size();
    std::vector<TMergedNote> out;
    for (int staff = 0; staff < music.staves; ++staff) {
        std::vector<std::vector<TSlot>> slots(measures);
        for (std::size_t m = 0; m < measures; ++m) {
            // A measure may have fewer staves than the music; its list of slots then stays empty,
            // and a tie into it ends there.
            if (static_cast<std::size_t>(staff) >= music.measures[m].size())
                continue;
            for (const TEvent& event : music.measures[m][static_cast<std::size_t>(staff)].events)
                if (!event.grace)
                    slots[m].push_back({event});
            // Stable, so that events with the same onset keep their order in the measure; that
            // order settles which of several fitting notes a tie takes.
            std::stable_sort(slots[m].begin(), slots[m].end(),
                             [](const TSlot& a, const TSlot& b) { return a.event.onset < b.event.onset; });
        }
        // The note a tie from `from` (in measure m) reaches, with its measure: same pitch, where `from` ends in its
        // measure (the same voice first), else at the start of the next measure.
        const auto next = [&](std::size_t m, const TEvent& from) -> std::pair<TSlot*, std::size_t> {
            const TWholeFraction end = from.onset + from.duration;
            TSlot* any = nullptr;
            for (TSlot& slot : slots[m]) {
                if (slot.taken || slot.event.rest || slot.event.pitch != from.pitch || slot.event.onset != end)
                    continue;
                if (slot.event.voice == from.voice)
                    return {&slot, m};
                // Only remembered, since a note of the same voice may still follow in the list.
                if (!any)
                    any = &slot;
            }
            // A continuation inside the measure goes before one in the next. In the last measure
            // nothing further can be searched, and a null result ends the chain.
            if (any || m + 1 >= measures)
                return {any, m};
            // Neither the voice nor the end of `from` is looked at here: a tied note ending at 3/4
            // of a 4/4 measure still reaches its pitch at the start of the next one.
            for (TSlot& slot : slots[m + 1])
                if (!slot.taken && !slot.event.rest && slot.event.pitch == from.pitch &&
                    slot.event.onset == TWholeFraction())
                    return {&slot, m + 1};
            return {nullptr, m};
        };
        for (std::size_t m = 0; m < measures; ++m) {
            for (TSlot& slot : slots[m]) {
                if (slot.taken)
                    continue;
                slot.taken = true;
                TEvent note = slot.event;
                // Follow the chain of ties; its notes lie in this measure and the next ones.
                std::size_t at = m;
                // `last` is the newest note of the chain and decides where the tie leads next,
                // while `note` keeps the first onset and gathers the durations.
                TEvent last = note;
                // A note without length would look for its continuation at its own onset, so it
                // ends the chain. Each turn marks one more slot as taken, which bounds the loop.
                while (!note.rest && last.tieOut && last.duration.numerator > 0) {
                    const auto [continuation, where] = next(at, last);
                    if (!continuation)
                        break;
                    continuation->taken = true;
                    note.duration = note.duration + continuation->event.duration;
                    last = continuation->event;
                    at = where;
                }
                // The duration may reach beyond the end of the measure named here, as it covers
                // the whole chain.
                out.push_back({staff, static_cast<int>(m), note.onset, note.rest ? 0 : note.pitch, note.duration,
                               note.rest});
            }
        }
    }
    // Orders by the fields of TMergedNote as declared: staff, measure, onset, pitch, duration,
    // rest. Common and std::set_difference both depend on this order.
    std::sort(out.begin(), out.end());
    return out;
}

// Normalises the rests before building the keys, as CompareMusic does, so both give the same pairs
// for the same music.
std::vector<std::pair<int, int>> PairMeasures(const TMusic& truthMusic, const TMusic& foundMusic)
{
    const TMusic truth = WithMeasureRests(truthMusic), found = WithMeasureRests(foundMusic);
    return Pair(KeysByMeasure(truth, MergeTies(truth)), KeysByMeasure(found, MergeTies(found)));
}

TMusicComparison CompareMusic(const TMusic& truthMusic, const TMusic& foundMusic)
{
    const TMusic truth = WithMeasureRests(truthMusic), found = WithMeasureRests(foundMusic);
    TMusicComparison c;
    const std::vector<TMergedNote> truthNotes = MergeTies(truth), foundNotes = MergeTies(found);
    // These notes still carry their measure index, so they match only at the same position in both
    // pieces.
    c.notesStrict = Counts(Only(truthNotes, false), Only(foundNotes, false));
    c.restsStrict = Counts(Only(truthNotes, true), Only(foundNotes, true));

    const std::vector<TMeasureKeys> truthKeys = KeysByMeasure(truth, truthNotes);
    const std::vector<TMeasureKeys> foundKeys = KeysByMeasure(found, foundNotes);
    const std::vector<std::pair<int, int>> pairs = Pair(truthKeys, foundKeys);
    // The totals are the strict ones, taken over the whole piece: notes in measures without a
    // partner stay in them and lower the paired figure too. Only the matches are counted afresh,
    // pair by pair.
    c.notesPaired = {c.notesStrict.truth, c.notesStrict.found, 0};
    c.restsPaired = {c.restsStrict.truth, c.restsStrict.found, 0};
    c.graces = {CountGraces(truthKeys), CountGraces(foundKeys), 0};
    // -1 stands for a measure of the truth without a partner.
    std::vector<int> partner(truth.measures.size(), -1);
    for (const auto& [i, j] : pairs) {
        const TMeasureKeys& a = truthKeys[static_cast<std::size_t>(i)];
        const TMeasureKeys& b = foundKeys[static_cast<std::size_t>(j)];
        c.notesPaired.matched += Common(a.notes, b.notes);
        c.restsPaired.matched += Common(a.rests, b.rests);
        c.graces.matched += Common(a.graces, b.graces);
        partner[static_cast<std::size_t>(i)] = j;
    }

    for (std::size_t i = 0; i < truth.measures.size(); ++i) {
        const std::vector<TStaffMeasure>* other =
            partner[i] < 0 ? nullptr : &found.measures[static_cast<std::size_t>(partner[i])];
        for (std::size_t s = 0; s < truth.measures[i].size(); ++s) {
            const TStaffMeasure& a = truth.measures[i][s];
            // Null when the measure has no partner or the partner lacks this staff. The rows are
            // counted all the same, so both cases weigh as disagreement.
            const TStaffMeasure* b = other && s < other->size() ? &(*other)[s] : nullptr;
            ++c.clefs.rows;
            ++c.keys.rows;
            ++c.times.rows;
            c.clefs.agreed += b && b->clef == a.clef ? 1 : 0;
            c.keys.agreed += b && b->key == a.key ? 1 : 0;
            // Compares the two numbers and not their ratio, so 2/4 against 4/8 disagrees.
            c.times.agreed += b && b->timeNumerator == a.timeNumerator && b->timeDenominator == a.timeDenominator;
            // The check sees the normalised rests: a lone whole rest in a 3/8 measure has become
            // 3/8 and fills it.
            ++c.truthFilled.rows;
            c.truthFilled.agreed += a.FillsTime() ? 1 : 0;
            ++c.truthVoicesFilled.rows;
            c.truthVoicesFilled.agreed += a.FillsTimeInEveryVoice() ? 1 : 0;
        }
    }
    // Covers all measures of the result, paired or not, as filling the time needs no counterpart
    // in the truth.
    for (const auto& measure : found.measures)
        for (const TStaffMeasure& staff : measure) {
            ++c.foundFilled.rows;
            c.foundFilled.agreed += staff.FillsTime() ? 1 : 0;
            ++c.foundVoicesFilled.rows;
            c.foundVoicesFilled.agreed += staff.FillsTimeInEveryVoice() ? 1 : 0;
        }
    c.truthMeasures = static_cast<int>(truth.measures.size());
    c.foundMeasures = static_cast<int>(found.measures.size());
    c.pairedMeasures = static_cast<int>(pairs.size());
    c.truthStaves = truth.staves;
    c.foundStaves = found.staves;
    c.scores = 1;
    c.measureCountsEqual = c.truthMeasures == c.foundMeasures ? 1 : 0;
    c.staffCountsEqual = c.truthStaves == c.foundStaves ? 1 : 0;
    return c;
}

// Follows the pairs in order, reporting the measures skipped on either side before each one, then
// its notes, its rests and its staves. Grace notes get no lines here, though CompareMusic counts
// them.
std::vector<std::string> DescribeDifferences(const TMusic& truthMusic, const TMusic& foundMusic)
{
    const TMusic truth = WithMeasureRests(truthMusic), found = WithMeasureRests(foundMusic);
    const std::vector<TMeasureKeys> truthKeys = KeysByMeasure(truth, MergeTies(truth));
    const std::vector<TMeasureKeys> foundKeys = KeysByMeasure(found, MergeTies(found));
    const std::vector<std::pair<int, int>> pairs = Pair(truthKeys, foundKeys);
    // Gives, for example, "staff 1 @1/4 pitch 60 dur 1/8", with the staff counted from 1.
    const auto describe = [](const TMergedNote& note) {
        std::string text = "staff " + std::to_string(note.staff + 1) + " @" + note.onset.ToString() + " ";
        text += note.rest ? std::string("rest") : "pitch " + std::to_string(note.pitch);
        return text + " dur " + note.duration.ToString();
    };
    std::vector<std::string> lines;
    std::size_t next = 0;  // the next measure of the truth not yet described
    std::size_t nextFound = 0;
    // Advances both counters up to the given limits. With `next` at 2 and a pair starting at truth
    // index 4, the measures printed as 3 and 4 are reported.
    const auto unpaired = [&](std::size_t until, std::size_t untilFound) {
        for (; next < until; ++next)
            lines.push_back("measure " + std::to_string(next + 1) + ": no measure of the result paired");
        for (; nextFound < untilFound; ++nextFound)
            lines.push_back("result's measure " + std::to_string(nextFound + 1) + ": paired with no measure");
    };
    for (const auto& [i, j] : pairs) {
        // Has to come before the counters are set past this pair, or the skipped measures would go
        // unreported.
        unpaired(static_cast<std::size_t>(i), static_cast<std::size_t>(j));
        next = static_cast<std::size_t>(i) + 1;
        nextFound = static_cast<std::size_t>(j) + 1;
        const std::string head = "measure " + std::to_string(i + 1) + " / " + std::to_string(j + 1) + ": ";
        const TMeasureKeys& a = truthKeys[static_cast<std::size_t>(i)];
        const TMeasureKeys& b = foundKeys[static_cast<std::size_t>(j)];
        for (const auto kind : {&TMeasureKeys::notes, &TMeasureKeys::rests}) {
            std::vector<TMergedNote> missed, extra;
            // Needs both ranges sorted, which KeysByMeasure sees to, and respects duplicates: two
            // equal notes against one leave one missed. A note with only its duration wrong
            // appears twice, once as missed and once as extra.
            std::set_difference((a.*kind).begin(), (a.*kind).end(), (b.*kind).begin(), (b.*kind).end(),
                                std::back_inserter(missed));
            std::set_difference((b.*kind).begin(), (b.*kind).end(), (a.*kind).begin(), (a.*kind).end(),
                                std::back_inserter(extra));
            for (const TMergedNote& note : missed)
                lines.push_back(head + "missed " + describe(note));
            for (const TMergedNote& note : extra)
                lines.push_back(head + "extra  " + describe(note));
        }
        const auto& staves = truth.measures[static_cast<std::size_t>(i)];
        const auto& other = found.measures[static_cast<std::size_t>(j)];
        for (std::size_t s = 0; s < staves.size(); ++s) {
            if (s >= other.size()) {
                lines.push_back(head + "staff " + std::to_string(s + 1) + " not found");
                continue;
            }
            const TStaffMeasure& x = staves[s];
            const TStaffMeasure& y = other[s];
            if (x.clef != y.clef || x.key != y.key || x.timeNumerator != y.timeNumerator ||
                x.timeDenominator != y.timeDenominator)
                lines.push_back(head + "staff " + std::to_string(s + 1) + " clef " + std::to_string(x.clef) +
                                " key " + std::to_string(x.key) + " time " + std::to_string(x.timeNumerator) + "/" +
                                std::to_string(x.timeDenominator) + "; found clef " + std::to_string(y.clef) +
                                " key " + std::to_string(y.key) + " time " + std::to_string(y.timeNumerator) + "/" +
                                std::to_string(y.timeDenominator));
        }
    }
    // Reports what follows the last pair, or all measures if there are no pairs.
    unpaired(truth.measures.size(), found.measures.size());
    return lines;
}

}  // namespace measuremusic
