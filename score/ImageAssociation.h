#pragma once

#include <string>
#include <vector>

// One score page paired with a page of a scanned image file: what the Associate Image Files dialog shows and edits.
struct TImageAssociation {
    std::string imageFile;  // full path; empty when the page has no image
    int imagePage = 0;      // page in the image file, from 1; 0 when none
    int pageCount = 0;      // pages of the image file; 0 when none (or when it cannot be read)
    int part = 0;           // index of the score part
    int page = 0;           // index of the page within the part
};

// One record per page of every part, in part and page order.
using CImageAssociationList = std::vector<TImageAssociation>;
