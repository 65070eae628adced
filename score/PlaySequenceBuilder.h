#pragma once

#include <cstdint>
#include <vector>

#include "notation/BarlineChunk.h"

class CPart;
class CPlaySequence;
class CSystem;

// What the play order needs of one barline: its type, its alternative-ending mask (bit k = ending k + 1), the pass
// count of the repeated section it begins, the ending-closed flag and the kinds of the jumps attached to it (bit k
// set for jump kind k).
struct TBarlinePlayFacts {
    std::int32_t type = 1;
    std::uint32_t endingMask = 0;
    std::int32_t passCount = 2;
    bool endingClosed = false;
    std::uint32_t jumpKinds = 0;

    bool HasJump(int kind) const { return kind >= 0 && kind < 32 && (jumpKinds & (1u << kind)) != 0; }
};

// The facts of a part's barlines, n + 1 of them for n systems: system i begins at barline i and ends at barline
// i + 1 (neighbouring systems share a barline). The systems themselves are optional (null in tables).
struct TPartPlayFacts {
    std::vector<TBarlinePlayFacts> barlines;
    std::vector<CSystem*> systems;  // not owned

    int GetSystemCount() const { return barlines.empty() ? 0 : static_cast<int>(barlines.size()) - 1; }
};

// The facts of one barline as the play order reads them: pass counts above what the "Repeats" dialog offers (8)
// are clamped, ending masks keep the endings 1 to 8. A missing barline reads as a plain one.
TBarlinePlayFacts ReadBarlinePlayFacts(const CBarlineChunk* barline);
// The facts of every barline of the part, in column order.
TPartPlayFacts ReadPartPlayFacts(const CPart& part);
// The kinds of the jumps attached to a barline, bit k for kind k.
std::uint32_t BarlineJumpKinds(const CBarlineChunk& barline);

// Unrolls a part's repeats, alternative endings and jumps (Da Capo, Dal Segno, Coda, Fine) into the order in which
// its systems are played, each with its pass. A short-lived object for one Build: every jump kind is followed at
// most once, a repeated section has a bounded number of passes, and the bounding flags end a nested replay at the
// Fine, at the next Da Capo or at the coda sign, so every build ends.
class CPlaySequenceBuilder {
public:
    // The jump kinds, by the names of the jump symbols.
    using enum CJumpChunk::Kind;
    static constexpr int kJumpKinds = CJumpChunk::kLastKind + 1;
    // The most passes the barline properties offer for a section.
    static constexpr std::int32_t kMaxPassCount = CBarlineChunk::kMaxRepeatCount;

    explicit CPlaySequenceBuilder(const CPart& part);
    explicit CPlaySequenceBuilder(TPartPlayFacts facts);

    void Build(CPlaySequence& sequence);

private:
    struct EndingPassState {
        std::uint64_t passMask = ~std::uint64_t{0};
        std::uint64_t nestedMask = 0;
        std::int32_t nestedPassCount = 0;
        std::uint64_t Expand(std::uint64_t sectionNested, int passes) const;
    };

    const TBarlinePlayFacts& Begin(int system) const;
    const TBarlinePlayFacts& End(int system) const;
    int FindJumpSystem(int kind, bool onBegin) const;
    void ScanJumpKinds();
    bool StartsWithOpenRepeat() const;
    static bool BeginsRepeat(std::int32_t type);
    bool CodaJumpsDone() const;
    void Play(int system);

    void Unroll(int first, int last);
    int PlayRepeatSection(int first, int last);
    int DaCapoAlCoda();
    int DalSegnoAlCoda();
    void DaCapoAlFine();
    void DaCapoAlSegno();
    void DalSegnoAlFine();
    void DalSegno();
    void ToCoda();

    TPartPlayFacts m_facts;
    CPlaySequence* m_sequence = nullptr;  // not owned: the sequence being filled
    int m_count = 0;
    std::vector<int> m_visits;
    bool m_taken[kJumpKinds] = {};
    bool m_present[kJumpKinds] = {};
    bool m_stopAtCoda = false;
    bool m_stopAtFine = false;
    bool m_replayingDaCapo = false;
    bool m_hasRepeats = false;
};
