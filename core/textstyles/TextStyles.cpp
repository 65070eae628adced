/*
 * Converts text styles to and from two binary layouts, the fixed-size library record and the
 * length-prefixed record of a score file, and keeps them in an indexed array. Style names stay
 * Windows-1252 bytes in memory, while face names are UTF-8 and are converted when a record is read
 * or written. Lookups answer with indices, so merging two arrays yields pairs of old and new
 * index. The built-in styles hold the first places, and the recognition lookup starts behind them.
 */
#include "core/textstyles/TextStyles.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "core/DataFiles.h"
#include "platform/Codec1252.h"
#include "platform/Strings.h"
#include "core/EnfStream.h"

namespace {

using datafiles::CopyField;
using datafiles::FieldText;

// Appends the lowest byte first whatever the machine's byte order: 0x00FF0000 becomes 00 00 FF 00.
void PutLittleEndian(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t GetLittleEndian(const char* bytes)
{
    std::uint32_t value = 0;
    // Starts at the highest byte. The cast to an unsigned byte keeps values from 0x80 up from
    // being sign-extended over the bytes already gathered.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[i]);
    return value;
}

// A face name from its fixed field of Windows-1252 bytes.
std::string FaceNameFromField(const char* field)
{
    return TLogFont::LimitFaceName(platform::FromWindows1252(FieldText(field, TLogFont::kFaceNameSize)));
}

// The smallest style record in a score file: two empty names, five 4-byte and eight 1-byte fields, colour, flags.
constexpr std::size_t kMinEnfStyleSize = 2 + 20 + 8 + 2 + 4 + 4;

struct BuiltInStyle {
    unsigned nameId;
    std::int32_t height;
    std::int32_t weight;
    std::uint8_t italic;
    std::uint32_t colour;
};

// A row's position is the style's index. SetDefaultStyles does not apply the colour of the first
// row, nor weight and italic of the first two.
constexpr BuiltInStyle kBuiltInStyles[CETextStyleMgr::kBuiltInCount] = {
    {24580, -16, 0, 0, 0},         // "Default"
    {24581, -13, 0, 0, 0xFF0000},  // "Lyric", blue
    {33209, -32, 700, 1, 0},       // " Title"
    {33208, -18, 700, 1, 0},       // " Composer"
    {33210, -12, 700, 1, 0},       // " Part names"
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// tagETextStyle

std::string tagETextStyle::GetName() const
{
    return platform::FromWindows1252(FieldText(name, kNameSize));
}

void tagETextStyle::SetName(std::string_view text)
{
    CopyField(name, kNameSize, platform::ToWindows1252(text));
}

std::string tagETextStyle::GetFaceName() const
{
    return font.faceName;
}

void tagETextStyle::SetFaceName(std::string_view text)
{
    font.faceName = TLogFont::LimitFaceName(std::string(text));
}

// Weight, strike-out and character set are among the fields left out, so styles that differ only
// there count as one here, though operator== tells them apart. Names are compared up to their
// terminator.
bool tagETextStyle::IsEqualStyle(const tagETextStyle& other) const
{
    return colour == other.colour && flags == other.flags && font.height == other.font.height &&
           font.width == other.font.width && font.italic == other.font.italic &&
           font.underline == other.font.underline && FieldText(name, kNameSize) == FieldText(other.name, kNameSize) &&
           font.faceName == other.font.faceName;
}

bool tagETextStyle::operator==(const tagETextStyle& other) const
{
    // Comparing the serialised records makes "changed" mean exactly that the library file would
    // get different bytes.
    return ToLibraryRecord() == other.ToLibraryRecord();
}

std::string tagETextStyle::ToLibraryRecord() const
{
    std::string out(name, kNameSize);
    // The order of these lists is the file layout and must stay in step with FromLibraryRecord.
    for (const std::int32_t value : {font.height, font.width, font.escapement, font.orientation, font.weight})
        PutLittleEndian(out, static_cast<std::uint32_t>(value));
    for (const std::uint8_t value : {font.italic, font.underline, font.strikeOut, font.charSet, font.outPrecision,
                                     font.clipPrecision, font.quality, font.pitchAndFamily})
        out += static_cast<char>(value);
    std::string face = platform::ToWindows1252(font.faceName);
    // Pads or cuts the face to 31 bytes, and the zero added below completes the 32-byte field.
    // "Arial" thus takes 5 letters and 27 zeros, and the colour starts at the same offset in every
    // record.
    face.resize(TLogFont::kFaceNameSize - 1, '\0');
    out.append(face);
    out += '\0';
    PutLittleEndian(out, colour);
    PutLittleEndian(out, static_cast<std::uint32_t>(flags));
    return out;
}

// The caller must supply kLibraryRecordSize readable bytes, as nothing is checked here;
// ReadLibraryBytes does so before each call. The pointer moves on field by field, so the steps
// must follow the order of ToLibraryRecord.
tagETextStyle tagETextStyle::FromLibraryRecord(const char* bytes)
{
    tagETextStyle style;
    CopyField(style.name, kNameSize, FieldText(bytes, kNameSize));
    bytes += kNameSize;
    for (std::int32_t* field : {&style.font.height, &style.font.width, &style.font.escapement,
                                &style.font.orientation, &style.font.weight}) {
        *field = static_cast<std::int32_t>(GetLittleEndian(bytes));
        bytes += 4;
    }
    for (std::uint8_t* field : {&style.font.italic, &style.font.underline, &style.font.strikeOut,
                                &style.font.charSet, &style.font.outPrecision, &style.font.clipPrecision,
                                &style.font.quality, &style.font.pitchAndFamily})
        *field = static_cast<std::uint8_t>(*bytes++);
    // Read passes the height through the same limit, so styles from both kinds of file obey one
    // rule.
    style.font.height = TLogFont::LimitStyleHeight(style.font.height);
    style.font.faceName = FaceNameFromField(bytes);
    bytes += TLogFont::kFaceNameSize;
    style.colour = GetLittleEndian(bytes);
    style.flags = static_cast<std::int32_t>(GetLittleEndian(bytes + 4));
    return style;
}

// ---------------------------------------------------------------------------------------------------------------
// CETextStyleArray

void CETextStyleArray::SetSize(int size)
{
    if (size < 0)
        throw std::invalid_argument("negative text-style count");
    m_styles.resize(static_cast<std::size_t>(size));
}

int CETextStyleArray::Add(const tagETextStyle& style)
{
    m_styles.push_back(style);
    return GetSize() - 1;
}

void CETextStyleArray::SetAt(int index, const tagETextStyle& style)
{
    ElementAt(index) = style;
}

// Writing at index 7 of a five-style array grows it to eight; indices 5 and 6 become default
// records.
void CETextStyleArray::SetAtGrow(int index, const tagETextStyle& style)
{
    if (index < 0)
        throw std::invalid_argument("negative text-style index");
    if (index >= GetSize())
        SetSize(index + 1);
    m_styles[static_cast<std::size_t>(index)] = style;
}

const tagETextStyle& CETextStyleArray::GetAt(int index) const
{
    if (index < 0 || index >= GetSize())
        throw std::invalid_argument("text-style index " + std::to_string(index) + " outside the array");
    return m_styles[static_cast<std::size_t>(index)];
}

tagETextStyle& CETextStyleArray::ElementAt(int index)
{
    // Borrows the range check of GetAt. Casting const away is allowed because this method itself
    // runs on a non-const array. The reference lasts only until the array next reallocates or
    // shrinks.
    return const_cast<tagETextStyle&>(static_cast<const CETextStyleArray*>(this)->GetAt(index));
}

int CETextStyleArray::FindByName(std::string_view name) const
{
    // Converts the wanted name once, so the loop compares plain bytes. The match is therefore
    // case-sensitive.
    const std::string bytes = platform::ToWindows1252(name);
    for (int i = 0; i < GetSize(); ++i) {
        if (FieldText(m_styles[static_cast<std::size_t>(i)].name, tagETextStyle::kNameSize) == bytes)
            return i;
    }
    return -1;
}

int CETextStyleArray::FindEqual(const tagETextStyle& style) const
{
    for (int i = 0; i < GetSize(); ++i) {
        if (m_styles[static_cast<std::size_t>(i)].IsEqualStyle(style))
            return i;
    }
    return -1;
}

// Equality is that of IsEqualStyle, so the style found may differ from the source in the fields
// which that test leaves out.
int CETextStyleArray::AddIfMissing(const CETextStyleArray& other, int index)
{
    const tagETextStyle& style = other.GetAt(index);
    const int found = FindEqual(style);
    return found >= 0 ? found : Add(style);
}

void CETextStyleArray::MergeWithMap(const CETextStyleArray& other, std::vector<std::pair<int, int>>& pairs)
{
    // Styles appended in earlier rounds are searched too, so duplicates in the source share one
    // entry. If an array of five merges two equal new styles, the pairs are (0, 5) and (1, 5).
    for (int i = 0; i < other.GetSize(); ++i)
        pairs.emplace_back(i, AddIfMissing(other, i));
}

int CETextStyleArray::FindRecognitionStyle(int size, bool italic) const
{
    // Skipping the built-ins matters: a search for size 12 in italic would otherwise stop at the
    // part-name style, which has height -12 and is italic.
    for (int i = CETextStyleMgr::kBuiltInCount; i < GetSize(); ++i) {
        const tagETextStyle& style = m_styles[static_cast<std::size_t>(i)];
        if (style.font.height == -size && (style.font.italic != 0) == italic)
            return i;
    }
    return -1;
}

int CETextStyleArray::AddRecognitionStyle(int size, bool italic)
{
    if (m_styles.empty())
        return -1;
    // Works on a copy, so style 0 stays as it is and the new style inherits its face, colour and
    // remaining fields. The upright and italic styles of one size get the same name, so they must
    // be told apart by the italic field.
    tagETextStyle style = m_styles.front();
    style.font.height = -size;
    style.font.italic = italic ? 1 : 0;
    char name[64];
    std::snprintf(name, sizeof name, "Recognition %i", size);
    style.SetName(name);
    return Add(style);
}

bool CETextStyleArray::Read(CEnfReader& stream)
{
    const std::uint32_t count = stream.ReadU32();
    // Bounds the count before memory is reserved for it. A record takes at least 40 bytes, so with
    // 100 bytes left a count of 3 is refused.
    if (stream.HasFailed() || count > stream.Remaining() / kMinEnfStyleSize)
        return false;
    // Records are gathered in a local vector and moved into place only after the last one
    // succeeds, which leaves the old styles intact on failure.
    std::vector<tagETextStyle> styles(count);
    for (tagETextStyle& style : styles) {
        // One byte less than the field is offered, so the zero from initialisation remains as
        // terminator; the face buffer below works the same way.
        stream.ReadBytesPrefixed(style.name, tagETextStyle::kNameSize - 1);
        for (std::int32_t* field : {&style.font.height, &style.font.width, &style.font.escapement,
                                    &style.font.orientation, &style.font.weight})
            *field = static_cast<std::int32_t>(stream.ReadU32());
        style.font.height = TLogFont::LimitStyleHeight(style.font.height);
        for (std::uint8_t* field : {&style.font.italic, &style.font.underline, &style.font.strikeOut,
                                    &style.font.charSet, &style.font.outPrecision, &style.font.clipPrecision,
                                    &style.font.quality, &style.font.pitchAndFamily})
            *field = stream.ReadU8();
        char face[TLogFont::kFaceNameSize] = {};
        stream.ReadBytesPrefixed(face, TLogFont::kFaceNameSize - 1);
        style.font.faceName = FaceNameFromField(face);
        style.colour = stream.ReadU32();
        style.flags = static_cast<std::int32_t>(stream.ReadU32());
        if (stream.HasFailed())
            return false;
    }
    m_styles = std::move(styles);
    return true;
}

// Mirrors Read field by field, so a change of order or width must be made in both. Names go out at
// their real length, without the padding of the library record.
bool CETextStyleArray::Write(CEnfWriter& stream) const
{
    stream.WriteU32(static_cast<std::uint32_t>(m_styles.size()));
    for (const tagETextStyle& style : m_styles) {
        const std::string_view name = FieldText(style.name, tagETextStyle::kNameSize);
        stream.WriteBytesPrefixed(name.data(), name.size());
        for (const std::int32_t value :
             {style.font.height, style.font.width, style.font.escapement, style.font.orientation, style.font.weight})
            stream.WriteU32(static_cast<std::uint32_t>(value));
        for (const std::uint8_t value : {style.font.italic, style.font.underline, style.font.strikeOut,
                                         style.font.charSet, style.font.outPrecision, style.font.clipPrecision,
                                         style.font.quality, style.font.pitchAndFamily})
            stream.WriteU8(value);
        // The limit keeps the face within the 31 bytes that Read has room for.
        const std::string face = platform::ToWindows1252(TLogFont::LimitFaceName(style.font.faceName));
        stream.WriteBytesPrefixed(face.data(), face.size());
        stream.WriteU32(style.colour);
        stream.WriteU32(static_cast<std::uint32_t>(style.flags));
    }
    return !stream.HasOverflow();
}

// ---------------------------------------------------------------------------------------------------------------
// CETextStyleMgr

CETextStyleMgr::CETextStyleMgr()
{
    // The five places must exist first, as their fields are then filled in by index.
    SetSize(kBuiltInCount);
    SetDefaultStyles();
}

// Fields it does not write keep their values, so on an existing set this is a partial reset: the
// default style, for one, keeps its colour.
void CETextStyleMgr::SetDefaultStyles()
{
    if (GetSize() < kBuiltInCount)
        SetSize(kBuiltInCount);
    for (int i = 0; i < kBuiltInCount; ++i) {
        const BuiltInStyle& builtIn = kBuiltInStyles[i];
        tagETextStyle& style = m_styles[static_cast<std::size_t>(i)];
        style.SetName(platform::LoadString(builtIn.nameId));
        style.font.height = builtIn.height;
        style.font.charSet = 1;
        style.SetFaceName("Times New Roman");
        if (i >= 1)
            style.colour = builtIn.colour;
        if (i >= 2) {
            style.font.weight = builtIn.weight;
            style.font.italic = builtIn.italic;
        }
    }
}
