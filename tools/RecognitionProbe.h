#pragma once

// Pages made from a string of bytes and recognised as File > Recognize... recognises a page file, for the
// recognition fuzz target and its bounded run in the tests. The bytes first say how to draw a page (its size and
// resolution, staves with their bar lines, note-like blobs, strokes and bars that may reach past any edge of the
// page, specks of noise) and then which bytes of the drawn page to damage, so that a fuzzer that changes them
// explores both pages that look like music and pages that do not. Any string of bytes makes a page.
//
// Typical use:
//     ImgBitmapPtr page = recognitionprobe::PageFromBytes(bytes);
//     recogeval::TPageRecognition result = recognitionprobe::RecognizePage(*page, folder / "page.tif", options);

#include <cstdint>
#include <filesystem>
#include <span>

#include "image/ImgBitmap.h"
#include "recognition/RecogOptions.h"
#include "tools/RecognitionRun.h"

namespace recognitionprobe {

// Largest page the bytes can ask for, in pixels: small enough that a fuzzer tries many pages a second.
constexpr int kMaxWidth = 1600;
constexpr int kMaxHeight = 2100;

// The page the bytes describe, in working polarity (clear bits are ink); never null unless memory ran out.
ImgBitmapPtr PageFromBytes(std::span<const std::uint8_t> bytes);

// The page written to `path` as a one-page TIFF file (Group 4, ink as set bits) and its page recognised by the
// recognition batch with one worker. A page the batch passes over has no score. The file stays for the caller.
recogeval::TPageRecognition RecognizePage(const ImgBitmap& page, const std::filesystem::path& path,
                                          const TRecogOptions& options);

}  // namespace recognitionprobe
