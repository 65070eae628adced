#include "notation/DeferredHeadLayouts.h"

#include <algorithm>
#include <vector>

#include "notation/StemChunk.h"

namespace {

thread_local int t_depth = 0;
// The stems waiting, each once (a stem knows that it waits).
thread_local std::vector<CStemChunk*> t_waiting;

}  // namespace

CDeferredHeadLayouts::CDeferredHeadLayouts()
{
    ++t_depth;
}

CDeferredHeadLayouts::~CDeferredHeadLayouts()
{
    if (--t_depth > 0)
        return;
    // Outside every scope a stem placed here no longer looks for itself in the list.
    for (CStemChunk* stem : t_waiting)
        stem->FinishHeadLayout();
    t_waiting.clear();
}

bool CDeferredHeadLayouts::Active()
{
    return t_depth > 0;
}

void CDeferredHeadLayouts::Defer(CStemChunk* stem)
{
    t_waiting.push_back(stem);
}

void CDeferredHeadLayouts::Forget(const CStemChunk* stem)
{
    const auto at = std::find(t_waiting.begin(), t_waiting.end(), stem);
    if (at != t_waiting.end())
        t_waiting.erase(at);
}
