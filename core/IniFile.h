#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// An INI file in memory, in the usual form: "[section]" lines, "key=value" lines below them, comment lines that
// begin with ";" or "#". Section and key names compare without regard to case, as INI files always have;
// values keep their inner spaces, and the white space around names and values is not part of them. It stands in
// for the private-profile functions with which the custom instrument files were written.
class CIniFile {
public:
    // Parses the text of a file (UTF-8; text that is not valid UTF-8 is taken as Windows-1252, the encoding of
    // files written elsewhere). Lines that are neither sections nor keys are ignored; keys before the first
    // section belong to a section with an empty name.
    void Parse(std::string_view bytes);
    // The text of the file, UTF-8, each line ended by "\n".
    std::string Serialize() const;

    // The value of a key; `found` (when given) tells whether the key exists. A missing key reads empty.
    std::string Get(std::string_view section, std::string_view key, bool* found = nullptr) const;
    // Sets a key, adding the section and the key when missing. Line breaks in the value become blanks, since a
    // value is one line of the file.
    void Set(std::string_view section, std::string_view key, std::string_view value);

private:
    using Keys = std::vector<std::pair<std::string, std::string>>;
    struct Section {
        std::string name;
        Keys keys;
    };

    const Section* FindSection(std::string_view name) const;
    Section& SectionFor(std::string_view name);

    std::vector<Section> m_sections;
};
