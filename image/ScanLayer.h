#pragma once

// The scanner layer: one connection at a time to a scanner of the scanner library (SANE, through the backend of
// ScanBackend.h), with the calls the scan front end and the scanning commands make: initialise, choose the
// device, open it for a scan, set values nearest to what is asked, set the frame, acquire one page or every page
// of the document feeder, close. Acquisition runs on a worker thread while the caller's events go on; `CancelScan`
// stops it.
//
// Pages come out in the image library's polarity (a set bit is ink), with their resolution; the front end turns
// them into image handles.

#include <string>
#include <vector>

#include <sane/sane.h>

#include "image/GearScanState.h"
#include "image/ImgBitmap.h"
#include "image/ScanBackend.h"

class QWidget;

// Results of `OpenForScan`.
enum : int {
    SCAN_OPEN_OK = 0,
    SCAN_OPEN_NOT_INITIALISED = -1, // the scanner library did not initialise
    SCAN_OPEN_NO_DEVICE = -2, // no device is listed
    SCAN_OPEN_FAILED = -3, // the device did not open
};

// The scanner settings the front end queues, by their TWAIN capability ids.
enum : unsigned {
    SCAN_CAP_BRIGHTNESS = 0x1101,
    SCAN_CAP_CONTRAST = 0x1103,
    SCAN_CAP_XRESOLUTION = 0x1118,
    SCAN_CAP_YRESOLUTION = 0x1119,
    SCAN_CAP_BITDEPTH = 0x112B,
};

// The most pages one feeder run takes.
inline constexpr int kScanMaxPages = 32;

// Initialises the scanner library once (no device is looked for); true when it is initialised.
bool ScanLayerInitialise();
bool IsScanLayerInitialised();
// Closes an open device and leaves the library (the next `ScanLayerInitialise` starts it again).
void ScanLayerExit();

// The devices the library lists (empty when it is not initialised or lists none).
std::vector<ScanDeviceInfo> ListScanDevices();
// The device chosen with Select Scanner, kept in the profile; empty when none was chosen.
std::string GetChosenScanDevice();
void SetChosenScanDevice(const std::string& name);
// The device a scan opens: the chosen one, else the first listed; empty when none is listed.
std::string ScanDeviceToOpen();

// The layer's settings: whether the device's own settings dialog comes before a scan (1 at start), automatic
// brightness (1 at start), and the resolution the device is opened with (300 dpi at start).
void SetScanShowUI(bool show);
bool GetScanShowUI();
void SetScanAutoBright(bool automatic);
bool GetScanAutoBright();
void SetScanResolution(int dpi);
int GetScanResolution();

// Opens the device to scan (grey: 8-bit grey, else 1-bit), at the layer's resolution. One of the results above;
// a device that does not open is said in a "Scanner Error" message.
int OpenForScan(QWidget* window, bool grey);
bool IsScanOpen();
// Sets the option a queued capability stands for to the value the device allows nearest to `value`: resolution
// (x and y, or one for both), brightness and contrast (from -1000..1000 onto the option's range), bit depth (mode
// grey, depth 1 or 8). 0, or 1 when the device has no such option or refuses it.
int SetCapNearest(unsigned capability, int value);
// Sets the scan area to `asked` (inches from the top-left corner of the device's area), widened outwards to the
// device's steps and clipped to its area, and reads back what the device took into `delivered`. False when the
// device has no area options.
bool SetScanFrameInches(const GearScanFrame& asked, GearScanFrame* delivered);
// Chooses the flatbed or the document feeder as the source; false when the device offers no such source.
bool SelectFeederSource(bool feeder);
// One page from the open device; null on failure or when cancelled (the status says which).
ImgBitmap* AcquireImage();
// Pages from the document feeder until it is empty, `count` pages or 32 came; the pages in `pages`. The number of
// pages; 0 when none came.
int AcquireFeederImages(int count, std::vector<ImgBitmapPtr>* pages);
// Stops an acquisition under way (from any thread).
void CancelScan();
// Closes the device and brings `window` (the one given to `OpenForScan`) to the front.
void CloseAfterScan();
// The status of the last failed call (SANE_STATUS_GOOD when none failed since the last open).
SANE_Status GetLastScanStatus();
// Whether the failure since the last `OpenForScan` was said in a message already.
bool WasScanErrorShown();
// A "Scanner Error" message: `text` and the library's text of the last failed status.
void ShowScanError(const std::string& text);

// Values nearest to a wish on one option (pure functions over its descriptor, for the layer and its tests).
// The nearest allowed word: a range clamps and rounds to its step, a word list gives the nearest entry (the lower
// on a tie); false for an option of another type or constraint that is not a plain value. `rounding` < 0 rounds
// down to a step, > 0 up, 0 to the nearest.
bool NearestOptionWord(const SANE_Option_Descriptor& option, SANE_Word wanted, SANE_Word* nearest, int rounding = 0);
// A level of -1000..1000 (brightness, contrast) onto the option's range, in the option's words.
SANE_Word ScaleScanLevel(const SANE_Option_Descriptor& option, int level);
// The entry of a string list equal to `wanted` (ignoring case); false when there is none.
bool MatchOptionString(const SANE_Option_Descriptor& option, const std::string& wanted, std::string* entry);
