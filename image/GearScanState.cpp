/*
 * Shares one scan frame and one list of capabilities across the process. Both sit behind one
 * mutex, and readers receive copies, so no reference outlives the lock. Reading, changing and
 * storing a frame takes two locks, so another thread's store in between is lost.
 */
#include "image/GearScanState.h"

#include <mutex>

namespace {

struct ScanState {
    std::mutex mutex;
    GearScanFrame frame;
    std::vector<CGearScanCap> caps;
};

ScanState& SharedScanState()
{
    static ScanState state;
    return state;
}

}  // namespace

GearScanFrame GearGetScanFrameState()
{
    ScanState& state = SharedScanState();
    std::lock_guard lock(state.mutex);
    return state.frame;
}

void GearStoreScanFrameState(const GearScanFrame& frame)
{
    ScanState& state = SharedScanState();
    std::lock_guard lock(state.mutex);
    state.frame = frame;
}

void GearResetScanFrameState()
{
    // Takes no lock itself: the store does, and std::mutex is not recursive.
    GearStoreScanFrameState(GearScanFrame());
}

void GearAppendScanCapState(const CGearScanCap& entry)
{
    ScanState& state = SharedScanState();
    std::lock_guard lock(state.mutex);
    state.caps.push_back(entry);
}

std::vector<CGearScanCap> GearScanCapsState()
{
    ScanState& state = SharedScanState();
    std::lock_guard lock(state.mutex);
    return state.caps;
}

void GearClearScanCapsState()
{
    ScanState& state = SharedScanState();
    std::lock_guard lock(state.mutex);
    state.caps.clear();
    state.caps.shrink_to_fit();
}
