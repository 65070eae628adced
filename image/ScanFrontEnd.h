#pragma once

// The scan front end: turns one acquisition of the scanner layer into what the rest of the program uses. The
// caller queues the scanner settings it wants and the scan frame; `GearScanPage` opens the device, applies the
// queue in order, scans one page into a new image handle in the working polarity (cut to the frame asked when the
// device delivered more), closes the device and empties the queue; `GearScanToFile` scans every page of the
// document feeder into one Group 4 TIFF file. A failure to open the device keeps the queue for the next scan.
// Also the resolution advice the scanning dialogs give from a page's staff interline.

#include <string>

#include "image/GearHandles.h"
#include "image/GearScanState.h"

class QWidget;

// Queues a scanner setting: type 3 contrast, 4 brightness (both -1000..1000), 5 x resolution, 6 y resolution,
// 7 bit depth; other types add nothing. 0.
int GearQueueScanCap(int type, int value);
// Stores the scan frame (inches) and marks its place in the queue. 0.
int GearSetScanFrame(double left, double top, double right, double bottom);
// One page into a new handle in `*handle` (the caller frees it). 0, or -1.
int GearScanPage(QWidget* window, bool showDialog, GearHandle* handle, bool grey);
// Every page of the document feeder (at most `count`, at most 32) into the TIFF file `path` as Group 4, each made
// bilevel first; written to a file beside `path` and renamed over it. The number of pages in `pages` (may be
// null). 0, or -1 when no page came or the file could not be written.
int GearScanToFile(QWidget* window, const std::string& path, int count, bool showDialog, bool grey, int* pages);

// The part of an acquired image of `width` × `height` that an asked frame covers, when the device delivered the
// frame `delivered`: x, y, width and height in pixels, clamped to the image. False when the delivered frame is
// empty in either direction (nothing to divide by).
bool ScanCutRect(int width, int height, const GearScanFrame& asked, const GearScanFrame& delivered, GearRect* cut);

// The resolution a prescan at 100 dpi advises from its staff interline: staff spaces of 23 pixels, in steps of
// 10 dpi, within 150..600; `current` when no interline was measured.
int AdvisePrescanResolution(int interline, int current);
// Staff spaces of 21 to 27 pixels read well: a page whose interline lies there gets no advice (nor one without an
// interline).
inline constexpr int kLeastGoodInterline = 21;
inline constexpr int kMostGoodInterline = 27;
bool InterlineNeedsAdvice(int interline);
// The resolution the scan dialog advises for a page scanned at `dpi` whose interline measures `interline`: 0 when
// no advice is due; else in steps of 10 dpi within 150..600.
int AdviseScanResolution(int dpi, int interline);
// The same advice in the scanning loop with the scanner's own interface: dpi × 23 / interline within 150..600,
// 0 when none is due.
int AdvisePageResolution(int dpi, int interline);
