#pragma once

#include <cstdint>
#include <string>

#include "score/EnfLegacyFile.h"

class CEnfReader;

// Reads an ENF file older than version 512 (the versions met lie between 265 and 299) into its plain old
// records. The score loader calls Read for such a file once it has read the file header; the conversion into
// score objects then works on the records, so a damaged file is refused before anything of a score is made.
//
// Every read is bounded by the data; a file that ends early, a record list that never reaches its "send"
// record, a record count of 0 where the count must grow, a page resolution or staff space of 0, a staff or
// staff-size index outside its table, a text offset outside its text block and a text style outside the style
// set all make the file damaged.
class CEnfLegacyReader {
public:
    // Reads the rest of the file after its header (the reader's version is the file's). On success fills `file`
    // and answers true; otherwise answers false, leaves `file` as it was and, when `error` is given, puts there
    // a message that names the file and says what is damaged.
    static bool Read(CEnfReader& reader, CEnfLegacyFile& file, std::string* error = nullptr);

private:
    explicit CEnfLegacyReader(CEnfReader& reader);

    bool ReadFile(CEnfLegacyFile& file);
    bool ReadTextStyles(CEnfLegacyFile& file);
    bool SkipOldIndex();
    bool ReadPart(const CEnfLegacyFile& file, CEnfLegacyPart& part);
    bool ReadPage(const CEnfLegacyFile& file, const CEnfLegacyPart& part, CEnfLegacyPage& page);
    bool ReadLine(
        const CEnfLegacyFile& file, const CEnfLegacyPart& part, std::int32_t resolution, CEnfLegacyLine& line);
    bool ReadRecordList(const CEnfLegacyFile& file, std::int32_t resolution, CEnfLegacyRecordList& list);
    bool ResolveTexts(const CEnfLegacyFile& file, CEnfLegacyRecordList& list);

    // A string of at most `size` bytes ([2] length, then the bytes), as UTF-8 up to its first zero byte.
    std::string ReadString(std::size_t size);
    void Skip(std::size_t bytes);
    // Records why the file is damaged; answers false. A failed read of the stream is reported as an early end.
    bool Damaged(std::string why);
    bool Ended(const char* where);

    CEnfReader& m_reader;
    std::uint16_t m_version;
    std::string m_why;
    // Where the reading stands, for the message: part, page, line and staff entry, counted from 1.
    int m_part = 0, m_page = 0, m_line = 0, m_entry = 0;
};
