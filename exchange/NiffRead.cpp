/*
 * Loads a NIFF file into one block of memory and serves its chunks, tags and strings as views into
 * that block. Open runs the stages in a fixed order, because each relies on what the one before
 * has checked: the setup list brings the table of fixed lengths, and without that table the tags
 * of the data list could not be found. The data list is then indexed into flat tables of pages,
 * systems and staves that refer to each other by number. Clear releases the block, so no view may
 * be used after it or after another Open.
 */
#include "exchange/NiffRead.h"

#include <algorithm>
#include <fstream>
#include <new>
#include <utility>

#include "exchange/NiffFormat.h"
#include "platform/Codec1252.h"
#include "platform/Strings.h"
#include "platform/Ui.h"

namespace {

using niff::FourCC;

using niff::kBadData;
using niff::kBadSetup;
using niff::kBadVersion;
using niff::kCannotRead;
using niff::kNoGraphics;
using niff::kNoMemory;
using niff::kNotNiff;
using niff::kOk;
using niff::kSizeMismatch;

// NIFF lists nest RIFX > data > page > syst > staf (and the setup's lists less deep); anything much deeper is not
// a NIFF file, and the bound keeps the check of a hostile file from exhausting the stack.
constexpr int kMaxListDepth = 16;

// The chunk kinds the reader knows, by position 1 to 40, then the RIFF information ids.
constexpr std::array<std::uint32_t, 48> kKnownIds = { FourCC("pghd"), FourCC("syhd"), FourCC("sthd"), FourCC("barl"),
    FourCC("clef"), FourCC("time"), FourCC("keys"), FourCC("stem"), FourCC("note"), FourCC("tmsl"), FourCC("rest"),
    FourCC("beam"), FourCC("slur"), FourCC("tie "), FourCC("acdl"), FourCC("augd"), FourCC("artc"), FourCC("ornm"),
    FourCC("rept"), FourCC("dynm"), FourCC("hrpn"), FourCC("tmlo"), FourCC("tupl"), FourCC("arpg"), FourCC("fing"),
    FourCC("glis"), FourCC("gttb"), FourCC("port"), FourCC("chrd"), FourCC("figb"), FourCC("pren"), FourCC("pdlo"),
    FourCC("text"), FourCC("tmpo"), FourCC("altg"), FourCC("pdlp"), FourCC("lyrc"), FourCC("octv"), FourCC("gtgr"),
    FourCC("user"), FourCC("IART"), FourCC("ICOP"), FourCC("IENG"), FourCC("IGNR"), FourCC("INAM"), FourCC("ISFT"),
    FourCC("ISRF"), FourCC("ITCH") };
// GetChunkKind searches only this many entries of the table above, so the information ids at its
// end get no kind.
constexpr int kKindCount = 40;

// ReadSetup compares only the beginning of the program's name with this text, so whatever follows
// it, such as a version, does not matter.
constexpr std::string_view kOlderProduct = "KORANEL's VELLARUM";

// Each byte is widened before it is shifted; as a plain int, a first byte of 128 or more would be
// shifted into the sign bit. The bytes 0, 0, 1, 2 give 258.
std::uint32_t BigEndianLong(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

} // namespace

// Returns 1 when the file is ready for use and 0 otherwise. After the first stage that fails the
// later ones are skipped, and its status is the one reported.
int CNiffRead::Open(const std::string& path)
{
    Clear();
    int status = ReadFile(path);
    if (status == kOk)
        status = ReadSetup();
    if (status == kOk)
        status = CheckVersion();
    if (status == kOk)
        status = CheckUnits();
    if (status == kOk)
        status = IndexData();
    if (status == kOk)
        status = ComputeLayout();
    if (status == kOk)
        FitPages();
    m_lastStatus = status;
    if (status == kOk)
        return 1;
    // The order matters here: Report needs the version text that Clear wipes, and Clear also wipes
    // the message and the status. The message is therefore moved out first, and both are put back
    // so that the caller can still ask for them.
    Report(status, path);
    std::string message = std::move(m_lastMessage);
    Clear();
    m_lastStatus = status;
    m_lastMessage = std::move(message);
    return 0;
}

// Brings the reader back to its state before any file. Chunks and the string table point into
// m_image, so they have to be reset together with it.
void CNiffRead::Clear()
{
    m_image.clear();
    // clear alone keeps the capacity, so this asks for the memory of a large file to be given
    // back.
    m_image.shrink_to_fit();
    m_info = m_lengthTable = m_infoList = m_setup = m_data = CNiffChunk();
    m_lengthCount = 0;
    m_parts.clear();
    m_fonts.clear();
    m_strings = CNiffBytes();
    m_pages.clear();
    m_systems.clear();
    m_staves.clear();
    m_cursors = {};
    m_longForms = m_olderProduct = false;
    m_versionIndex = -1;
    m_standardUnits = m_absoluteUnits = 0;
    m_versionText.clear();
    m_lastStatus = 0;
    m_lastMessage.clear();
}

void CNiffRead::Report(int status, const std::string& path)
{
    // The message for an unreadable file is the starting value, so a status without a case of its
    // own still gets a text, with the error icon from the default branch.
    unsigned id = niff::kMsgCannotRead;
    platform::Icon icon = platform::Icon::None;
    switch (status) {
    case kSizeMismatch:
        id = niff::kMsgSizeMismatch;
        break;
    case kNotNiff:
        id = niff::kMsgNotNiff;
        break;
    case kNoMemory:
        id = niff::kMsgNoMemory;
        icon = platform::Icon::Error;
        break;
    case kBadSetup:
        id = niff::kMsgBadSetup;
        break;
    case kBadData:
        id = niff::kMsgBadData;
        break;
    case kBadVersion:
        id = niff::kMsgBadVersion;
        icon = platform::Icon::Information;
        break;
    case kNoGraphics:
        id = niff::kMsgNoGraphics;
        icon = platform::Icon::Information;
        break;
    default:
        icon = platform::Icon::Error;
        break;
    }
    // One pass over the stored text, so that a "%2" inside the file's name is left as it is.
    const std::string stored = platform::LoadString(id);
    m_lastMessage.clear();
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // "%1" becomes the path and "%2" the version text that CheckVersion left. Any other
        // percent sign, also one at the very end, is copied as it is.
        if (stored[i] == '%' && i + 1 < stored.size() && (stored[i + 1] == '1' || stored[i + 1] == '2')) {
            m_lastMessage += stored[i + 1] == '1' ? path : m_versionText;
            ++i;
        } else {
            m_lastMessage += stored[i];
        }
    }
    platform::MessageBox(m_lastMessage, platform::Buttons::Ok, icon);
}

// Reads the header first, compares the size it claims with the real file, and only then reserves
// memory. On success m_image holds the file from its first byte, so offsets in the image are
// offsets in the file.
int CNiffRead::ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return kCannotRead;
    // The RIFX header takes 12 bytes. One more is asked for, so a file that ends right after its
    // header is refused as not being NIFF.
    std::uint8_t header[13] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    if (in.gcount() != static_cast<std::streamsize>(sizeof header))
        return in.bad() ? kCannotRead : kNotNiff;
    if (BigEndianLong(header) != FourCC("RIFX") || BigEndianLong(header + 8) != FourCC("NIFF"))
        return kNotNiff;
    // The RIFX size is 32 bits; made even and with its header it may pass 32 bits, so it is computed in 64.
    const std::uint64_t riffSize = BigEndianLong(header + 4);
    // An odd size is rounded up for its padding byte, and 8 is added for the id and the size
    // field: 101 gives 101 + 1 + 8 = 110.
    const std::uint64_t imageSize = riffSize + (riffSize & 1) + 8;
    in.clear();
    in.seekg(0, std::ios::end);
    const std::streamoff fileSize = in.tellg();
    if (fileSize < 0)
        return kCannotRead;
    // With this test a wrong size in the header cannot ask for more memory than the file has
    // bytes. A longer file is accepted, and what follows the RIFX chunk is not read.
    if (static_cast<std::uint64_t>(fileSize) < imageSize)
        return kSizeMismatch;
    try {
        m_image.resize(static_cast<std::size_t>(imageSize));
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    } catch (const std::length_error&) {
        return kNoMemory;
    }
    in.seekg(0, std::ios::beg);
    in.read(reinterpret_cast<char*>(m_image.data()), static_cast<std::streamsize>(imageSize));
    if (in.gcount() != static_cast<std::streamsize>(imageSize))
        return kCannotRead;
    return kOk;
}

// Reads a chunk header at an offset and returns the chunk only if its whole content ends by `end`;
// otherwise the result is empty, which also ends the loops over members.
CNiffChunk CNiffRead::ChunkAt(std::size_t offset, std::size_t end) const
{
    end = std::min(end, m_image.size());
    // The remaining room is compared instead of offset + 8, so nothing can wrap around. It also
    // makes sure that the subtraction of 8 below does not go under zero.
    if (offset > end || end - offset < 8)
        return {};
    const std::uint8_t* header = m_image.data() + offset;
    const std::uint32_t size = BigEndianLong(header + 4);
    if (size > end - offset - 8)
        return {};
    CNiffChunk chunk(m_image.data(), offset, BigEndianLong(header), size);
    // A list begins its content with a four-byte type, so a smaller one cannot be a list.
    if (chunk.IsList() && size < 4)
        return {};
    return chunk;
}

// Walks a list and the lists inside it and fails at the first member that does not fit in its
// parent. Tags are checked only on request, because their start is known only once the length
// table has been read.
bool CNiffRead::CheckTree(const CNiffChunk& list, bool withTags, int depth) const
{
    if (!list.IsList() || depth > kMaxListDepth)
        return false;
    const std::size_t end = list.GetEnd();
    // The members start after the list's id, size and type, four bytes each.
    std::size_t pos = list.GetOffset() + 12;
    while (pos < end) {
        const CNiffChunk member = ChunkAt(pos, end);
        if (!member)
            return false;
        if (member.IsList()) {
            if (!CheckTree(member, withTags, depth + 1))
                return false;
        } else if (withTags && !CheckTags(member)) {
            return false;
        }
        // Every step passes at least the 8 bytes of a header.
        pos = member.GetEnd() + (member.GetSize() & 1);
    }
    return true;
}

// Checks that the tags after a chunk's fixed part fill it exactly. A chunk without a usable entry
// in the length table passes, as nothing tells where its tags would begin; FirstTagOffset then
// shows it as having none.
bool CNiffRead::CheckTags(const CNiffChunk& chunk) const
{
    std::int32_t fixedLength = -1;
    if (GetChunkLength(chunk.GetId(), &fixedLength) < 0 || fixedLength < 0)
        return true;
    if (static_cast<std::uint32_t>(fixedLength) > chunk.GetSize())
        return false;
    const std::size_t end = chunk.GetEnd();
    std::size_t pos = chunk.GetOffset() + 8 + static_cast<std::size_t>(fixedLength);
    while (pos < end) {
        if (end - pos < 2)
            return false;
        const std::size_t size = m_image[pos + 1];
        if (size > end - pos - 2)
            return false;
        // A tag is an id byte, a size byte and its data, padded to an even length: a size of 3
        // takes 2 + 3 + 1 = 6 bytes. The last tag may lack its padding, since pos then passes the
        // end by one and the loop stops.
        pos += 2 + size + (size & 1);
    }
    return true;
}

// Finds the parts of the setup list in one pass. Of several info, length or string chunks the last
// one counts, while parts and fonts are added up.
int CNiffRead::ReadSetup()
{
    // The first chunk lies directly after the 12 bytes of the RIFX header.
    m_setup = ChunkAt(12, m_image.size());
    if (!m_setup || m_setup.GetId() != FourCC("LIST") || m_setup.GetListType() != FourCC("setp"))
        return kBadSetup;
    // The nesting is checked without tags here, because the length table lies inside this very
    // list and is not known yet.
    if (!CheckTree(m_setup, false, 1))
        return kBadSetup;
    try {
        for (CNiffChunk member = NextChild(m_setup, {}); member; member = NextChild(m_setup, member)) {
            const std::uint32_t id = member.GetId();
            const std::uint32_t type = member.GetListType();
            if (id == FourCC("nnfo")) {
                m_info = member;
            } else if (id == FourCC("clt ")) {
                m_lengthTable = member;
                // An entry is an id and a length of four bytes each; an incomplete entry at the
                // end is not counted.
                m_lengthCount = member.GetSize() / 8;
            } else if (id == FourCC("stbl")) {
                m_strings = member.GetContent();
            } else if (type == FourCC("prts") || type == FourCC("fnts")) {
                const std::uint32_t wanted = type == FourCC("prts") ? FourCC("part") : FourCC("fntd");
                std::vector<CNiffChunk>& table = type == FourCC("prts") ? m_parts : m_fonts;
                for (CNiffChunk item = NextChild(member, {}); item; item = NextChild(member, item)) {
                    if (item.GetId() == wanted)
                        table.push_back(item);
                }
            } else if (type == FourCC("INFO")) {
                m_infoList = member;
                for (CNiffChunk item = NextChild(member, {}); item; item = NextChild(member, item)) {
                    const CNiffBytes text = item.GetContent();
                    // The size is tested first so that the comparison does not read past a shorter
                    // text.
                    if (item.GetId() == FourCC("ISFT") && text.GetSize() >= kOlderProduct.size()
                        && std::equal(kOlderProduct.begin(), kOlderProduct.end(), text.GetData()))
                        m_olderProduct = true;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    // Fonts and strings may be missing, but without these chunks the later stages have nothing to
    // work with.
    if (!m_info || !m_lengthTable || m_lengthCount == 0 || m_parts.empty())
        return kBadSetup;
    // The version and units fields must be there to be checked.
    if (m_info.GetSize() < 12)
        return kBadSetup;
    // With the length table known, the fixed parts and tags of the setup chunks can be checked.
    if (!CheckTree(m_setup, true, 1))
        return kBadSetup;
    std::int32_t partLength = 0;
    // The fixed length of a part chunk shows how wide the file's string offsets are: 14 means four
    // bytes, any other length two. GetStringOffset and the tempo import depend on this flag.
    m_longForms = GetChunkLength(FourCC("part"), &partLength) >= 0 && partLength == 14;
    return kOk;
}

// Accepts two versions and sets their index, 0 or 1. ReadSetup has made sure that the info chunk
// is long enough for the eight bytes read here.
int CNiffRead::CheckVersion()
{
    const std::uint8_t* field = m_image.data() + m_info.GetOffset() + 8;
    // Compares without regard to case and stops at the zero byte, so anything after it in the
    // field is ignored. The version must end there too: "6A" matches "6a", but "6a1" does not.
    auto matches = [field](std::string_view version) {
        for (std::size_t i = 0; i < 8; ++i) {
            const char a = static_cast<char>(field[i]);
            const char b = i < version.size() ? version[i] : '\0';
            const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
            if (lower(a) != lower(b))
                return false;
            if (a == '\0')
                return true;
        }
        return true;
    };
    if (matches("6a")) {
        m_versionIndex = 0;
        return kOk;
    }
    if (matches("6b")) {
        m_versionIndex = 1;
        return kOk;
    }
    // Takes at most seven characters, so a field without a closing zero is cut off. Report puts
    // this text into its message.
    std::string text;
    for (std::size_t i = 0; i < 7 && field[i] != 0; ++i)
        text += static_cast<char>(field[i]);
    m_versionText = platform::FromWindows1252(text);
    return kBadVersion;
}

int CNiffRead::CheckUnits()
{
    const CNiffBytes content = m_info.GetContent();
    std::int8_t standard = 0;
    std::int16_t absolute = 0;
    if (!content.GetSignedByte(9, standard) || !content.GetShort(10, absolute))
        return kBadSetup;
    // Only a negative absolute value is refused here; 0 means that the file gives none and is
    // replaced below.
    if (standard < 0 || standard > 3 || absolute < 0)
        return kNoGraphics;
    // Without a number of units, the usual one for the standard unit is taken. Standard 0 has no
    // such number, so it passes only when the file gives its own: 0 with 600 is accepted, 0 with 0
    // is not.
    if (absolute == 0) {
        switch (standard) {
        case 1:
            absolute = 300;
            break;
        case 2:
            absolute = 118; // 300 x 0.3937, rounded
            break;
        case 3:
            absolute = 1;
            break;
        default:
            return kNoGraphics;
        }
    }
    m_standardUnits = standard;
    m_absoluteUnits = absolute;
    return kOk;
}

// Lists the pages, systems and staves in file order. Each parent keeps its first child's index and
// a count, so the staves of a system lie in one unbroken run, which RefineBarlines relies on when
// it walks them.
int CNiffRead::IndexData()
{
    // The data list has to follow the setup list directly.
    m_data = NextSibling(m_setup);
    if (!m_data || m_data.GetId() != FourCC("LIST") || m_data.GetListType() != FourCC("data"))
        return kBadData;
    if (!CheckTree(m_data, true, 1))
        return kBadData;
    try {
        for (CNiffChunk page = NextChild(m_data, {}); page; page = NextChild(m_data, page)) {
            if (page.GetListType() != FourCC("page"))
                continue;
            TNiffPageRec pageRec;
            pageRec.list = page;
            pageRec.firstSystem = static_cast<int>(m_systems.size());
            for (CNiffChunk system = NextChild(page, {}); system; system = NextChild(page, system)) {
                if (system.GetListType() != FourCC("syst"))
                    continue;
                TNiffSystemRec systemRec;
                systemRec.list = system;
                // The page is added to its table only after its systems, so the present size of
                // that table is the index it will get. The same holds for the system index of a
                // staff below.
                systemRec.page = static_cast<int>(m_pages.size());
                systemRec.firstStaff = static_cast<int>(m_staves.size());
                for (CNiffChunk staff = NextChild(system, {}); staff; staff = NextChild(system, staff)) {
                    if (staff.GetListType() != FourCC("staf"))
                        continue;
                    TNiffStaffRec staffRec;
                    staffRec.list = staff;
                    staffRec.system = static_cast<int>(m_systems.size());
                    // The first member of the staff list is taken as its header. Where a tag
                    // cannot be read, the record keeps the value it was created with.
                    const CNiffChunk header = NextChild(staff, {});
                    std::uint8_t lines = 0;
                    if (header && FindTag(header, 29).GetData().GetByte(0, lines))
                        staffRec.lineCount = lines;
                    std::int16_t staffId = 0;
                    if (header && FindTag(header, 18).GetData().GetShort(0, staffId))
                        staffRec.staffId = staffId;
                    m_staves.push_back(staffRec);
                    ++systemRec.staffCount;
                }
                m_systems.push_back(systemRec);
                ++pageRec.systemCount;
            }
            m_pages.push_back(pageRec);
        }
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    return kOk;
}

// Returns the index of the first entry for the id, or -1, and not the length itself. fixedLength
// is left alone when nothing is found, so the callers set it to a value of their own first.
int CNiffRead::GetChunkLength(std::uint32_t id, std::int32_t* fixedLength) const
{
    const CNiffBytes table = m_lengthTable.GetContent();
    for (std::uint32_t i = 0; i < m_lengthCount; ++i) {
        std::int32_t entryId = 0;
        std::int32_t length = 0;
        if (!table.GetLong(i * 8, entryId) || !table.GetLong(i * 8 + 4, length))
            break;
        if (static_cast<std::uint32_t>(entryId) == id) {
            if (fixedLength != nullptr)
                *fixedLength = length;
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Kinds count from 1, so that 0 is free for an unknown id: "pghd" gives 1 and "user" gives 40.
int CNiffRead::GetChunkKind(std::uint32_t id)
{
    for (int i = 0; i < kKindCount; ++i) {
        if (kKnownIds[static_cast<std::size_t>(i)] == id)
            return i + 1;
    }
    return 0;
}

CNiffChunk CNiffRead::GetPart(int index) const
{
    // An index out of range gives an empty chunk, which the caller can test like any other failed
    // search.
    return index >= 0 && index < GetPartCount() ? m_parts[static_cast<std::size_t>(index)] : CNiffChunk();
}

CNiffChunk CNiffRead::GetFont(int index) const
{
    return index >= 0 && index < GetFontCount() ? m_fonts[static_cast<std::size_t>(index)] : CNiffChunk();
}

// Steps through a list: an empty member asks for the first one, and an empty result means the end.
// The loops in this reader and in the staff import pass each result back in, so member must be a
// direct member of the same list.
CNiffChunk CNiffRead::NextChild(const CNiffChunk& list, const CNiffChunk& member) const
{
    if (!list || list.GetId() != FourCC("LIST"))
        return {};
    const std::size_t first = list.GetOffset() + 12;
    std::size_t pos = first;
    if (member) {
        // A chunk from elsewhere in the file would continue the walk outside this list.
        if (member.GetOffset() < first || member.GetOffset() >= list.GetEnd())
            return {};
        // Chunks start at even offsets, so an odd size is followed by a padding byte that the size
        // does not count.
        pos = member.GetEnd() + (member.GetSize() & 1);
    }
    if (pos >= list.GetEnd())
        return {};
    return ChunkAt(pos, list.GetEnd());
}

CNiffChunk CNiffRead::NextSibling(const CNiffChunk& chunk) const
{
    if (!chunk || chunk.GetOffset() >= m_image.size())
        return {};
    // The limit is the whole image and not the list around the chunk, so this is meant for chunks
    // at the top level, like the setup and data lists. Inside a list NextChild keeps to the list's
    // end.
    return ChunkAt(chunk.GetEnd() + (chunk.GetSize() & 1), m_image.size());
}

// When the fixed length is unknown or does not fit, the chunk's end is returned, which NextTag
// takes as having no tags.
std::size_t CNiffRead::FirstTagOffset(const CNiffChunk& chunk) const
{
    std::int32_t fixedLength = -1;
    if (GetChunkLength(chunk.GetId(), &fixedLength) < 0 || fixedLength < 0
        || static_cast<std::uint32_t>(fixedLength) > chunk.GetSize())
        return chunk.GetEnd();
    return chunk.GetOffset() + 8 + static_cast<std::size_t>(fixedLength);
}

// An offset at or past the end gives an empty tag, and that is how the loops over tags stop. The
// bounds are checked again here, since chunks that CheckTags let through may still come this way.
CNiffTag CNiffRead::TagAt(const CNiffChunk& chunk, std::size_t offset) const
{
    const std::size_t end = chunk.GetEnd();
    if (offset >= end || end - offset < 2 || end > m_image.size())
        return {};
    const std::uint8_t size = m_image[offset + 1];
    if (size > end - offset - 2)
        return {};
    return CNiffTag(offset, m_image[offset], CNiffBytes(m_image.data() + offset + 2, size));
}

// Works like NextChild, for the tags of a chunk: an empty `after` asks for the first one. Lists
// have members and no tags, so they give nothing.
CNiffTag CNiffRead::NextTag(const CNiffChunk& chunk, const CNiffTag& after) const
{
    if (!chunk || chunk.IsList())
        return {};
    const std::size_t first = FirstTagOffset(chunk);
    if (!after)
        return TagAt(chunk, first);
    if (after.GetOffset() < first || after.GetOffset() >= chunk.GetEnd())
        return {};
    const std::size_t size = after.GetData().GetSize();
    return TagAt(chunk, after.GetOffset() + 2 + size + (size & 1));
}

// When a tag occurs more than once, the first one is returned.
CNiffTag CNiffRead::FindTag(const CNiffChunk& chunk, std::uint8_t tagId) const
{
    for (CNiffTag t = NextTag(chunk, {}); t; t = NextTag(chunk, t)) {
        if (t.GetId() == tagId)
            return t;
    }
    return {};
}

// Returns the text from the offset up to the next zero byte, or up to the end of the table if
// there is none. A negative offset or one outside the table gives an empty string.
std::string CNiffRead::GetString(std::int32_t offset) const
{
    if (offset < 0 || static_cast<std::size_t>(offset) >= m_strings.GetSize())
        return {};
    const std::uint8_t* begin = m_strings.GetData() + offset;
    const std::uint8_t* end = m_strings.GetData() + m_strings.GetSize();
    const std::uint8_t* stop = std::find(begin, end, std::uint8_t(0));
    return platform::FromWindows1252(std::string_view(reinterpret_cast<const char*>(begin), stop - begin));
}

bool CNiffRead::GetStringOffset(const CNiffBytes& bytes, std::size_t pos, std::int32_t& offset) const
{
    if (m_longForms)
        return bytes.GetLong(pos, offset);
    std::int16_t shortOffset = 0;
    if (!bytes.GetShort(pos, shortOffset))
        return false;
    // The short form keeps its sign when it is widened, so the bytes FF FF give -1 just as four
    // bytes FF do in the long form. Callers can therefore test for a negative offset in both.
    offset = shortOffset;
    return true;
}
