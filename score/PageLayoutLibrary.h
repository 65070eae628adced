#pragma once

#include <string>
#include <vector>

#include "score/PageLayout.h"

// The library of named page layouts that the page setup offers: the file "Pages/pages.pvp" (the header "VER 007",
// a count byte and the layouts in their full stream form, big-endian), read from the user's data folder, else the
// program folder, else the 24 built-in layouts; written whole to the user's folder. At most 255 layouts, as the
// count byte allows. Duplicates are allowed; order is the order of insertion.
class CPageLayoutLibrary {
public:
    static constexpr int kCapacity = 255;
    static constexpr const char* kRelativePath = "Pages/pages.pvp";
    static constexpr const char* kHeader = "VER 007";

    // The 24 built-in layouts.
    CPageLayoutLibrary();

    // Reads the user's file, else the program folder's; false (with the built-in layouts) when neither reads.
    bool Load();
    // Reads one file: false, with the built-in layouts, when it cannot be read or has another header. A file that
    // ends early gives its complete records.
    bool LoadFrom(const std::string& path);
    void ResetToBuiltIns();
    // Writes the user's file through a temporary file renamed over it, so that a failed write keeps the old one.
    // False with the reason in `error`.
    bool Save(std::string* error = nullptr) const;
    bool SaveTo(const std::string& path, std::string* error = nullptr) const;
    static std::string UserPath();

    const std::vector<CPageLayout>& GetLayouts() const { return m_layouts; }
    int GetCount() const { return static_cast<int>(m_layouts.size()); }
    // Appends a layout; false when the library is full.
    bool Add(const CPageLayout& layout);
    // Replaces layout n; false for a built-in layout or an index outside the library.
    bool Replace(int n, const CPageLayout& layout);
    // Removes every layout equal to `layout`; nothing for a built-in layout. Answers how many went.
    int RemoveAll(const CPageLayout& layout);
    // The first layout whose description (as lists show it) is `description`; -1 when none.
    int FindByDescription(const std::string& description) const;
    // Whether the layout is one of the built-in layouts (by its values, wherever it stands in the library).
    static bool IsBuiltIn(const CPageLayout& layout);

private:
    std::vector<CPageLayout> m_layouts;
};
