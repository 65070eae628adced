#pragma once

class CScore;

// Tells the paginations of one score, while the scope lives on this thread, that every spanning object of the
// score holds the pieces and members its last full build gave it and nothing has changed them since: a load has
// just built them all. A pagination then only lays the pieces out again for the new rows instead of rebuilding
// every spanning object of every staff (a rebuild collects each slur's, hairpin's and beam's members anew, the
// larger part of paginating a long score). Scopes nest; the innermost names the score.
class CSpanningPiecesPlaced {
public:
    explicit CSpanningPiecesPlaced(const CScore& score) : m_previous(Current()) { Current() = &score; }
    ~CSpanningPiecesPlaced() { Current() = m_previous; }
    CSpanningPiecesPlaced(const CSpanningPiecesPlaced&) = delete;
    CSpanningPiecesPlaced& operator=(const CSpanningPiecesPlaced&) = delete;

    // Whether a scope of `score` lives on this thread.
    static bool Holds(const CScore* score) { return score && Current() == score; }

private:
    static const CScore*& Current()
    {
        thread_local const CScore* current = nullptr;
        return current;
    }

    const CScore* m_previous;
};
