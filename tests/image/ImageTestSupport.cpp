/*
 * Draws test images from per-pixel callbacks, reads single pixels back and gathers the image
 * library's diagnostics as text. The drawing and probing functions share one bit layout, with the
 * leftmost pixel of a byte in its top bit. Captured entries go into one list for the whole
 * program, since the hooks are plain functions with no object to write to. A DiagnosticsCapture
 * empties that list when it starts and puts the earlier hooks and verbosity back when it ends.
 */
#include "ImageTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace imagetest {

namespace {

std::vector<std::string> g_messages;

std::string Format(const char* format, std::va_list args)
{
    // vsnprintf cuts the text at 1023 characters and still ends it with a zero, so a longer
    // message is stored shortened.
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

void CaptureMessage(const char* name, int level, const char* format, std::va_list args)
{
    g_messages.push_back(std::string(name ? name : "") + "|" + std::to_string(level) + "|" + Format(format, args));
}

void CaptureError(const char* name, const char* format, std::va_list args)
{
    g_messages.push_back(std::string(name ? name : "") + "|" + Format(format, args));
}

}  // namespace

ImgBitmapPtr MakeBilevel(int width, int height, const std::function<bool(int, int)>& ink)
{
    // The library takes height before width, the reverse of this helper. The loop below only sets
    // bits, so it relies on a new image starting out all zero.
    ImgBitmapPtr image(ImgNewBilevel(height, width));
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = ImgGetRow(image.get(), y);
        for (int x = 0; x < width; ++x) {
            // Pixel x = 10, for example, lies in byte 10 >> 3 = 1 under the mask 0x80 >> 2 = 0x20.
            if (ink(x, y))
                row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] | (0x80 >> (x & 7)));
        }
    }
    return image;
}

ImgBitmapPtr MakeGrey(int width, int height, const std::function<int(int, int)>& level)
{
    ImgBitmapPtr image(ImgNewEmpty());
    if (ImgAlloc(image.get(), height, width, IMG_KIND_GREY) != IMG_OK)
        return nullptr;
    // This also clears the padding bytes, which the loop does not write, so that BlockOf returns
    // defined values for them.
    std::memset(image->bits, 0, static_cast<std::size_t>(image->stride) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            ImgGetRow(image.get(), y)[x] = static_cast<std::uint8_t>(level(x, y));
    }
    return image;
}

bool Bit(const ImgBitmap* image, int x, int y)
{
    return (ImgGetRow(image, y)[x >> 3] & (0x80 >> (x & 7))) != 0;
}

int Grey(const ImgBitmap* image, int x, int y)
{
    return ImgGetRow(image, y)[x];
}

long CountInk(const ImgBitmap* image)
{
    long count = 0;
    for (int y = 0; y < ImgGetHeight(image); ++y) {
        for (int x = 0; x < ImgGetWidth(image); ++x)
            count += Bit(image, x, y) ? 1 : 0;
    }
    return count;
}

std::vector<std::uint8_t> BlockOf(const ImgBitmap* image)
{
    return {image->dib.get(), image->dib.get() + image->dibSize};
}

DiagnosticsCapture::DiagnosticsCapture()
    : m_previousMessage(ImgSetMessageHook(&CaptureMessage)), m_previousError(ImgSetErrorHook(&CaptureError)),
      m_previousVerbosity(ImgSetVerbosity(3))
{
    g_messages.clear();
}

DiagnosticsCapture::~DiagnosticsCapture()
{
    ImgSetMessageHook(m_previousMessage);
    ImgSetErrorHook(m_previousError);
    ImgSetVerbosity(m_previousVerbosity);
}

const std::vector<std::string>& DiagnosticsCapture::Messages() const
{
    return g_messages;
}

bool DiagnosticsCapture::Contains(const std::string& entry) const
{
    return std::find(g_messages.begin(), g_messages.end(), entry) != g_messages.end();
}

bool DiagnosticsCapture::Mentions(const std::string& part) const
{
    return std::any_of(g_messages.begin(), g_messages.end(),
                       [&](const std::string& m) { return m.find(part) != std::string::npos; });
}

}  // namespace imagetest
