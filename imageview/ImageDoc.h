#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "image/ImgBitmap.h"
#include "image/ImgFile.h"
#include "platform/Document.h"

class CImageView;
class QImage;

// The document of a page-image file (TIFF, BMP, or a PDF converted to TIFF): up to 32 pages of the image library
// in file polarity, one of them shown. Opening reads the pages' headers only; a page is decoded from the file
// when it is shown, printed or saved, and a page that is again as the file holds it is let go when another is
// loaded, so the document holds the shown page, the pages changed since they were loaded and at most one more.
// A load that would take the document past the image-window memory setting is refused with a message that names
// the page and its size. The document offers with the clean-up commands applied before recognition (invert, rotate,
// convert to black and white, crop, erase, draw, deskew, paste, delete page), one step of undo and one of redo,
// and the floating selection lifted from a page or pasted until it is dropped. Owns every image it points to; the
// views register themselves and are not owned. The tool settings are read from the application's settings when
// the document is made and written back when it goes, so the last document closed sets the next one's tools.
class CImageDoc : public platform::Document {
public:
    static constexpr int kMaxPages = 32;
    enum Tool : int { kToolNone = 0, kToolSelect = 1, kToolLine = 2, kToolBrush = 3, kToolDeskew = 4, kToolZoom = 5 };
    // Selection modes: the floating selection covers the page, or adds its ink to the page's.
    static constexpr std::uint32_t kOpaque = 0xCC0020;
    static constexpr std::uint32_t kTransparent = 0x8800C6;
    static constexpr std::uint32_t kWhite = 0xFFFFFF;
    // Save kinds.
    enum SaveKind : std::uint32_t { kTiffNone = 1, kTiffPackBits = 32773, kTiffG4 = 4, kBmp = 1024 };
    // The pen widths of the line-width menu, items 0-10.
    static constexpr std::array<int, 11> kLineWidths{1, 2, 3, 4, 5, 7, 10, 15, 20, 30, 50};

    CImageDoc();
    ~CImageDoc() override;
    CImageDoc(const CImageDoc&) = delete;
    CImageDoc& operator=(const CImageDoc&) = delete;

    // Accessors.
    ImgBitmap* GetCurrentImage() const;
    ImgBitmapPtr* GetCurrentSlot();
    // Page `index`, loaded from the file when it is not held; null outside 0..count-1 or when the page cannot be
    // had (no message: the commands that show, print or save a page say why). A page other than the current one
    // stays valid only until another page is asked for.
    ImgBitmap* GetPage(int index) const;
    ImgBitmap* GetFloating() const { return m_floating.get(); }
    ImgBitmapPtr& FloatingSlot() { return m_floating; }
    int GetTool() const { return m_tool; }
    int GetPageCount() const { return m_count; }
    int GetCurrentPage() const { return m_current; }
    int GetLineWidth() const { return m_lineWidth; }
    std::uint32_t GetPenColor() const { return m_penColor; }
    std::uint32_t GetSelectionMode() const { return m_selectionMode; }
    std::uint32_t GetSaveKind() const { return m_saveKind; }
    void SetSaveKind(std::uint32_t kind) { m_saveKind = kind; }
    bool HasUndo() const { return m_undo != nullptr; }
    bool HasRedo() const { return m_redo != nullptr; }
    bool IsCurrentPageBilevel() const;
    bool AreAllPagesBilevel() const;
    // True when the file held more pages than the document keeps: Save then asks for a file.
    bool IsTruncated() const { return m_truncated; }
    // Pages held in memory now, and the bytes they take with the floating selection and the undo and redo images.
    int GetHeldPageCount() const;
    std::int64_t GetHeldBytes() const;
    // The most bytes the document may hold: the image-window memory setting.
    static std::int64_t MemoryLimitBytes();

    // Views.
    void AddView(CImageView* view);
    void RemoveView(CImageView* view);
    const std::vector<CImageView*>& GetViews() const { return m_views; }
    void UpdateAllViews();

    // Pages.
    bool SetCurrentPage(int index);
    void SetTool(int tool);
    void SetLineWidth(int width) { m_lineWidth = width; }
    void SetPenColor(std::uint32_t colour) { m_penColor = colour; }
    void SetSelectionMode(std::uint32_t mode) { m_selectionMode = mode; }
    // Appends the image (taken over) when fewer than 32 pages are held; false leaves it with the caller.
    bool AddPage(ImgBitmapPtr& image);
    // Stores a copy at `index` (replacing the page) or appends it at `index` == count; neither the views nor the
    // modified flag are touched. Used by recognition to put a deskewed page back.
    bool SetPage(int index, const ImgBitmap* image);
    // Turns freshly scanned pages into document pages: each page's bilevel polarity is normalised, its bits
    // inverted into file polarity and the page redrawn, its resolution kept. False at the first page that fails.
    bool RefreshPagesFromView();

    // Editing steps.
    bool TakeUndoSnapshot();
    bool DropFloating();
    bool LiftSelection(int x1, int y1, int x2, int y2);
    bool CropToRect(int x1, int y1, int x2, int y2, bool snapshot);
    bool CopyRectToClipboard(int x1, int y1, int x2, int y2);
    // Takes the picture on the clipboard as the floating selection in the current page's format.
    bool PasteFromClipboard();
    // The same from a given picture; false for a null picture or one beyond the library's limits.
    bool PastePicture(const QImage& picture);
    bool RotateCurrentPage(double angle, bool expand, bool snapshot);
    bool DeskewAlongLine(int x1, int y1, int x2, int y2);
    bool InvertCurrentPage();
    bool Undo();
    bool Redo();
    bool NextPage(int step);
    bool DeleteCurrentPage();
    // A deskew tool becomes the selection tool, a zoom tool the brush tool.
    void ResetTransientTool();
    // Sets the pen width of line-width item `item` (0-10).
    void SetLineWidthItem(int item);
    // Item of the current width in the line-width list (0 for a width not in it).
    int GetLineWidthItem() const;

    // Black and white: the threshold dialog with Preview; a rotation by an angle the user enters.
    void ConvertToBlackAndWhite();
    void RotateAny();
    void ShowImageInformation();

    // Files.
    bool OnOpenDocument(const std::string& path) override;
    bool OnSaveDocument(const std::string& path) override;
    bool SaveModified() override;
    // Checks (and with `reset` first proposes) the save kind; false sends the user through the file dialog.
    bool CheckSaveKind(bool reset, bool showMessages);
    bool DoSave(const std::string& path, bool replace);
    // The save dialog: the chosen path with the extension of its file type, or empty when cancelled.
    std::string AskSaveFileName(const std::string& path, bool replace);
    void DeleteContents();

    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(unsigned id, platform::CmdUI& ui) override;

private:
    // Page `index`, held or loaded; with `report` a page that cannot be had is explained in a message. `leaving`
    // is a page to be let go once this one is in: its memory counts as given back when the file holds it.
    ImgBitmap* Page(int index, bool report, int leaving = -1) const;
    ImgBitmap* LoadPage(int index, bool report, int leaving) const;
    // True when page `index` is held as the file holds it; a held page found changed is marked the document's.
    bool IsAsLoaded(int index) const;
    // Lets go of every held page that is as the file holds it, except `keep`, `alsoKeep` and the current one.
    void ReleaseUnchangedPages(int keep, int alsoKeep = -1) const;
    void ReportRefusedPage(int index, std::int64_t needed) const;
    // The hash of a page's whole block (header, colour table, pixels): a page whose hash is the one it had when it
    // was loaded is as the file holds it and can be loaded again instead of being kept.
    static std::size_t BlockHash(const ImgBitmap* image);
    // Slot `index` holds `image`, a page the file does not hold as it is.
    void TakeDocumentPage(int index, ImgBitmapPtr image);
    void ReplaceCurrent(ImgBitmapPtr page);
    bool OpenPdf(const std::string& path);
    void ReportOpenFailure(const std::string& path, std::uint16_t format);

    // The pages held; a page that is not held is loaded from page `m_filePage` of `m_source`.
    mutable std::array<ImgBitmapPtr, kMaxPages> m_pages;
    // Each page's index in the source file, -1 for a page the file does not hold as it is (scanned, set, or
    // found changed when it was let go); its header; the hash of its block as loaded.
    mutable std::array<int, kMaxPages> m_filePage{};
    mutable std::array<ImgPageInfo, kMaxPages> m_info{};
    mutable std::array<std::size_t, kMaxPages> m_loadedHash{};
    std::string m_source;
    ImgBitmapPtr m_floating;
    ImgBitmapPtr m_undo;
    ImgBitmapPtr m_redo;
    int m_count = 0;
    int m_current = 0;
    int m_tool = kToolSelect;
    int m_lineWidth = 1;
    std::uint32_t m_penColor = 0;
    std::uint32_t m_selectionMode = kOpaque;
    std::uint32_t m_saveKind = 0;
    bool m_truncated = false;
    std::vector<CImageView*> m_views;  // not owned
};

// The file a save writes for the name chosen with file type `kind`: a name that ends in the type's extension (in
// any case) is kept, else the extension of the file name (not of a folder) is replaced by ".tif" or ".bmp".
std::string ImageSaveName(const std::string& chosen, std::uint32_t kind);
// The TIFF file a PDF file is converted into: beside it with the extension "tif", or in the program's private cache
// folder when the PDF's folder cannot be written.
std::string PdfConversionTarget(const std::string& pdfPath);

// A warning of the image window (a page or file it cannot take), titled `caption`.
void WarnImageDoc(const std::string& text, const std::string& caption = std::string());

// Busy state of a long image command: the wait cursor and "Please Wait..." in the status bar's first pane until
// the scope ends, then "Ready".
class CImageBusy {
public:
    CImageBusy();
    ~CImageBusy();
    CImageBusy(const CImageBusy&) = delete;
    CImageBusy& operator=(const CImageBusy&) = delete;
};
