#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CEnfReader;
class CEnfWriter;

// One instrument template: what a staff that refers to it is called and how its voices play. Name and
// abbreviation are kept as the Windows-1252 bytes of their fixed fields (the form of the score file and of the
// defaults files), always terminated; the accessors of the table give and take UTF-8.
struct CInstrumentTemplate {
    static constexpr std::size_t kNameSize = 26;          // at most 25 characters and the terminator
    static constexpr std::size_t kAbbreviationSize = 12;  // at most 11 characters and the terminator

    std::uint16_t id = 0;  // 15 bits used; the entry's index when it was created
    char name[kNameSize] = {};
    char abbreviation[kAbbreviationSize] = {};
    std::int16_t program = 0;        // MIDI program, or the number in the drum name set for a drum template
    std::int16_t transposition = 0;  // half-tones added in playback
    std::int32_t colour = 0;         // a COLORREF (0x00BBGGRR)
    std::uint8_t percussion = 0;     // non-zero for a drum template

    // Equal in name, abbreviation, program, transposition, colour and percussion; the id is not compared.
    bool SameAs(const CInstrumentTemplate& other) const;
};

// The instrument templates of a score (its "voices"): up to 256 entries and the name sets in which their programs
// are named. A plain value of fixed capacity that owns no heap memory; dialogs and undo operations copy it whole.
// Entries are only ever appended, or the table is replaced as a whole.
class CInstrumentTemplateTable {
public:
    static constexpr int kCapacity = 256;
    static constexpr const char* kUserFileName = "instemp.def";
    static constexpr const char* kFactoryFileName = "instemp.dat";
    // Score files below this version carry 4 reserved bytes after each program.
    static constexpr std::uint16_t kFirstVersionWithoutReserved = 276;

    // A table filled from the user's defaults file, else from the factory defaults file; empty when neither
    // can be read.
    CInstrumentTemplateTable();
    // A table without entries, name sets 0 and 7, that reads no file.
    static CInstrumentTemplateTable Empty();

    // "instemp.def": read from the user's data folder, else from the program folder; written into the user's
    // data folder. "instemp.dat" is read from the program folder.
    bool LoadUserFile();
    bool LoadFactoryFile();
    bool WriteUserFile(std::string* error = nullptr) const;
    static std::string UserFileWritePath();

    // The text form of the defaults files. A read that fails (no file, a damaged line, a count or name set or
    // program outside its range) leaves the table as it was. A write goes through a temporary file; on failure
    // `error` names the file.
    bool ReadTextFile(const std::string& path);
    bool WriteTextFile(const std::string& path, std::string* error = nullptr) const;
    // The text of a defaults file, and the reading of such a text (the same rules as ReadTextFile).
    std::string ToText() const;
    bool FromText(std::string_view bytes);

    // The record inside a score file. Read answers false, leaving the table as it was, when the record is
    // damaged (data missing, a count, name set or program out of range); Write answers false when the writer
    // has overflowed.
    bool Read(CEnfReader& stream);
    bool Write(CEnfWriter& stream) const;

    int GetCount() const { return m_count; }
    int GetInstrumentNameSet() const { return m_instrumentNameSet; }
    int GetDrumNameSet() const { return m_drumNameSet; }
    void SetInstrumentNameSet(int set) { m_instrumentNameSet = static_cast<std::int16_t>(set); }
    void SetDrumNameSet(int set) { m_drumNameSet = static_cast<std::int16_t>(set); }

    // Entry n (0 to count - 1); out of range is a programming error and throws std::out_of_range.
    CInstrumentTemplate& GetEntry(int n);
    const CInstrumentTemplate& GetEntry(int n) const;

    // Entry n: id n, name and abbreviation "Piano", program, transposition and percussion 0; the colour stays.
    void InitEntry(int n);
    // Appends an initialised entry; -1 when the table is full.
    int Add();

    std::string GetName(int n) const;
    std::string GetAbbreviation(int n) const;
    // Copy the text into the field, cut to 25 or 11 characters.
    void SetName(int n, std::string_view text);
    void SetAbbreviation(int n, std::string_view text);
    // The program named in the instrument name set, and in the drum name set.
    std::string GetProgramName(int n) const;
    std::string GetDrumName(int n) const;

    // The first entry with that program (and exactly that name); -1 when none.
    int FindByProgram(int program) const;
    int FindByProgramAndName(int program, std::string_view name) const;
    // The first entry equal to entry n of `other` (ids not compared); -1 when none.
    int Find(const CInstrumentTemplateTable& other, int n) const;
    // The index of an equal entry, else of an appended copy of entry n of `other` (id = its new index); -1 when
    // the table is full.
    int AddFrom(const CInstrumentTemplateTable& other, int n);
    // For every entry i of `other`: map[i] = AddFrom(other, i).
    void Merge(const CInstrumentTemplateTable& other, std::vector<int>& map);

private:
    struct EmptyTag {};
    explicit CInstrumentTemplateTable(EmptyTag) {}

    std::int16_t m_count = 0;
    std::int16_t m_instrumentNameSet = 0;
    std::int16_t m_drumNameSet = 7;
    std::array<CInstrumentTemplate, kCapacity> m_entries{};
};

// The pair table that score files below version 512 carry in front of the template table: up to 21 pairs of
// 16-bit values. Surplus pairs of a longer table are read past and dropped.
class CInstrumentMap {
public:
    static constexpr int kCapacity = 21;

    // False when the table is damaged (a negative count, data missing).
    bool Read(CEnfReader& stream);

    int GetCount() const { return m_count; }
    std::int16_t GetFirst(int k) const { return m_pairs.at(static_cast<std::size_t>(k))[0]; }
    std::int16_t GetSecond(int k) const { return m_pairs.at(static_cast<std::size_t>(k))[1]; }

private:
    int m_count = 0;
    std::array<std::array<std::int16_t, 2>, kCapacity> m_pairs{};
};
