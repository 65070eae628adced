#pragma once

class CMidiTrack;

// While a track's twin is built note by note, the tie chains of that track leave their note-off markers alone:
// each piece joining a chain would otherwise hand the marker on or drop it, finding the chain's first piece from
// the start each time (quadratic in the chain's length). When the hold ends, each chain's marker is settled once,
// on its last piece. One track at a time per thread; a hold inside another does nothing.
class CHeldChainEnds {
public:
    explicit CHeldChainEnds(CMidiTrack& track);
    ~CHeldChainEnds();
    CHeldChainEnds(const CHeldChainEnds&) = delete;
    CHeldChainEnds& operator=(const CHeldChainEnds&) = delete;

    // Whether the chains of `track` are held now.
    static bool IsHeld(const CMidiTrack* track);

private:
    CMidiTrack* m_track = nullptr;  // not owned; null when another hold was active
};
