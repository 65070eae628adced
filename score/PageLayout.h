#pragma once

#include <cstdint>
#include <string>

class CEnfReader;
class CEnfWriter;

// One page format: paper size, margins, paper type, orientation and a name, in page units (9144 per inch, 360 per
// millimetre). Score pages take copies of one; a part's page templates hold several.
class CPageLayout {
public:
    enum PaperType : std::int32_t { kLetter = 0, kA4 = 1, kLegal = 2, kCustom = 3, kNoPaper = 4 };
    enum Orientation : std::int32_t { kPortrait = 0, kLandscape = 1, kNoOrientation = 2 };
    static constexpr int kPresetCount = 24;
    // Score files of this version and later store 4-byte margins and the two adjustments.
    static constexpr std::uint16_t kFullFormVersion = 518;
    // The longest side, margin or adjustment a file may give a format, either sign for margins and adjustments:
    // 1000 inches, far beyond any paper, and small enough that a page's printable width and height and the sums
    // of its layout stay within 32 bits.
    static constexpr std::int32_t kMaxLength = 9144000;

    CPageLayout();

    // Width, height, margins, paper type, orientation and slot back to the defaults; name and adjustments kept.
    void Reset();
    // Size from a page image: pixels × 9144 / dots per inch. A resolution of 0 or below leaves the size.
    void SetSizeFromPixels(std::int32_t widthPixels, std::int32_t heightPixels, std::int32_t dotsPerInch);
    // New width (height) with the printable width (height) kept and centred between the margins.
    void SetWidthCentred(std::int32_t width);
    void SetHeightCentred(std::int32_t height);
    // Stores paper type and orientation; a portrait or landscape orientation also takes the paper's size.
    void SetPaper(std::int32_t paperType, std::int32_t orientation);
    void ApplyAdjustments();
    // One of the 24 preset formats (six groups of header, centred, left and right pages); others are ignored.
    void SetPreset(int n);

    // Equal formats: everything but the slot.
    bool operator==(const CPageLayout& other) const;

    // The format in a score file or the page-layouts library; `version` is the score file's version (the library
    // uses the full form).
    void Write(CEnfWriter& writer) const;
    bool Read(CEnfReader& reader, std::uint16_t version = kFullFormVersion);
    // The form of score files older than version 512: lengths in dots of the answered resolution. A resolution of
    // 0 in the file stands for 300 dots per inch. False when the data ends early.
    bool ReadOld(CEnfReader& reader, std::int32_t& dotsPerInch);
    // Width and height within 0 .. kMaxLength, margins and adjustments within ±kMaxLength: what a file gives is
    // held there when read.
    void HoldInRange();

    // The text of the format in lists: name, then paper and orientation in parentheses; in millimetres or inches
    // as the program preference "metric units" says, or as asked.
    std::string GetDescription() const;
    std::string GetDescription(bool metric) const;
    // The size line of a page, with paper and orientation.
    std::string GetSizeDescription() const;
    std::string GetSizeDescription(bool metric) const;

    std::int32_t width, height;
    std::int32_t topMargin, bottomMargin, leftMargin, rightMargin;
    std::int32_t topAdjustment = 0, bottomAdjustment = 0;
    std::int32_t paperType, orientation;
    std::string name;
    std::int32_t slot;
};
