#pragma once

#include <cstdint>
#include <string>

// Type tags name the class of a score object in memory, in files and in undo operations: four ASCII characters
// in one 32-bit value, the first in the most significant byte ("scor" is 0x73636F72). Four letters name an
// ordinary object; three letters and "-" the stored data object of a spanning object; "[" or "]" its begin or
// end marker in a measure; "~" a piece that exists only at run time; "ped^" a pedal change step.

constexpr std::uint32_t MakeTag(const char (&text)[5])
{
    return (std::uint32_t(std::uint8_t(text[0])) << 24) | (std::uint32_t(std::uint8_t(text[1])) << 16) |
           (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3]));
}

// The four characters of a tag; a byte outside printable ASCII shows as '?'.
std::string TagToString(std::uint32_t tag);

// The place of a tag in the global order that sorts lists of loaded objects (score objects first, then the
// notation objects). A tag outside the order answers GetTypeTagCount(), so it sorts after every listed tag.
int GetTypeIndexForTag(std::uint32_t tag);

// The number of tags in the order (73).
int GetTypeTagCount();

// Builds the order; called once at start-up. The first lookup builds it too, so calling this is optional.
void InitTypeTagMap();
