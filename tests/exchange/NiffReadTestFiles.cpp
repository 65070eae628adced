/*
 * Builds small NIFF files in memory from a plain description and offers helpers to find, read and
 * overwrite bytes in the result. BuildFile writes the setup part first, then one page with its
 * systems, handing each staff to BuildStaff, and returns the finished bytes. A test can then
 * locate a chunk with FindId, change a field through SetLong, and store the bytes with WriteFile
 * for a reader that needs a path.
 */
#include "tests/exchange/NiffReadTestFiles.h"

#include <fstream>

#include <gtest/gtest.h>

#include "exchange/FinScore.h"
#include "tests/support/TestFolders.h"

namespace niffread_test {

namespace {

// Tags the writer never writes but the reader reads: the number of staff lines of a staff header.
class tag_StaffLines : public fintag<29, 1> { };

void AddPlace(finscore& root, chunk* owner, std::int16_t x, std::int16_t y)
{
    tag_AbsPlace* place = root.NewTag<tag_AbsPlace>(owner);
    place->SetShort(0, x);
    place->SetShort(2, y);
}

// Chunks created without an owner name no parent, so the order of the calls is what places them
// under this staff.
void BuildStaff(finscore& root, const StaffSpec& spec)
{
    chk_StaffHdr* header = root.NewChunk<chk_StaffHdr>(root.NewStaff());
    if (spec.place) {
        AddPlace(root, header, spec.x, spec.y);
        root.NewTag<tag_Width>(header)->SetShort(0, spec.width);
        root.NewTag<tag_Height>(header)->SetShort(0, spec.height);
    }
    // Only negative values leave the tag out: 0 is still written, and the cast keeps the low 8
    // bits, so 256 would be stored as 0.
    if (spec.lineCount >= 0)
        root.NewTag<tag_StaffLines>(header)->SetByte(0, static_cast<std::uint8_t>(spec.lineCount));
    if (spec.id >= 0)
        root.NewTag<tag_ID>(header)->SetShort(0, static_cast<std::int16_t>(spec.id));
    // Each entry yields two time slices, a start of type 1 and an event of type 2 that holds one
    // stem and one notehead; an empty list leaves the staff with its header alone.
    for (const StaffSpec::Slice& s : spec.slices) {
        chk_TimeSlice* start = root.NewChunk<chk_TimeSlice>();
        start->SetByte(0, 1);
        AddPlace(root, start, s.x, s.y);
        if (s.ending >= 0)
            root.NewTag<tag_AlterEnd>(start)->SetByte(0, static_cast<std::uint8_t>(s.ending));
        chk_TimeSlice* event = root.NewChunk<chk_TimeSlice>();
        event->SetByte(0, 2);
        AddPlace(root, event, 40, 0);
        chk_Stem* stem = root.NewChunk<chk_Stem>();
        root.NewTag<tag_Height>(stem)->SetShort(0, 70);
        if (spec.stemLogPlace)
            root.NewTag<tag_LogPlace>(stem)->SetByte(0, 1);
        chk_Notehead* note = root.NewChunk<chk_Notehead>();
        note->SetByte(0, 4);
        AddPlace(root, note, 3, 4);
    }
}

} // namespace

std::string BuildFile(const FileSpec& spec)
{
    finscore root(niff::FourCC("NIFF"));
    root.NewLengthTable(spec.longForms);
    chk_FFINInfo* info = root.NewInfo();
    info->SetVersion(spec.version);
    info->SetByte(8, 2);
    info->SetSignedByte(9, spec.standardUnits);
    info->SetShort(10, spec.absoluteUnits);
    info->SetShort(12, -1);
    finlist* parts = root.NewPartsList();
    chk_StringTbl* strings = root.NewStringTable();
    if (spec.withPart) {
        // The two forms differ in layout: the long one holds 4-byte string offsets at 2 and 6, the
        // short one 2-byte offsets at 2 and 4.
        if (spec.longForms) {
            chk_lPartDescr* part = root.NewChunk<chk_lPartDescr>(parts);
            part->SetLong(2, strings->AddString("Violin", true));
            part->SetLong(6, strings->AddString("Vl.", true));
        } else {
            chk_PartDescr* part = root.NewChunk<chk_PartDescr>(parts);
            part->SetShort(2, static_cast<std::int16_t>(strings->AddString("Violin", false)));
            part->SetShort(4, static_cast<std::int16_t>(strings->AddString("Vl.", false)));
        }
    }
    root.NewFontsList();
    finlist* infoList = root.NewInfoSection("", "Composer", "Title");
    if (!spec.software.empty())
        root.NewRiffInfo<chk_ISFT>(infoList, spec.software);

    chk_PageHdr* page = root.NewChunk<chk_PageHdr>(root.NewPage());
    root.NewTag<tag_Width>(page)->SetShort(0, spec.pageWidth);
    if (spec.withPageHeight)
        root.NewTag<tag_Height>(page)->SetShort(0, spec.pageHeight);
    for (const std::vector<StaffSpec>& system : spec.systems) {
        root.NewChunk<chk_SystemHdr>(root.NewSystem());
        for (const StaffSpec& staff : system)
            BuildStaff(root, staff);
    }
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_FALSE(root.HasFailed());
    return root.GetFileBytes();
}

std::size_t FindId(const std::string& bytes, const std::string& id, bool inSetup)
{
    // If "data" does not occur, the search falls back to the start of the file.
    const std::size_t from = inSetup ? 0 : bytes.find("data");
    const std::size_t at = bytes.find(id, from == std::string::npos ? 0 : from);
    EXPECT_NE(at, std::string::npos) << id;
    return at;
}

void SetLong(std::string& bytes, std::size_t pos, std::uint32_t value)
{
    // Most significant byte first: 0x00000102 is stored as 00 00 01 02. A position past the end
    // makes at() throw.
    for (int i = 0; i < 4; ++i)
        bytes.at(pos + static_cast<std::size_t>(i)) = static_cast<char>(value >> (24 - 8 * i));
}

std::uint32_t GetLong(const std::string& bytes, std::size_t pos)
{
    std::uint32_t value = 0;
    // The cast to unsigned keeps a byte such as 0xFF from being sign-extended over the bytes
    // already gathered.
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes.at(pos + static_cast<std::size_t>(i)));
    return value;
}

std::filesystem::path WriteFile(const std::string& name, const std::string& bytes)
{
    const std::filesystem::path path = testsupport::FreshOutputFolder("niffread-" + name) / (name + ".nif");
    // Binary mode prevents newline translation; the stream closes on return, so the caller finds
    // the file complete.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

} // namespace niffread_test
