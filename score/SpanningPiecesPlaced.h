#pragma once

#include <cstdint>
#include <map>
#include <vector>

class CScore;

// Tells the paginations of one score, while the scope lives on this thread, that every spanning object of the
// score holds the pieces and members its last full build gave it and nothing has changed them since: a load has
// just built them all. A pagination then only lays the pieces out again for the new rows instead of rebuilding
// every spanning object of every staff (a rebuild collects each slur's, hairpin's and beam's members anew, the
// larger part of paginating a long score). Scopes nest; the innermost names the score.
class CSpanningPiecesPlaced {
public:
    // What the pieces of one part's staves were last laid out for under the scope: the geometry of its columns
    // and the count of stem placements (CStemPlacementChanges) read before that layout.
    struct TLaidOut {
        bool done = false;
        std::vector<std::int32_t> columns;
        std::uint64_t stemPlacements = 0;
    };

    explicit CSpanningPiecesPlaced(const CScore& score) : m_score(&score), m_previous(Current()) { Current() = this; }
    ~CSpanningPiecesPlaced() { Current() = m_previous; }
    CSpanningPiecesPlaced(const CSpanningPiecesPlaced&) = delete;
    CSpanningPiecesPlaced& operator=(const CSpanningPiecesPlaced&) = delete;

    // Whether a scope of `score` lives on this thread.
    static bool Holds(const CScore* score) { return score && Current() && Current()->m_score == score; }
    // The last layout of the pieces of the part whose columns `grid` keeps, under the innermost scope of `score`
    // (not done before the first); null when no scope of `score` lives.
    static TLaidOut* LaidOut(const CScore* score, const void* grid)
    {
        return Holds(score) ? &Current()->m_laidOut[grid] : nullptr;
    }

private:
    static CSpanningPiecesPlaced*& Current()
    {
        thread_local CSpanningPiecesPlaced* current = nullptr;
        return current;
    }

    const CScore* m_score;
    CSpanningPiecesPlaced* m_previous;
    std::map<const void*, TLaidOut> m_laidOut;
};
