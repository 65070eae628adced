/*
 * Explains where two pieces of music differ, as counts of note errors by cause. ExplainNoteErrors
 * groups tie-joined notes by measure, pairs the measures of both sides, removes the exact matches
 * and then pairs what is left in passes that each allow a different mismatch. Notes no pass can
 * pair end up as missed or extra. The kCauses table ties each counter to its printed name and
 * drives both the summing and the rows, from which DescribeNoteErrors makes its lines.
 */
#include "tools/NoteErrorBreakdown.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>

#include "tools/MeasureMusicComparison.h"

namespace measuremusic {

namespace {

// The notes (no rests) of each measure with the measure field cleared, sorted.
std::vector<std::vector<TMergedNote>> NotesByMeasure(const TMusic& music)
{
    std::vector<std::vector<TMergedNote>> out(music.measures.size());
    for (TMergedNote note : MergeTies(music)) {
        if (note.rest)
            continue;
        const auto m = static_cast<std::size_t>(note.measure);
        // Cleared so that a note compares equal to its twin in a measure of another index; its
        // place in out keeps the index instead.
        note.measure = 0;
        out[m].push_back(note);
    }
    // std::set_difference and std::set_intersection need both lists sorted by the same order.
    for (auto& notes : out)
        std::sort(notes.begin(), notes.end());
    return out;
}

std::vector<TMergedNote> Difference(const std::vector<TMergedNote>& a, const std::vector<TMergedNote>& b)
{
    std::vector<TMergedNote> out;
    // Duplicates are counted: a note twice in a and once in b is left once in the result.
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

int Intersection(const std::vector<TMergedNote>& a, const std::vector<TMergedNote>& b)
{
    std::vector<TMergedNote> out;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return static_cast<int>(out.size());
}

bool PowerOfTwo(std::int64_t n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

// The cause of a duration `found` where the truth has `truth`.
int TNoteErrors::*DurationCause(const TWholeFraction& truth, const TWholeFraction& found)
{
    // Truth over found, which the tests below read in lowest terms: 1/4 against 1/8 gives 2/1.
    const TWholeFraction ratio(truth.numerator * found.denominator, truth.denominator * found.numerator);
    // Powers of two mean a value doubled or halved, once or more: 1/2 read as 1/4 differs in the
    // head, 1/4 read as 1/8 only in flags or beams.
    if (PowerOfTwo(ratio.numerator) && PowerOfTwo(ratio.denominator)) {
        const TWholeFraction half(1, 2);
        return truth >= half || found >= half ? &TNoteErrors::durationHead : &TNoteErrors::durationFlags;
    }
    if ((ratio.numerator == 3 && ratio.denominator == 2) || (ratio.numerator == 2 && ratio.denominator == 3))
        return &TNoteErrors::durationDot;
    const auto plain = [](std::int64_t d) {
        while (d % 2 == 0)
            d /= 2;
        return d;
    };
    // A dotted value has 3 over a power of two; a tuplet's has another odd factor below.
    const auto tuplet = [&](const TWholeFraction& d) { return plain(d.denominator) != 1; };
    // Reached only when neither test above fits: 1/12 against 1/4 has ratio 1/3, and 12 has the
    // odd factor 3 where 4 has none.
    if (tuplet(truth) != tuplet(found))
        return &TNoteErrors::durationTuplet;
    return &TNoteErrors::durationOther;
}

int TNoteErrors::*PitchCause(int truth, int found)
{
    // Not 0 when called from ExplainNoteErrors, since its first pass has already taken the pairs
    // of equal pitch at the same staff and onset. 12 and 24 count as octaves, 11 and 13 as staff
    // place.
    const int off = std::abs(truth - found);
    if (off == 1)
        return &TNoteErrors::pitchSemitone;
    if (off % 12 == 0)
        return &TNoteErrors::pitchOctave;
    return &TNoteErrors::pitchStep;
}

// Pairs the left-over notes of one measure pair one to one where `same` holds, counting each pair under the cause
// `cause` gives, and takes them out of both lists.
void PairLeftOvers(std::vector<TMergedNote>& missed, std::vector<TMergedNote>& extra, TNoteErrors& errors,
                   const std::function<bool(const TMergedNote&, const TMergedNote&)>& same,
                   const std::function<int TNoteErrors::*(const TMergedNote&, const TMergedNote&)>& cause)
{
    for (auto a = missed.begin(); a != missed.end();) {
        const auto b = std::find_if(extra.begin(), extra.end(), [&](const TMergedNote& x) { return same(*a, x); });
        if (b == extra.end()) {
            ++a;
            continue;
        }
        // Counted before the erasing, which makes both iterators invalid. The erase on missed
        // answers the next note, so the loop must not advance as well.
        ++(errors.*cause(*a, *b));
        extra.erase(b);
        a = missed.erase(a);
    }
}

bool Sounds(const std::vector<TMergedNote>& notes, const TMergedNote& at)
{
    return std::any_of(notes.begin(), notes.end(),
                       [&](const TMergedNote& n) { return n.staff == at.staff && n.onset == at.onset; });
}

}  // namespace

// Every cause with the name it is printed under, in the order of the fields.
const std::pair<const char*, int TNoteErrors::*> kCauses[] = {
    {"measure index shifted", &TNoteErrors::measureShifted},
    {"truth's measure without a pair", &TNoteErrors::truthUnpaired},
    {"result's measure without a pair", &TNoteErrors::foundUnpaired},
    {"duration: head type", &TNoteErrors::durationHead},
    {"duration: flags or beams", &TNoteErrors::durationFlags},
    {"duration: dot", &TNoteErrors::durationDot},
    {"duration: tuplet", &TNoteErrors::durationTuplet},
    {"duration: other", &TNoteErrors::durationOther},
    {"pitch: one semitone", &TNoteErrors::pitchSemitone},
    {"pitch: octaves", &TNoteErrors::pitchOctave},
    {"pitch: staff place", &TNoteErrors::pitchStep},
    {"onset shifted", &TNoteErrors::onsetShifted},
    {"pitch and duration", &TNoteErrors::pitchAndDuration},
    {"missed: chord member", &TNoteErrors::missedChordMember},
    {"missed: nothing at its onset", &TNoteErrors::missedAlone},
    {"extra: in a chord of the truth", &TNoteErrors::extraChordMember},
    {"extra: nothing at its onset", &TNoteErrors::extraAlone},
};

TNoteErrors& TNoteErrors::operator+=(const TNoteErrors& other)
{
    // A counter absent from kCauses would be left out of the sums and of Rows, so a new field
    // needs an entry there.
    for (const auto& [name, field] : kCauses)
        this->*field += other.*field;
    return *this;
}

std::vector<std::pair<const char*, int>> TNoteErrors::Rows() const
{
    std::vector<std::pair<const char*, int>> rows;
    for (const auto& [name, field] : kCauses)
        rows.emplace_back(name, this->*field);
    return rows;
}

TNoteErrors ExplainNoteErrors(const TMusic& truth, const TMusic& found)
{
    TNoteErrors errors;
    const auto truthNotes = NotesByMeasure(truth), foundNotes = NotesByMeasure(found);
    const auto pairs = PairMeasures(truth, found);

    // Strict matches: the same measure index.
    int strict = 0;
    for (std::size_t m = 0; m < std::min(truthNotes.size(), foundNotes.size()); ++m)
        strict += Intersection(truthNotes[m], foundNotes[m]);

    std::vector<bool> truthPaired(truthNotes.size()), foundPaired(foundNotes.size());
    int paired = 0;
    for (const auto& [i, j] : pairs) {
        const auto& a = truthNotes[static_cast<std::size_t>(i)];
        const auto& b = foundNotes[static_cast<std::size_t>(j)];
        truthPaired[static_cast<std::size_t>(i)] = true;
        foundPaired[static_cast<std::size_t>(j)] = true;
        paired += Intersection(a, b);
        std::vector<TMergedNote> missed = Difference(a, b), extra = Difference(b, a);
        using N = const TMergedNote&;
        // The order of the passes matters, since each takes its pairs away from the next: a wrong
        // duration is sought first, then a wrong pitch, then a shifted onset. The rule that asks
        // only for staff and onset comes last, so that it gets just what the others refused.
        PairLeftOvers(missed, extra, errors,
                      [](N x, N y) { return x.staff == y.staff && x.onset == y.onset && x.pitch == y.pitch; },
                      [](N x, N y) { return DurationCause(x.duration, y.duration); });
        PairLeftOvers(missed, extra, errors,
                      [](N x, N y) { return x.staff == y.staff && x.onset == y.onset && x.duration == y.duration; },
                      [](N x, N y) { return PitchCause(x.pitch, y.pitch); });
        PairLeftOvers(missed, extra, errors,
                      [](N x, N y) { return x.staff == y.staff && x.pitch == y.pitch && x.duration == y.duration; },
                      [](N, N) { return &TNoteErrors::onsetShifted; });
        PairLeftOvers(missed, extra, errors, [](N x, N y) { return x.staff == y.staff && x.onset == y.onset; },
                      [](N, N) { return &TNoteErrors::pitchAndDuration; });
        // Checked against all notes of the other side, matched ones included: if C and G of a
        // chord C-E-G were found, the E counts as a missed chord member.
        for (const TMergedNote& note : missed)
            ++(Sounds(b, note) ? errors.missedChordMember : errors.missedAlone);
        for (const TMergedNote& note : extra)
            ++(Sounds(a, note) ? errors.extraChordMember : errors.extraAlone);
    }
    // Matches gained by the pairing: 40 in paired measures and 10 by plain index give 30. The
    // floor at 0 covers the case that more notes match by index than in the pairs.
    errors.measureShifted = std::max(0, paired - strict);
    for (std::size_t i = 0; i < truthNotes.size(); ++i)
        if (!truthPaired[i])
            errors.truthUnpaired += static_cast<int>(truthNotes[i].size());
    for (std::size_t j = 0; j < foundNotes.size(); ++j)
        if (!foundPaired[j])
            errors.foundUnpaired += static_cast<int>(foundNotes[j].size());
    return errors;
}

std::vector<std::string> DescribeNoteErrors(const TNoteErrors& errors)
{
    auto rows = errors.Rows();
    // Stable, so causes with equal counts keep the order of kCauses.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> lines;
    for (const auto& [what, count] : rows)
        if (count > 0)
            lines.push_back(std::string(what) + " " + std::to_string(count));
    return lines;
}

}  // namespace measuremusic
