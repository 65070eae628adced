#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "exchange/NiffChunkView.h"

// Texts of the NIFF reader's refusals; %1 is the file's name.
namespace niff {
inline constexpr unsigned kMsgSizeMismatch = 57360;
inline constexpr unsigned kMsgBadSetup = 57361;
inline constexpr unsigned kMsgBadData = 57362;
inline constexpr unsigned kMsgBadVersion = 57363; // %2: the version text
inline constexpr unsigned kMsgNoGraphics = 57364;
inline constexpr unsigned kMsgNotNiff = 57365;
inline constexpr unsigned kMsgNoMemory = 57366;
inline constexpr unsigned kMsgCannotRead = 56110;

// The reader's opening statuses; each below 0 has its message (see CNiffRead::Report).
inline constexpr int kOk = 0;
inline constexpr int kSizeMismatch = -1;
inline constexpr int kNotNiff = -2;
inline constexpr int kNoMemory = -3;
inline constexpr int kBadSetup = -4;
inline constexpr int kBadData = -5;
inline constexpr int kBadVersion = -6;
inline constexpr int kNoGraphics = -7;
inline constexpr int kCannotRead = -8;
} // namespace niff

// A rectangle in the file's absolute units; edges inclusive. All zero when there is none.
struct TNiffRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool operator==(const TNiffRect&) const = default;
};

// One page of the data section: its size, its systems (a run of the system table) and its LIST "page".
struct TNiffPageRec {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int firstSystem = 0;
    int systemCount = 0;
    CNiffChunk list;
};

// One system: its rectangle, its page, its staves (a run of the staff table) and its LIST "syst".
struct TNiffSystemRec {
    TNiffRect rect;
    int page = 0;
    int firstStaff = 0;
    int staffCount = 0;
    CNiffChunk list;
};

// One staff: its rectangle, its system, its number of lines (tag 29 of "sthd", 5 without it), its id (tag ID of
// "sthd", -1 without it) and its LIST "staf".
struct TNiffStaffRec {
    TNiffRect rect;
    int system = 0;
    std::uint8_t lineCount = 5;
    std::int16_t staffId = -1;
    CNiffChunk list;
};

// A position in the data section: page, system in the page, staff in the system (each -1 for none) and the
// current chunk of the staff (none: before the first).
struct TNiffCursor {
    bool inUse = false;
    int page = -1;
    int system = -1;
    int staff = -1;
    CNiffChunk current;
};

// Opens a NIFF file for the import: checks it, keeps the whole file as one read-only image, finds the setup
// chunks, indexes the pages, systems and staves of the data section, works out a rectangle for every staff and
// system, and lets the importer walk the file through up to eight cursors. Every refusal is shown to the user in
// a message that names the file; the caller learns success or failure only (and, for tests, the message).
// Every chunk and tag of the file is checked against the list that encloses it and the file before anything is
// read, so no later walk can leave the image.
class CNiffRead {
public:
    static constexpr int kMaxCursors = 8;
    // Cursor positions of MovePage, MoveSystem and MoveStaff.
    static constexpr int kLast = -1;
    static constexpr int kNext = -2;
    static constexpr int kPrevious = -3;
    static constexpr int kReset = -4;
    // Results of the cursor operations.
    static constexpr int kNone = -1;
    static constexpr int kBadCursor = -2;
    static constexpr int kNoCursorFree = -3;
    static constexpr int kOutOfRange = -4;

    CNiffRead() = default;
    CNiffRead(const CNiffRead&) = delete;
    CNiffRead& operator=(const CNiffRead&) = delete;
    virtual ~CNiffRead() = default;

    // Reads and checks the file `path`: 1 when it can be walked, 0 after showing the message of the first
    // failure. A failed opening leaves the reader empty.
    int Open(const std::string& path);

    // The status of the last opening (0 success, -1 to -7 the failures, -8 a file that cannot be read) and the
    // text of its message (empty after success).
    int GetLastStatus() const { return m_lastStatus; }
    const std::string& GetLastMessage() const { return m_lastMessage; }

    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    int GetSystemCount(int page) const;
    int GetStaffCount(int page, int system) const;
    int GetStaffLineCount(int page, int system, int staff) const;

    int OpenCursor();
    int CloseCursor(int cursor);
    int CloneCursor(int cursor);
    int MovePage(int cursor, int position);
    int MoveSystem(int cursor, int position);
    int MoveStaff(int cursor, int position);
    int GetStaffIndex(int cursor) const;
    // Mode -4 clears the current chunk; 0 answers the chunk after the staff header; any other mode the chunk
    // after the current one (the staff header when there is none). The answer becomes the current chunk.
    CNiffChunk NextObject(int cursor, int mode);
    CNiffChunk GetObject(int cursor) const;
    bool GetPageSize(int cursor, std::int32_t& width, std::int32_t& height) const;
    TNiffRect GetSystemRect(int cursor) const;
    TNiffRect GetStaffRect(int cursor) const;
    std::uint16_t GetStaffId(int cursor) const;

    CNiffTag FindTag(const CNiffChunk& chunk, std::uint8_t tagId) const;
    CNiffTag NextTag(const CNiffChunk& chunk, const CNiffTag& after) const;
    CNiffTag FindObjectTag(int cursor, std::uint8_t tagId) const;
    bool GetPlacement(int cursor, std::int32_t& x, std::int32_t& y) const;

    // The text at `offset` of the string table, up to its zero byte or the end of the table, as UTF-8.
    std::string GetString(std::int32_t offset) const;
    // A STROFFSET field at `pos` of `bytes`: 4 bytes with the long chunk forms, else 2; false when it lies
    // outside `bytes`.
    bool GetStringOffset(const CNiffBytes& bytes, std::size_t pos, std::int32_t& offset) const;

    CNiffChunk NextChild(const CNiffChunk& list, const CNiffChunk& member) const;
    CNiffChunk NextSibling(const CNiffChunk& chunk) const;

    // Position 1 to 40 of `id` among the chunk kinds the reader knows, 0 for any other id.
    static int GetChunkKind(std::uint32_t id);
    // Index of `id` in the file's chunk-length table and its fixed length, or -1 when the table has no such id.
    int GetChunkLength(std::uint32_t id, std::int32_t* fixedLength = nullptr) const;

    // The setup section, for the import.
    CNiffChunk GetInfoChunk() const { return m_info; }
    CNiffChunk GetInfoList() const { return m_infoList; }
    int GetPartCount() const { return static_cast<int>(m_parts.size()); }
    CNiffChunk GetPart(int index) const;
    int GetFontCount() const { return static_cast<int>(m_fonts.size()); }
    CNiffChunk GetFont(int index) const;
    bool IsLongForms() const { return m_longForms; }
    bool IsOlderProduct() const { return m_olderProduct; }
    int GetVersionIndex() const { return m_versionIndex; }
    int GetStandardUnits() const { return m_standardUnits; }
    int GetAbsoluteUnits() const { return m_absoluteUnits; }

    // The index tables, for the import.
    const std::vector<TNiffPageRec>& GetPages() const { return m_pages; }
    const std::vector<TNiffSystemRec>& GetSystems() const { return m_systems; }
    const std::vector<TNiffStaffRec>& GetStaves() const { return m_staves; }

private:
    int ReadFile(const std::string& path);
    int ReadSetup();
    int CheckVersion();
    int CheckUnits();
    int IndexData();
    int ComputeLayout();
    int ComputeFallbackLayout();
    void ComputeSystemRects();
    void FitPages();
    void Report(int status, const std::string& path);
    void Clear();

    // Whether every member of `list` lies inside it, every list has a type, and (with `withTags`) every fixed
    // part and tag lies inside its chunk; lists nest at most a few levels deep.
    bool CheckTree(const CNiffChunk& list, bool withTags, int depth) const;
    bool CheckTags(const CNiffChunk& chunk) const;
    // The chunk whose header starts at `offset`, when header and content end at or before `end`; else none.
    CNiffChunk ChunkAt(std::size_t offset, std::size_t end) const;
    // Where the tags of `chunk` start, or the chunk's end when it has none.
    std::size_t FirstTagOffset(const CNiffChunk& chunk) const;
    CNiffTag TagAt(const CNiffChunk& chunk, std::size_t offset) const;
    const TNiffCursor* FindCursor(int cursor) const;
    // Selects the first page, system or staff where none is selected; false when there is none to select.
    bool EnsurePage(TNiffCursor& c) const;
    bool EnsureSystem(TNiffCursor& c) const;
    bool EnsureStaff(TNiffCursor& c) const;
    const TNiffStaffRec* CursorStaff(const TNiffCursor& c) const;

    std::vector<std::uint8_t> m_image;
    CNiffChunk m_info;
    CNiffChunk m_lengthTable;
    std::uint32_t m_lengthCount = 0;
    CNiffChunk m_infoList;
    std::vector<CNiffChunk> m_parts;
    std::vector<CNiffChunk> m_fonts;
    CNiffBytes m_strings;
    CNiffChunk m_setup;
    CNiffChunk m_data;
    std::vector<TNiffPageRec> m_pages;
    std::vector<TNiffSystemRec> m_systems;
    std::vector<TNiffStaffRec> m_staves;
    std::array<TNiffCursor, kMaxCursors> m_cursors {};
    bool m_longForms = false;
    bool m_olderProduct = false;
    int m_versionIndex = -1;
    int m_standardUnits = 0;
    int m_absoluteUnits = 0;
    std::string m_versionText;
    int m_lastStatus = 0;
    std::string m_lastMessage;
};
