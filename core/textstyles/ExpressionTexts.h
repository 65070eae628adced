#pragma once

#include <string>
#include <string_view>
#include <vector>

// A known expression text of the "Expression" dialog, with the short explanation the dialog shows.
struct TExpressionEntry {
    int language = 0;  // 0 Italian, 1 German, 2 French, 3 English
    std::string text;
    std::string description;
};

// The known expression texts of "expressions.dat" (program folder), in file order. The file is text in
// Windows-1252: lines "@italian", "@german", "@french" or "@english" (in any case) choose the language of the
// lines below them; any other line of more than three characters is an entry "text|description". The dialog
// reads the file each time it opens.
class CExpressionList {
public:
    static constexpr const char* kFileName = "expressions.dat";
    static constexpr int kLanguageCount = 4;
    // The longest line that is read; the rest of a longer line is dropped and reading goes on with the next.
    static constexpr std::size_t kMaxLineLength = 1023;

    // Appends the entries of a file; false, appending nothing, when it cannot be read.
    bool ReadExpressionFile(const std::string& path);
    // The same for "expressions.dat" of the program folder.
    bool ReadDefaultFile();
    // Appends the entries of a file's text.
    void Parse(std::string_view bytes);

    const std::vector<TExpressionEntry>& GetEntries() const { return m_entries; }
    // The texts of one language, in file order.
    std::vector<std::string> GetTexts(int language) const;
    // The language of the first entry, in any language, whose text equals `text` ignoring case; 0 when none.
    int FindLanguage(std::string_view text) const;
    // The description of that entry; empty when none.
    std::string FindDescription(std::string_view text) const;

private:
    const TExpressionEntry* Find(std::string_view text) const;

    std::vector<TExpressionEntry> m_entries;
};
