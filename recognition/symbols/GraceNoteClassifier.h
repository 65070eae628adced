#pragma once

// The judge of a grace-note picture: the region left of a stem that holds a short stem of its own, cut out of the
// page and inverted (a set bit is ink), answered with one class character. The grace-note search of a stem builds
// one for each picture through its stage table (CSymbolStages::CreateGraceNoteClassifier) and destroys it after.
//
// The table's entry builds the trained one (symbols/SymbolClassifier.h); CBlankGraceNoteClassifier finds no class
// for any picture, for callers that want no grace notes.

#include <memory>

#include "image/ImgBitmap.h"

class IGraceNoteClassifier {
public:
    // The answers.
    static constexpr char kNoGraceNote = '0';
    static constexpr char kGraceNote = '1';
    static constexpr char kSlashedGraceNote = '2';
    static constexpr char kNoClass = ' ';  // no class scored above 0

    virtual ~IGraceNoteClassifier() = default;
    // The class of the picture: kNoGraceNote, kGraceNote, kSlashedGraceNote or kNoClass. The picture (1-bit, set
    // bit ink, its size that of the region) is handed over: the classifier may keep it for the call.
    virtual char Classify(ImgBitmapPtr picture) = 0;
};

// The classifier of a program without trained grace-note tables: no class for every picture.
class CBlankGraceNoteClassifier final : public IGraceNoteClassifier {
public:
    char Classify(ImgBitmapPtr) override { return kNoClass; }
};
