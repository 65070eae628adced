/*
 * Stores, compares and spells chord descriptions, and collects the document options they are drawn
 * with. Read and Write handle the same fields in the same order, and the packed string count
 * decides how many string values follow. The texts sit in fixed-size fields as Windows-1252 bytes
 * and are converted when fetched; BuildChordName joins them with the spelled root and bass.
 */
#include "notation/GuitarChordInfo.h"

#include <algorithm>
#include <cstring>

#include "platform/Codec1252.h"
#include "core/EnfStream.h"
#include "core/PropertiesOwner.h"

void CGuitarChordInfo::Clear()
{
    *this = CGuitarChordInfo{};
    // Set explicitly so that both counts are zero whatever default the diagram type gives this
    // byte.
    diagram.stringsAndFrets = 0;
}

CGuitarChordInfo CGuitarChordInfo::NewChord()
{
    CGuitarChordInfo info;
    info.Clear();
    // The high four bits count strings, the low four frets: 0x65 >> 4 is 6 and 0x65 & 0x0F is 5.
    info.diagram.stringsAndFrets = 0x65;
    return info;
}

void CGuitarChordInfo::SetText(char* field, std::size_t size, std::string_view text)
{
    // Zeroing first clears the rest of a longer old text, which operator== would otherwise still
    // compare, as it looks at whole arrays.
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

std::string CGuitarChordInfo::Text(const char* field, std::size_t size)
{
    // The length search stops at the field's size, since a full field has no terminating zero.
    return platform::FromWindows1252(std::string_view(field, strnlen(field, size)));
}

void CGuitarChordInfo::Read(CEnfReader& reader)
{
    root = reader.ReadU8();
    bass = reader.ReadU8();
    kind.fill(0);
    extension.fill(0);
    added.fill(0);
    reader.ReadBytesPrefixed(kind.data(), kind.size());
    reader.ReadBytesPrefixed(extension.data(), extension.size());
    reader.ReadBytesPrefixed(added.data(), added.size());
    diagram.stringsAndFrets = reader.ReadU8();
    diagram.firstFret = reader.ReadU8();
    diagram.strings.fill(0);
    // The count comes from the byte read above, so 0x65 makes this loop take six 16-bit values;
    // the other entries stay zero.
    for (int i = 0; i < GetStringCount(); ++i)
        diagram.strings[static_cast<std::size_t>(i)] = reader.ReadU16();
}

void CGuitarChordInfo::Write(CEnfWriter& writer) const
{
    writer.WriteU8(root);
    writer.WriteU8(bass);
    writer.WriteBytesPrefixed(kind.data(), kind.size());
    writer.WriteBytesPrefixed(extension.data(), extension.size());
    writer.WriteBytesPrefixed(added.data(), added.size());
    writer.WriteU8(diagram.stringsAndFrets);
    writer.WriteU8(diagram.firstFret);
    for (int i = 0; i < GetStringCount(); ++i)
        writer.WriteU16(diagram.strings[static_cast<std::size_t>(i)]);
}

bool CGuitarChordInfo::operator==(const CGuitarChordInfo& other) const
{
    return root == other.root && bass == other.bass && kind == other.kind && extension == other.extension &&
           added == other.added && diagram.stringsAndFrets == other.diagram.stringsAndFrets &&
           diagram.firstFret == other.diagram.firstFret && diagram.strings == other.diagram.strings;
}

std::string SpellChordNote(std::uint8_t note)
{
    static constexpr char kLetters[] = " CDEFGAB";
    // 0x41 gives letter 1 with the sharp bit, "C#"; 0x87 gives letter 7 with the flat bit, "Bb".
    const int letter = note & 0x3F;
    std::string text;
    if (letter >= 1 && letter <= 7)
        text += kLetters[letter];
    if (note & CGuitarChordInfo::kSharp)
        text += '#';
    if (note & CGuitarChordInfo::kFlat)
        text += 'b';
    return text;
}

std::string SpellChordKind(std::string_view kind, bool longNames)
{
    if (kind == "maj" || kind == "ma" || kind == "M")
        return longNames ? "maj" : "M";
    if (kind == "min" || kind == "mi" || kind == "m")
        return longNames ? "min" : "m";
    return std::string(kind);
}

std::string BuildChordName(const CGuitarChordInfo& info, bool longNames)
{
    std::string name = SpellChordNote(info.root);
    name += SpellChordKind(info.GetKind(), longNames);
    name += info.GetExtension();
    name += info.GetAdded();
    // A bass of 0 means no slash part. Root 1, kind "min", extension "7" and bass 0x83 give
    // "Cm7/Eb" with short names.
    if (info.bass != 0)
        name += '/' + SpellChordNote(info.bass);
    return name;
}

TGuitarChordSettings TGuitarChordSettings::FromDocument(const IPropertiesOwner& document)
{
    TGuitarChordSettings settings;
    const TLogFont font = document.GetOptionFont(kFontOption);
    // A height of 0 counts as no font defined, so the default font stays.
    if (font.height != 0)
        settings.font = font;
    settings.colour = document.GetOptionColor(kColourOption);
    const std::int32_t appearance = document.GetOptionInt(kAppearanceOption);
    if (appearance >= 0 && appearance <= 2)
        settings.appearance = appearance;
    const std::int32_t step = document.GetOptionInt(kScaleOption);
    // Steps 0 to 20 keep the scale between 110 and 10 percent.
    if (step >= 0 && step <= 20)
        settings.scaleStep = step;
    settings.longNames = document.GetOptionBool(kLongNamesOption);
    return settings;
}

TLogFont TGuitarChordSettings::DefaultFont()
{
    TLogFont font;
    font.height = -16;
    font.weight = 700;
    font.faceName = "Arial";
    return font;
}
