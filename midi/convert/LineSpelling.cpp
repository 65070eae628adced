#include "midi/convert/LineSpelling.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "midi/convert/NoteTables.h"

namespace {

constexpr std::array<int, 7> kNaturalPitch = {0, 2, 4, 5, 7, 9, 11};
// Letters in the order a key signature adds sharps (F C G D A E B); flats come in the reverse order.
constexpr std::array<int, 7> kSharpOrder = {3, 0, 4, 1, 5, 2, 6};

int Modulo(int value, int divisor)
{
    const int rest = value % divisor;
    return rest < 0 ? rest + divisor : rest;
}

// The alteration (-1 flat .. +1 sharp) the key signature gives a letter.
int KeyAlteration(int letter, int keyType, int keyCount)
{
    const int count = std::clamp(keyCount, 0, 7);
    const auto* at = std::find(kSharpOrder.begin(), kSharpOrder.end(), letter);
    const int place = static_cast<int>(at - kSharpOrder.begin());
    if (keyType == kKeyTypeSharps)
        return place < count ? 1 : 0;
    if (keyType == kKeyTypeFlats)
        return 6 - place < count ? -1 : 0;
    return 0;
}

// The alteration that brings a letter to a pitch, the nearer way round the octave (-6 .. 5).
int AlterationTo(int pitch, int letter)
{
    const int alteration = Modulo(pitch - kNaturalPitch[static_cast<std::size_t>(letter)], 12);
    return alteration > 6 ? alteration - 12 : alteration;
}

bool IsBetweenNaturals(int pitch)
{
    const int pitchClass = Modulo(pitch, 12);
    return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
}

}  // namespace

std::vector<int> ChooseLineLetters(const std::vector<TLineNote>& notes, int keyType, int keyCount)
{
    const std::size_t count = notes.size();
    std::vector<int> chosen(count, -1);
    std::vector<int> letters(count, 0);
    std::vector<bool> outside(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        const CNoteName name = GetNoteNameForPitch(notes[i].pitch, keyType, keyCount);
        letters[i] = name.letter;
        outside[i] = AlterationTo(notes[i].pitch, name.letter) != KeyAlteration(name.letter, keyType, keyCount);
    }
    // Runs of notes with one start form a chord; the notes are spelled from the last chord back, so that the
    // note a chromatic note moves to already has its final letter.
    std::vector<std::size_t> firsts;  // index of the first note of every chord
    for (std::size_t i = 0; i < count; ++i) {
        if (i == 0 || notes[i].start != notes[i - 1].start)
            firsts.push_back(i);
    }
    for (std::size_t g = firsts.size(); g-- > 0;) {
        const std::size_t begin = firsts[g];
        const std::size_t end = g + 1 < firsts.size() ? firsts[g + 1] : count;
        const std::size_t nextEnd = g + 2 < firsts.size() ? firsts[g + 2] : count;
        for (std::size_t i = begin; i < end; ++i) {
            // Only the five pitches between the naturals have two plain spellings, a sharp and a flat; a natural
            // outside the key (B natural in F) keeps its letter rather than become C flat.
            if (notes[i].fixed || !outside[i] || !IsBetweenNaturals(notes[i].pitch))
                continue;
            // The neighbour whose letter the note must not share: another note of its chord first, then a note of
            // the next chord a step away.
            auto clashes = [&](std::size_t j, int most) {
                const int distance = std::abs(notes[j].pitch - notes[i].pitch);
                return j != i && distance > 0 && distance <= most && letters[j] == letters[i];
            };
            int toward = 0;  // +1: the neighbour lies above
            for (std::size_t j = begin; j < end && !toward; ++j)
                toward = clashes(j, 2) ? (notes[j].pitch > notes[i].pitch ? 1 : -1) : 0;
            for (std::size_t j = end; j < nextEnd && !toward; ++j)
                toward = clashes(j, 2) ? (notes[j].pitch > notes[i].pitch ? 1 : -1) : 0;
            if (!toward)
                continue;
            // The letter on the other side: below the neighbour above (a sharp), above the neighbour below (a flat).
            const int other = Modulo(letters[i] - toward, 7);
            if (std::abs(AlterationTo(notes[i].pitch, other)) == 1) {
                letters[i] = other;
                chosen[i] = other;
            }
        }
    }
    return chosen;
}
