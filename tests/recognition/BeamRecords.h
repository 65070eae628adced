#pragma once

// Beam records built by hand for the beam localizer's tests, over the hand-built staves of HandBuiltStems.h
// (line spacing 20, stave height 80).

#include <vector>

#include "recognition/symbols/LocMgrBeam.h"
#include "tests/recognition/HandBuiltStems.h"

namespace beamtest {

// A record whose line runs from (x0, y0) to (x1, y1), h rows thick, with the links given (all traced unless
// `traced` says how many).
inline CLocBeamPage Record(const CLocContext* set, int x0, int y0, int x1, int y1, int h,
                           const std::vector<TBeamLink>& links, int traced = -1)
{
    CLocBeamPage record;
    record.InitLinks();
    record.line.Init(set);
    record.line.present = 1;
    record.line.x0 = x0;
    record.line.y0 = y0;
    record.line.x1 = x1;
    record.line.y1 = y1;
    record.line.thickness = h;
    record.line.lineCount = 1;
    if (x1 != x0)
        record.line.slope = static_cast<double>(y1 - y0) / (x1 - x0);
    for (const TBeamLink& link : links)
        record.AddLink(link.stave, link.stem, link.end);
    record.tracedCount = traced < 0 ? record.linkCount : traced;
    return record;
}

// The links of a record as (stave, stem, end) triples.
inline std::vector<TBeamLink> Links(const CLocBeamPage& record)
{
    return {record.links.begin(), record.links.begin() + record.linkCount};
}

}  // namespace beamtest
