#include "notation/DeferredEventColumns.h"

#include <algorithm>

#include "notation/VerticalEventChunk.h"

namespace {
thread_local int g_deferDepth = 0;
// The events that asked for a layout, in the order they asked (each once while it waits). An event laid out
// since (an offset was read) stays listed until the list is done: every event that goes away is looked for.
thread_local std::vector<CVerticalEventChunk*> g_pendingEvents;
}  // namespace

CDeferredEventColumns::CDeferredEventColumns()
{
    ++g_deferDepth;
}

CDeferredEventColumns::~CDeferredEventColumns()
{
    // Every scope lays out what waits when it ends, so that an inner one (a measure) keeps the list short.
    Flush();
    --g_deferDepth;
}

bool CDeferredEventColumns::Active()
{
    return g_deferDepth > 0;
}

void CDeferredEventColumns::Defer(CVerticalEventChunk* event)
{
    g_pendingEvents.push_back(event);
}

void CDeferredEventColumns::Forget(const CVerticalEventChunk* event)
{
    if (g_pendingEvents.empty())
        return;
    // Laid out and asking again, an event is listed more than once.
    std::erase(g_pendingEvents, event);
}

void CDeferredEventColumns::Flush()
{
    // Taken out first: a layout that reads another pending event's offsets lays that one out on the way.
    std::vector<CVerticalEventChunk*> pending;
    pending.swap(g_pendingEvents);
    for (CVerticalEventChunk* event : pending)
        event->EnsureColumns();
}

