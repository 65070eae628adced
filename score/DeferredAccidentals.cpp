#include "score/DeferredAccidentals.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "midi/ScoreMidiSync.h"
#include "score/Measure.h"

namespace {
thread_local int g_depth = 0;
// The measures waiting, each once, in the order they were first noted, and the same as a set: an edit of every
// measure of a long score notes thousands.
thread_local std::vector<CMeasure*> g_waiting;
thread_local std::unordered_set<const CMeasure*> g_waitingSet;
}  // namespace

CDeferredAccidentals::CDeferredAccidentals()
{
    ++g_depth;
}

CDeferredAccidentals::~CDeferredAccidentals()
{
    if (--g_depth > 0)
        return;
    const std::vector<CMeasure*> waiting = std::move(g_waiting);
    g_waiting.clear();
    g_waitingSet.clear();
    for (CMeasure* measure : waiting) {
        measure->UpdateAccidentals();
        MidiSyncMeasureChanged(measure);
    }
}

bool CDeferredAccidentals::Active()
{
    return g_depth > 0;
}

bool CDeferredAccidentals::Defer(CMeasure* measure)
{
    if (g_depth <= 0)
        return false;
    // A measure is filled note after note: the one noted last is nearly always the one noted now.
    if (measure && (g_waiting.empty() || g_waiting.back() != measure) && g_waitingSet.insert(measure).second)
        g_waiting.push_back(measure);
    return true;
}

void CDeferredAccidentals::Forget(const CMeasure* measure)
{
    if (g_waitingSet.erase(measure) > 0)
        g_waiting.erase(std::remove(g_waiting.begin(), g_waiting.end(), measure), g_waiting.end());
}
