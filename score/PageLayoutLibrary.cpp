// The page-layouts library file.

#include "score/PageLayoutLibrary.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/DataFiles.h"
#include "core/EnfStream.h"

namespace {

std::vector<CPageLayout> BuiltIns()
{
    std::vector<CPageLayout> layouts(CPageLayout::kPresetCount);
    for (int n = 0; n < CPageLayout::kPresetCount; ++n)
        layouts[static_cast<std::size_t>(n)].SetPreset(n);
    return layouts;
}

}  // namespace

CPageLayoutLibrary::CPageLayoutLibrary() : m_layouts(BuiltIns()) {}

void CPageLayoutLibrary::ResetToBuiltIns()
{
    m_layouts = BuiltIns();
}

std::string CPageLayoutLibrary::UserPath()
{
    return datafiles::UserFolderPath(kRelativePath);
}

bool CPageLayoutLibrary::Load()
{
    std::error_code ignored;
    // The error code keeps a failed lookup from throwing; it counts as no file. A user file with
    // the right header is accepted even when cut short, and the program folder is then not tried.
    if (std::filesystem::is_regular_file(UserPath(), ignored) && LoadFrom(UserPath()))
        return true;
    return LoadFrom(datafiles::ProgramFolderPath(kRelativePath));
}

bool CPageLayoutLibrary::LoadFrom(const std::string& path)
{
    CEnfReader reader(path, nullptr);
    // The order matters: the file must be in the reader before its header can be compared.
    if (!reader.ReadFile() || reader.ReadStdString() != kHeader || reader.HasFailed()) {
        ResetToBuiltIns();
        return false;
    }
    const int count = reader.ReadU8();
    // Cleared only once the header has matched. A count of 0 therefore gives an empty library, not
    // the built-in layouts.
    m_layouts.clear();
    for (int n = 0; n < count; ++n) {
        CPageLayout layout;
        if (!layout.Read(reader))
            break;  // a record cut short is left out with everything after it
        m_layouts.push_back(layout);
    }
    return true;
}

bool CPageLayoutLibrary::Save(std::string* error) const
{
    return SaveTo(UserPath(), error);
}

bool CPageLayoutLibrary::SaveTo(const std::string& path, std::string* error) const
{
    std::error_code folderError;
    // A failure here is not reported on its own; the outcome of WriteFile decides.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), folderError);
    CEnfWriter writer(path);
    writer.WriteStdString(kHeader);
    // The cast loses nothing, since Add stops at 255 and LoadFrom takes its count from a single
    // byte.
    writer.WriteU8(static_cast<std::uint8_t>(m_layouts.size()));
    for (const CPageLayout& layout : m_layouts)
        layout.Write(writer);
    if (writer.WriteFile())
        return true;
    if (error)
        *error = writer.GetError().empty() ? std::string("the file cannot be written") : writer.GetError();
    return false;
}

bool CPageLayoutLibrary::Add(const CPageLayout& layout)
{
    if (GetCount() >= kCapacity)
        return false;
    m_layouts.push_back(layout);
    return true;
}

bool CPageLayoutLibrary::Replace(int n, const CPageLayout& layout)
{
    // The test looks at the layout being replaced, not at the new one.
    if (n < 0 || n >= GetCount() || IsBuiltIn(m_layouts[static_cast<std::size_t>(n)]))
        return false;
    m_layouts[static_cast<std::size_t>(n)] = layout;
    return true;
}

int CPageLayoutLibrary::RemoveAll(const CPageLayout& layout)
{
    if (IsBuiltIn(layout))
        return 0;
    const auto before = m_layouts.size();
    std::erase(m_layouts, layout);
    return static_cast<int>(before - m_layouts.size());
}

int CPageLayoutLibrary::FindByDescription(const std::string& description) const
{
    // The text depends on the unit preference and is rounded, so different custom sizes can read
    // alike: widths of 77724 and 77800 both show as 8.5 inches. The first match wins.
    for (int n = 0; n < GetCount(); ++n)
        if (m_layouts[static_cast<std::size_t>(n)].GetDescription() == description)
            return n;
    return -1;
}

bool CPageLayoutLibrary::IsBuiltIn(const CPageLayout& layout)
{
    // Built at the first call and kept, so later calls compare against the same 24 layouts.
    static const std::vector<CPageLayout> builtIns = BuiltIns();
    return std::find(builtIns.begin(), builtIns.end(), layout) != builtIns.end();
}
