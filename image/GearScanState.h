#pragma once

// Process-wide scan state kept with the image holder: the scan frame (left, top, right, bottom in inches from the
// top-left corner of the scanner's area; -1 each after an image holder is constructed) and the queue of scanner
// settings the next acquisition applies in order. The scan front end fills and empties them; every access is
// locked, since holders are made on any thread.

#include <cstdint>
#include <vector>

// One queued scanner setting: a capability id (low 16 bits used; 0 marks where the scan frame is applied) and
// the requested value.
struct CGearScanCap {
    std::uint32_t capability = 0;
    std::int32_t value = 0;

    bool operator==(const CGearScanCap&) const = default;
};

struct GearScanFrame {
    double left = -1.0;
    double top = -1.0;
    double right = -1.0;
    double bottom = -1.0;

    bool operator==(const GearScanFrame&) const = default;
};

GearScanFrame GearGetScanFrameState();
void GearStoreScanFrameState(const GearScanFrame& frame);
// Every side back to -1 (done by each image holder's constructor).
void GearResetScanFrameState();

void GearAppendScanCapState(const CGearScanCap& entry);
// The queued entries in the order queued.
std::vector<CGearScanCap> GearScanCapsState();
void GearClearScanCapsState();
