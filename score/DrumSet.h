#pragma once

#include <array>
#include <cstdint>

class CEnfReader;
class CEnfWriter;

// The score's drum set: the General MIDI percussion key of each of 25 staff positions of a percussion staff, from
// four spaces below the bottom line (entry 0) to four spaces above the top line of a five-line staff (entry 24).
// A note on a staff whose clef in effect is the percussion clef sounds the key of its staff position. The score
// owns one; the drum set dialog edits a copy.
class CDrumSet {
public:
    static constexpr int kEntries = 25;
    // The own-staff position words of entries 0 and 24 (own-staff flag 0x80000 with steps 32760 to 32784).
    static constexpr std::uint32_t kFirstWord = 557048;
    static constexpr std::uint32_t kLastWord = kFirstWord + kEntries - 1;

    CDrumSet() { SetDefaults(); }

    void SetDefaults();
    // The key of a staff-position word; 0 for a word outside the table (another staff, or too far out).
    std::uint8_t GetKey(std::uint32_t word) const;
    std::uint8_t GetEntry(int i) const { return m_keys.at(static_cast<std::size_t>(i)); }
    void SetEntry(int i, std::uint8_t key) { m_keys.at(static_cast<std::size_t>(i)) = key; }

    // 25 single bytes, entry 0 first.
    void Read(CEnfReader& reader);
    void Write(CEnfWriter& writer) const;

    bool operator==(const CDrumSet&) const = default;

private:
    std::array<std::uint8_t, kEntries> m_keys{};
};
