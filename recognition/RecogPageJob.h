#pragma once

// One page as a worker hands it to its page recogniser: where it comes from, the prepared picture, the paper
// class of the run and how an attempt went. Filled afresh for each page by the batch; a deskewed retry keeps it
// and prepares only the picture and what derives from it again.

#include <cstdint>
#include <string>

struct ImgBitmap;
class CRecogItem;

struct TRecogPageJob {
    // Paper classes by the larger side of the run's largest page.
    enum : std::uint16_t { kLetter = 0, kA4 = 1, kLegal = 2, kCustom = 3 };

    std::string path;                 // the image file
    int page = 0;                     // page within the file, from 1
    ImgBitmap* image = nullptr;  // the page in working polarity; the item's image holder owns it; the page mask edits it
    std::uint16_t paperClass = kLetter;
    std::int16_t landscape = 0;      // 1 when the run's largest width exceeds its largest height
    double largestWidth = 0.0;       // inches, over the run's plausible pages
    double largestHeight = 0.0;
    std::int32_t retryAllowed = 1;   // 0 on the deskewed retry: the page is then not refused for skew
    std::int32_t skew = 0;           // the skew measure left by a refused attempt
    CRecogItem* item = nullptr;      // not owned: an entry of the run's list
    bool newPart = false;            // the page starts a new part of the score
    bool resolutionAsked = false;    // the user was asked for the page's resolution (once per page)
};
