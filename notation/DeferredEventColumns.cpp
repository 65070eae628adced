#include "notation/DeferredEventColumns.h"

#include <vector>

#include "notation/VerticalEventChunk.h"

namespace {
thread_local int g_deferDepth = 0;
// The events that asked for a layout, in the order they asked (each once while it waits). An event laid out
// since (an offset was read) or gone leaves its place empty, until the list is done.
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

std::size_t CDeferredEventColumns::Defer(CVerticalEventChunk* event)
{
    g_pendingEvents.push_back(event);
    return g_pendingEvents.size() - 1;
}

void CDeferredEventColumns::Forget(const CVerticalEventChunk* event, std::size_t place)
{
    if (place < g_pendingEvents.size() && g_pendingEvents[place] == event)
        g_pendingEvents[place] = nullptr;
}

void CDeferredEventColumns::Flush()
{
    // Place by place, reading the list anew each time: a layout that reads another waiting event's offsets lays
    // that one out on the way (its place empties), and one that asks again joins the end.
    for (std::size_t place = 0; place < g_pendingEvents.size(); ++place) {
        if (CVerticalEventChunk* event = g_pendingEvents[place])
            event->EnsureColumns();
    }
    g_pendingEvents.clear();
}

