#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

class CEnfReader;
class CEnfWriter;
struct ImgBitmap;

// One page image that a part was recognised from: the image file, the page inside it, and the page loaded as a
// black-and-white picture for showing behind the score. Owned by its part's CPageImageList.
class CPageImage {
public:
    static constexpr double kDefaultResolution = 300.0;

    CPageImage(std::string fileName, int pageIndex);

    // Loads the page. A stored path that no longer names a file is looked for under its file-name part (after
    // the last "\" or "/") in the fallback folder, and the entry then keeps the path where it was found. Only
    // regular files are opened. False when the file or the page cannot be read; the entry stays, not loaded.
    bool Load(const std::string& fallbackFolder);
    // Builds the shown picture from a page image: 1 bit per pixel, set bits black.
    bool MakeBitmap(const ImgBitmap* image);
    // The page drawn at a zoom (device pixels per 100 page units, as the painter's; a screen at 100 % is about
    // 1.05, so fractions count) for a page of the given size (page units of 9144 per inch): a loaded
    // image at its physical size (fitted into the page below 100 dpi), else a framed "Image not found" notice.
    QImage Render(double zoom, std::int32_t pageWidth, std::int32_t pageHeight) const;

    const std::string& GetFileName() const { return m_fileName; }
    int GetPageIndex() const { return m_pageIndex; }
    int GetPageCount() const { return m_pageCount; }
    double GetResolution() const { return m_resolution; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    bool IsLoaded() const { return m_loaded; }
    const QImage& GetBitmap() const { return m_bitmap; }

private:
    std::string m_fileName;
    int m_pageIndex;
    int m_pageCount = -1;
    double m_resolution = kDefaultResolution;
    QImage m_bitmap;
    int m_width = 0;
    int m_height = 0;
    bool m_loaded = false;
};

// The page images of a part, indexed by recognised page; an entry may be null (a page without image). Owns its
// entries.
class CPageImageList {
public:
    CPageImageList() = default;
    CPageImageList(const CPageImageList& other);
    CPageImageList& operator=(const CPageImageList& other);
    // Same count, and per entry the same file name and page (both null, or neither).
    bool operator==(const CPageImageList& other) const;

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    const CPageImage* GetAt(int index) const;
    bool IsEmpty() const { return m_entries.empty(); }
    // Grows the list to the index, replaces the entry; a non-empty name makes a new entry and loads it. False only
    // when that load failed (the entry stays, not loaded).
    bool SetAt(int index, const std::string& fileName, int pageIndex, const std::string& fallbackFolder);
    // The picture of entry index; a null image for an index beyond the list or a null entry.
    QImage Render(int index, double zoom, std::int32_t pageWidth, std::int32_t pageHeight) const;
    bool AllLoaded() const;
    // Resizes `marks` to the entry count (new places 0) and sets the place of every non-null entry to 0.
    void GetEntryMarks(std::vector<int>& marks) const;
    // Moves the entries of `other` to the end of this list; `other`'s entries become null.
    void AppendFrom(CPageImageList& other);

    // Count (2 bytes), then per entry its file name and page (2 bytes); a null entry as "" and 0.
    void Write(CEnfWriter& writer) const;
    // Reads the list, loading every named entry, with the folder of the file being read as the fallback folder.
    void Read(CEnfReader& reader);

private:
    std::vector<std::unique_ptr<CPageImage>> m_entries;
};
