#pragma once

// Shared helpers of the page-image tests: images drawn pixel by pixel, pixel probes and a capture of the image
// library's diagnostics.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/ImgBitmap.h"

namespace imagetest {

// A bilevel image whose pixel (x, y) is set where `ink` says so.
ImgBitmapPtr MakeBilevel(int width, int height, const std::function<bool(int x, int y)>& ink);
// A grey image whose pixel (x, y) is `level(x, y)`.
ImgBitmapPtr MakeGrey(int width, int height, const std::function<int(int x, int y)>& level);

bool Bit(const ImgBitmap* image, int x, int y);
int Grey(const ImgBitmap* image, int x, int y);
// Set bits of the whole image (padding excluded).
long CountInk(const ImgBitmap* image);
// The image's whole pixel block, padding included.
std::vector<std::uint8_t> BlockOf(const ImgBitmap* image);

// Records every message of the library ("name|level|text") and every error ("name|text") while it lives, with
// the verbosity raised so that traces arrive too.
class DiagnosticsCapture {
public:
    DiagnosticsCapture();
    ~DiagnosticsCapture();
    DiagnosticsCapture(const DiagnosticsCapture&) = delete;
    DiagnosticsCapture& operator=(const DiagnosticsCapture&) = delete;

    const std::vector<std::string>& Messages() const;
    bool Contains(const std::string& entry) const;
    // True when any entry contains `part`.
    bool Mentions(const std::string& part) const;

private:
    ImgMessageHook m_previousMessage;
    ImgErrorHook m_previousError;
    int m_previousVerbosity;
};

}  // namespace imagetest
