#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The alteration in force for each diatonic step: 11 octaves of 7 degrees, indexed octave × 7 + degree; -2 double
// flat, -1 flat, 0 none, 1 sharp, 2 double sharp.
using TAlterations = std::array<std::int8_t, 77>;

// The accidental states before and after one vertical event.
struct CAccidentalStates {
    TAlterations before{};
    TAlterations after{};
    bool operator==(const CAccidentalStates&) const = default;
};

// The accidental states a vertical event keeps. A score holds one pair per note or rest, and nearly all pairs are
// alike (the key signature, with the few accidentals of a measure), so each distinct pair is kept once, in a
// table shared by all scores, and counted: the holder keeps a pointer. The table is guarded for use from several
// threads (a conversion fills its score on a worker thread).
class CSharedAccidentalStates {
public:
    // No alterations before or after.
    CSharedAccidentalStates() = default;
    ~CSharedAccidentalStates() { Release(); }
    CSharedAccidentalStates(const CSharedAccidentalStates& other);
    CSharedAccidentalStates& operator=(const CSharedAccidentalStates& other);

    const TAlterations& Before() const { return m_states->before; }
    const TAlterations& After() const { return m_states->after; }
    void Set(const TAlterations& before, const TAlterations& after);

    // Distinct pairs held now in the shared table (the pair without alterations is not counted); for tests.
    static std::size_t CountShared();

private:
    void Set(const CAccidentalStates& states);
    // Holds the pair, known to differ from the one held now.
    void Hold(const TAlterations& before, const TAlterations& after);
    void Release() noexcept;

    static const CAccidentalStates kNone;
    const CAccidentalStates* m_states = &kNone;  // kNone, or the key of an entry of the shared table
};
