/*
 * Does the pitch arithmetic of moving notes between two staff contexts, one before and one after a
 * change of clef, key or pitch. ComputeInterval sets the target state's interval in semitones and
 * in staff steps. TransposeNote then takes a note's pitch from the source state, adds the
 * semitones, starts at the step the interval suggests and looks for a spelling that sounds right
 * in the target. Both states carry the alterations in force, so FillAlterations has to load the
 * key before a measure's notes, which must then come in order.
 */
#include "editor/transpose/TransposeState.h"

#include <algorithm>
#include <cstdlib>

namespace transpose {

namespace {

// Steps and semitones are paired by clef kind. Change both tables together, since a clef change
// takes its steps from this one and its semitones from the next.
constexpr std::array<int, 10> kClefStepOffset{0, 0, -12, -4, -6, -8, 7, -7, -5, -19};
constexpr std::array<int, 10> kClefSemitoneOffset{0, 0, -20, -7, -10, -13, 12, -12, -8, -32};
constexpr std::array<int, 7> kNatural{0, 2, 4, 5, 7, 9, 11};
// Tonics by number of sharps: index 2 is D, semitone 2 and degree 1. Flat keys use the same
// entries negated, so two flats give -2 and -1, which modulo 12 and 7 are 10 and 6, B flat.
constexpr std::array<int, 8> kTonicSemitone{0, 7, 2, 9, 4, 11, 6, 1};
constexpr std::array<int, 8> kTonicDegree{0, 4, 1, 5, 2, 6, 3, 0};
// The degrees that each added sharp raises and each added flat lowers, in the order keys add them.
constexpr std::array<int, 7> kSharpOrder{3, 0, 4, 1, 5, 2, 6};
constexpr std::array<int, 7> kFlatOrder{6, 2, 5, 1, 4, 0, 3};
constexpr int kDegreeC = 0, kDegreeE = 2, kDegreeF = 3, kDegreeB = 6;
constexpr int kMaxCandidates = 12;

int ClefIndex(int clef)
{
    return clef >= 0 && clef <= 9 ? clef : 1;
}

// Rounds toward minus infinity where C++ division rounds toward zero: -1 by 7 gives -1, and
// FloorMod gives 6.
int FloorDiv(int a, int b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

int FloorMod(int a, int b)
{
    return a - FloorDiv(a, b) * b;
}

int ClampKey(int key)
{
    return std::clamp(key, -7, 7);
}

// The semitone of degree d above C in the major scale of `key`.
int KeyScale(int key, int degree)
{
    key = ClampKey(key);
    int value = kNatural[static_cast<std::size_t>(degree)];
    // The first |key| entries of the order are the altered degrees: for key 2 they are 3 and 0, so
    // F gives 5 + 1 = 6.
    for (int n = 0; n < std::abs(key); ++n)
        if ((key > 0 ? kSharpOrder : kFlatOrder)[static_cast<std::size_t>(n)] == degree)
            value += key > 0 ? 1 : -1;
    return value;
}

int TonicSemitone(int key)
{
    key = ClampKey(key);
    return key < 0 ? -kTonicSemitone[static_cast<std::size_t>(-key)] : kTonicSemitone[static_cast<std::size_t>(key)];
}

int TonicDegree(int key)
{
    key = ClampKey(key);
    return key < 0 ? -kTonicDegree[static_cast<std::size_t>(-key)] : kTonicDegree[static_cast<std::size_t>(key)];
}

// The diatonic steps of an interval of |semitones| (0 .. 12), signed like it.
int StepsOfSemitones(int semitones)
{
    const int size = std::min(std::abs(semitones), 12);
    const auto* found = std::find(kTonicSemitone.begin(), kTonicSemitone.end(), size);
    int steps = 0;
    if (found != kTonicSemitone.end())
        steps = kTonicDegree[static_cast<std::size_t>(found - kTonicSemitone.begin())];
    else {
        // The sizes not in the table are 3, 5, 8, 10 and 12, each one semitone above a size that
        // is, so this search succeeds. Size 3 finds 2, one step, and answers 2 steps.
        found = std::find(kTonicSemitone.begin(), kTonicSemitone.end(), size - 1);
        steps = kTonicDegree[static_cast<std::size_t>(found - kTonicSemitone.begin())] + 1;
    }
    return semitones < 0 ? -steps : steps;
}

int Degree(const TTransposeState& state, int step)
{
    return FloorMod(state.DiatonicIndex(step), 7);
}

}  // namespace

int AlterationOf(int accidentalCode)
{
    switch (accidentalCode) {
    case 32: return -1;
    case 48: return -2;
    case 128: return 1;
    case 192: return 2;
    default: return 0;
    }
}

int AccidentalCodeOf(int alteration)
{
    switch (alteration) {
    case 1: return 128;
    case 2: return 192;
    case -1: return 32;
    case -2: return 48;
    default: return 8;
    }
}

int WrapKey(int key)
{
    return key + 7 > 14 ? ((key + 7) % 12) - 7 : key;
}

int FoldKey(int key)
{
    // Works on both sides: 9 becomes -3 and -8 becomes 4.
    while (key < -7)
        key += 12;
    while (key > 7)
        key -= 12;
    return key;
}

int TTransposeState::DiatonicIndex(int step) const
{
    return kClefStepOffset[static_cast<std::size_t>(ClefIndex(clef))] + step - 91;
}

int TTransposeState::GetAlteration(int step) const
{
    // Steps outside the ten octaves read as unaltered, and SetAlteration ignores them.
    const int i = DiatonicIndex(step);
    return i >= 0 && i < kSteps ? alterations[static_cast<std::size_t>(i)] : 0;
}

void TTransposeState::SetAlteration(int step, int alteration)
{
    const int i = DiatonicIndex(step);
    if (i >= 0 && i < kSteps)
        alterations[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(alteration);
}

int TTransposeState::Pitch(int step, bool altered) const
{
    const int i = DiatonicIndex(step);
    // Step 128 in treble has index 37, degree 2 in octave 5, so 4 + 60 = 64. Low steps can have a
    // negative index, hence the floor forms.
    return kClefSemitoneOffset[static_cast<std::size_t>(ClefIndex(clef))] + (altered ? GetAlteration(step) : 0) +
           kNatural[static_cast<std::size_t>(FloorMod(i, 7))] + 12 * FloorDiv(i, 7);
}

void TTransposeState::FillAlterations(int key)
{
    // Overwrites whatever accidentals have set, so the key's own alterations hold again.
    for (int octave = 0; octave < 10; ++octave)
        for (int degree = 0; degree < 7; ++degree)
            alterations[static_cast<std::size_t>(octave * 7 + degree)] =
                static_cast<std::int8_t>(KeyScale(key, degree) - kNatural[static_cast<std::size_t>(degree)]);
}

int TTransposeState::ComputeInterval(TTransposeState& source, int direction, int amount)
{
    const int b = type == kChangeClef ? 0 : amount;
    while (newKey > 7) {
        newKey -= 12;
        spellingKey -= 12;
        source.newKey -= 12;
    }
    while (newKey < -7) {
        newKey += 12;
        spellingKey += 12;
        source.newKey += 12;
    }
    if (direction != kNoDirection && oldKey != newKey) {
        // Distance upward from the old tonic to the new. The added multiples of 7 and 12 keep the
        // operands of % positive, as flat keys have negative tonics.
        const int e = (TonicDegree(newKey) - TonicDegree(oldKey) + 56) % 7;
        const int g = (TonicSemitone(newKey) - TonicSemitone(oldKey) + 96) % 12;
        steps = e;
        semitones = g;
        // C to C flat keeps the letter and wraps to 11 semitones, which is really -1. In the next
        // test, C flat to B is six steps but wraps to 0, which is really 12.
        if (e == 0 && g >= 10)
            semitones = g - 12;
        if (e == 6 && semitones <= 2)
            semitones += 12;
        // Down takes the rest of the octave: C to D is 2 semitones and 1 step up, but -10 and -6
        // down.
        if (direction == kDown) {
            semitones -= 12;
            steps = e - 7;
        } else if (direction == kClosest) {
            if (e >= 4) {
                semitones -= 12;
                steps = e - 7;
            } else if (semitones > 6) {
                semitones -= 12;
            }
        }
        // Up never stays on the same step.
        if (steps == 0 && direction == kUp) {
            semitones += 12;
            steps = 7;
        }
        return semitones;
    }
    switch (type) {
    case kChangePitch:
        semitones = b;
        steps = StepsOfSemitones(b);
        break;
    case kChangeClef:
        // Semitones here include the difference of the clefs' pitch constants, so treble to bass
        // without octaves gives -20 semitones and 12 steps: treble step 128 moves to 140, the same
        // E.
        semitones = kClefSemitoneOffset[static_cast<std::size_t>(ClefIndex(clef))] -
                    kClefSemitoneOffset[static_cast<std::size_t>(ClefIndex(source.clef))] + 12 * amount;
        steps = kClefStepOffset[static_cast<std::size_t>(ClefIndex(source.clef))] -
                kClefStepOffset[static_cast<std::size_t>(ClefIndex(clef))] + 7 * amount;
        break;
    default:
        semitones = direction == kDown ? -12 : direction == kUp ? 12 : 0;
        steps = direction == kDown ? -7 : direction == kUp ? 7 : 0;
        break;
    }
    return semitones;
}

int TTransposeState::TransposeNote(int noteCode, TTransposeState& source, int strategy, bool& failed)
{
    const int x = noteCode & 0xFF;
    // Code 0 must not reach SetAlteration: AlterationOf answers 0 for it too, which would cancel a
    // sharp or flat of the key.
    const int accidental = (noteCode >> 8) & 0xFF;
    // An accidental holds for the rest of the measure.
    if (accidental != 0)
        source.SetAlteration(x, AlterationOf(accidental));
    const int wanted = source.Pitch(x) + semitones;
    int n = x + steps;
    int l = 0;
    bool found = false;
    // Walks from the suggested step toward the wanted pitch, one step a try. A step that already
    // sounds right needs no accidental; otherwise a distance of at most two semitones from its
    // unaltered pitch becomes one. From C major up to D major, F sharp wants 68 and G sounds 67,
    // so l is 1 and the note becomes G sharp.
    for (int tries = 0; tries < kMaxCandidates; ++tries) {
        if (tries > 0)
            n += l > 2 ? 1 : -1;
        if (Pitch(n) == wanted)
            return n & 0xFF;
        l = wanted - Pitch(n, false);
        if (std::abs(l) <= 2) {
            found = true;
            break;
        }
    }
    if (!found) {
        // No spelling within two semitones: the last candidate keeps the alteration it has.
        failed = true;
        return (n & 0xFF) + 256 * AccidentalCodeOf(GetAlteration(n));
    }
    // Remembering the accidental lets a second G sharp in the measure go without one and gives a
    // later G natural an explicit natural.
    auto standing = [&] {
        SetAlteration(n, l);
        return (n & 0xFF) + 256 * AccidentalCodeOf(l);
    };
    if (strategy != kLinkAccidentalsToKey || l == 0)
        return standing();
    // Picks a neighbouring step q when the accidental is double, goes against the key's sign or
    // sits on E, B, C or F toward the adjacent semitone.
    const int degree = Degree(*this, n);
    int q = n;
    if (l == 2)
        q = n + 1;
    else if (l == -2)
        q = n - 1;
    else if (l == 1 && (newKey < 0 || degree == kDegreeE || degree == kDegreeB))
        q = n + 1;
    else if (l == -1 && (newKey > 0 || degree == kDegreeC || degree == kDegreeF))
        q = n - 1;
    if (q == n)
        return standing();
    if (Pitch(q) == wanted)
        return q & 0xFF;
    const int diff = wanted - Pitch(q, false);
    // The neighbour is taken when it is natural or its accidental suits the key's sign. In E flat
    // major, F sharp tries G, diff is -1 and the note becomes G flat.
    const bool taken = diff == 0 || (diff == 1 && newKey >= 0) || (diff == -1 && newKey <= 0) ||
                       (l == -1 && (degree == kDegreeC || degree == kDegreeF)) ||
                       (l == 1 && (degree == kDegreeE || degree == kDegreeB));
    if (!taken)
        return standing();
    SetAlteration(q, diff);
    return (q & 0xFF) + 256 * AccidentalCodeOf(diff);
}

int TransposeChordRoot(int code, int semitones, int spellingKey)
{
    constexpr std::array<int, 7> kLetterSemitone{0, 2, 4, 5, 7, 9, 11};
    constexpr std::array<int, 12> kSharpRow{1, 65, 2, 66, 3, 4, 68, 5, 69, 6, 70, 7};
    constexpr std::array<int, 12> kFlatRow{1, 130, 2, 131, 3, 4, 133, 5, 134, 6, 135, 7};
    const int letter = code & 0x3F;
    if (code == 0 || letter < 1 || letter > 7)
        return code;
    // D up one semitone gives 3, which is 66 (D sharp) in the sharp row and 131 (E flat) in the
    // flat row. The sum can be negative on the way down, so it is folded with FloorMod.
    int p = kLetterSemitone[static_cast<std::size_t>(letter - 1)] + ((code & 0x40) ? 1 : 0) - ((code & 0x80) ? 1 : 0) +
            semitones;
    p = FloorMod(p, 12);
    return (spellingKey >= 0 ? kSharpRow : kFlatRow)[static_cast<std::size_t>(p)];
}

}  // namespace transpose
