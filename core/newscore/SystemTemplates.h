#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// One staff of a system template: spacings for Letter (and every paper but A4) and for A4, the staff number, a
// 16-bit staff value and the two staff parameters that go to the score header's per-staff tables.
struct CSystemTemplateStaff {
    int lineSpacingLetter = 0;
    int lineSpacingA4 = 0;
    int staffNumber = 0;
    int spaceBelowLetter = 0;  // to the next staff; for the last staff, to the next system
    int spaceBelowA4 = 0;
    std::uint16_t staffValue = 0;
    int parameterA = 1;
    int parameterB = 0;
};

// A named arrangement of staves for a new score or part. The name is also the file name of the template score
// in the folder "Templates" of the program folder.
struct CSystemTemplate {
    static constexpr int kMaxStaves = 32;

    std::string name;  // one word, UTF-8
    int systemsLetter = 0;
    int systemsA4 = 0;
    int staffCount = 0;  // 0 to kMaxStaves
    int measuresPerSystem = 0;
    std::array<CSystemTemplateStaff, kMaxStaves> staves{};
};

// The system templates of "SysTempl.dat" (program folder), in file order; the position of a template is its
// system type number. At most 20 templates.
class CSystemTemplateTable {
public:
    static constexpr int kCapacity = 20;
    static constexpr const char* kFileName = "SysTempl.dat";

    // Reads "SysTempl.dat" of the program folder; a file that cannot be read leaves the table empty.
    CSystemTemplateTable();
    // Reads the file at `path`.
    explicit CSystemTemplateTable(const std::string& path);

    // Replaces the table with the templates of a file, or of its text (Windows-1252 words separated by white
    // space). Only templates whose every field was read enter the table: reading stops at the first word that
    // is not a number where a number belongs, at a template of more than 32 staves or negative counts, and at
    // the end of the text. False only when the file cannot be read.
    bool ReadFile(const std::string& path);
    void Parse(std::string_view text);

    int GetCount() const { return m_count; }
    // Template n (0 to count - 1); out of range throws std::out_of_range.
    const CSystemTemplate& GetTemplate(int n) const;

    // The staff value of a six-character word: its last four characters as hexadecimal digits (a character
    // that is not one counts 0); a word of any other length gives 0.
    static std::uint16_t ParseStaffValue(std::string_view word);

private:
    int m_count = 0;
    std::array<CSystemTemplate, kCapacity> m_templates{};
};

// One staff of the system set-up.
struct CSystemSetupStaff {
    std::uint8_t lineSpacing = 0;
    std::uint8_t staffNumber = 0;
    std::uint16_t spaceBelow = 0;
    std::uint16_t staffValue = 0;
    std::int32_t parameterA = 0;
    std::int32_t parameterB = 0;
};

// The set-up of the first system of a new score or part: counts and up to 100 staves, filled from a system
// template for one paper or edited as the custom set-up.
class CSystemSetup {
public:
    static constexpr int kMaxStaves = 100;
    static constexpr int kPaperA4 = 1;

    // Copies template n with the spacings of the paper (A4 for paper type 1, Letter for any other) and sets the
    // staves beyond its staff count to 100, 0, 200, 0, 1, 0. False, changing nothing, when the table has no
    // template n.
    bool CopyFromTemplate(const CSystemTemplateTable& table, int n, int paperType);

    std::uint16_t numberOfSystems = 0;
    std::uint16_t staffCount = 1;
    std::uint16_t measuresPerSystem = 3;
    std::array<CSystemSetupStaff, kMaxStaves> staves{};
};
