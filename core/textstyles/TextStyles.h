#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/LogFont.h"

class CEnfReader;
class CEnfWriter;

// One text style: a named font with a colour. The name holds Windows-1252 bytes, always terminated (at most 63
// characters); the font is the program's logical font record, whose face name is kept to what 31 Windows-1252
// bytes hold. The accessors give and take UTF-8.
struct tagETextStyle {
    static constexpr std::size_t kNameSize = 64;
    // Size of the record in the library file: name, font (five 32-bit fields, eight bytes, face name), colour, flags.
    static constexpr std::size_t kLibraryRecordSize = kNameSize + 20 + 8 + TLogFont::kFaceNameSize + 4 + 4;

    char name[kNameSize] = {};
    TLogFont font;
    std::uint32_t colour = 0;  // a COLORREF (0x00BBGGRR)
    std::int32_t flags = 0;

    std::string GetName() const;
    void SetName(std::string_view text);
    std::string GetFaceName() const;
    void SetFaceName(std::string_view text);

    // Equal for the style lookups: colour, flags, height, width, italic, underline, name and face name.
    bool IsEqualStyle(const tagETextStyle& other) const;
    // Every field the same (what a save compares to decide whether anything changed).
    bool operator==(const tagETextStyle& other) const;

    // The little-endian library record, and a style from one (names cut to their fields).
    std::string ToLibraryRecord() const;
    static tagETextStyle FromLibraryRecord(const char* bytes);
};

// A growable array of text styles, with the lookups a score's style set and the library share.
class CETextStyleArray {
public:
    virtual ~CETextStyleArray() = default;

    int GetSize() const { return static_cast<int>(m_styles.size()); }
    // Grows with all-zero records or shrinks; existing records stay. A negative size throws std::invalid_argument.
    void SetSize(int size);
    void RemoveAll() { m_styles.clear(); }
    int Add(const tagETextStyle& style);
    // An index outside the array throws std::invalid_argument; SetAtGrow grows the array to hold the index.
    void SetAt(int index, const tagETextStyle& style);
    void SetAtGrow(int index, const tagETextStyle& style);
    const tagETextStyle& GetAt(int index) const;
    tagETextStyle& ElementAt(int index);

    // The first style with exactly that name, the first equal style; -1 when none.
    int FindByName(std::string_view name) const;
    int FindEqual(const tagETextStyle& style) const;
    // The index of a style equal to style `index` of `other`, appending a copy when there is none.
    int AddIfMissing(const CETextStyleArray& other, int index);
    // For every style i of `other`: appends (i, AddIfMissing(other, i)) to `pairs`.
    void MergeWithMap(const CETextStyleArray& other, std::vector<std::pair<int, int>>& pairs);

    // Among the styles from index 5 on, the first of height -size with that italic state; -1 when none.
    int FindRecognitionStyle(int size, bool italic) const;
    // Appends a copy of style 0 with height -size, that italic state and the name "Recognition <size>"; -1 when
    // there is no style 0 to copy.
    int AddRecognitionStyle(int size, bool italic);

    // The record inside a score file. Read replaces the array and answers true, or answers false and leaves it
    // as it was when the record is damaged; Write answers false when the writer has overflowed.
    bool Read(CEnfReader& stream);
    bool Write(CEnfWriter& stream) const;

    bool operator==(const CETextStyleArray& other) const { return m_styles == other.m_styles; }

protected:
    std::vector<tagETextStyle> m_styles;
};

// The text styles of a score: the five built-in styles (Default, Lyric, Title, Composer, Part names) and the
// score's own from index 5 on. One per score, owned by it; copied whole by the undo operation that replaces it.
class CETextStyleMgr : public CETextStyleArray {
public:
    static constexpr int kBuiltInCount = 5;

    CETextStyleMgr();

    // Writes name, height, character set and face of the five built-in styles, the colour of styles 1 to 4 and
    // weight and italic of styles 2 to 4, growing the set to five styles when it is smaller.
    void SetDefaultStyles();
};

// The program-wide text-style library "Parlivnt.tsl": read from the user's data folder, else from the program
// folder, when the object is made; written into the user's data folder when it is destroyed, but only when the
// styles changed and the file was read whole or did not exist, so that a file that could not be read is never
// overwritten.
class CETextStyleLib : public CETextStyleMgr {
public:
    static constexpr const char* kFileName = "Parlivnt.tsl";

    CETextStyleLib();
    ~CETextStyleLib() override;
    CETextStyleLib(const CETextStyleLib&) = delete;
    CETextStyleLib& operator=(const CETextStyleLib&) = delete;

    // The file that is read, and the file that is written.
    static std::string GetLibraryPath();
    static std::string GetLibraryWritePath();

    // Appends the styles of the library file; false when it is missing, locked, foreign or ends in a partial
    // record (the whole records before it are kept).
    bool Load();
    // Appends the styles of the bytes of a library file to `styles`, by the rules of Load.
    static bool ReadLibraryBytes(std::string_view bytes, CETextStyleArray& styles);
    // Writes every style; false, with a message naming the file in `error`, when the file cannot be written.
    bool Save(std::string* error = nullptr) const;
    // Saves when the styles differ from what was loaded and the file may be written; answers false only when a
    // save was tried and failed.
    bool SaveIfChanged(std::string* error = nullptr);

    // Whether the file may be written: it was read whole or did not exist.
    bool MayWrite() const { return m_mayWrite; }

private:
    std::vector<tagETextStyle> m_loaded;
    bool m_mayWrite = false;
};
