#include "score/DrumSet.h"

#include "core/EnfStream.h"

namespace {
// From the bottom of the table upward: bass drums and bongos below the staff, snare and hi-hats around the
// bottom line, toms and cymbals on the staff, small percussion above it.
constexpr std::array<std::uint8_t, CDrumSet::kEntries> kDefaultKeys = {
    36, 61, 60, 63, 35, 37, 38, 42, 46, 44, 45, 69, 49, 51, 53, 74, 54, 55, 56, 76, 57, 75, 59, 79, 81};
}  // namespace

void CDrumSet::SetDefaults()
{
    m_keys = kDefaultKeys;
}

std::uint8_t CDrumSet::GetKey(std::uint32_t word) const
{
    if (word < kFirstWord || word > kLastWord)
        return 0;
    return m_keys[word - kFirstWord];
}

void CDrumSet::Read(CEnfReader& reader)
{
    for (std::uint8_t& key : m_keys)
        key = reader.ReadU8();
}

void CDrumSet::Write(CEnfWriter& writer) const
{
    for (const std::uint8_t key : m_keys)
        writer.WriteU8(key);
}
