#include "notation/DeferredEventColumns.h"

#include <algorithm>

#include "notation/VerticalEventChunk.h"

namespace {
thread_local int g_deferDepth = 0;
// The events that wait for their layout, in the order they first asked; each is marked pending.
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
    const auto at = std::find(g_pendingEvents.begin(), g_pendingEvents.end(), event);
    if (at != g_pendingEvents.end())
        g_pendingEvents.erase(at);
}

void CDeferredEventColumns::Flush()
{
    // Taken out first: a layout that reads another pending event's offsets lays that one out on the way.
    std::vector<CVerticalEventChunk*> pending;
    pending.swap(g_pendingEvents);
    for (CVerticalEventChunk* event : pending)
        event->EnsureColumns();
}

