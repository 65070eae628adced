#pragma once

#include <array>
#include <cstdint>

// The numbers of the open spanning objects of one kind (slurs, ties, tuplets, ...) while a MusicXML file is
// written: six slots, each free (0) or holding the object id of a spanning object's data. The 1-based position of
// a slot is the value of the MusicXML "number" attribute, so the lowest free number is always taken. Owned by the
// MusicXML exporter, one set per kind.
class CMusicXmlNumberSlots {
public:
    static constexpr int kSlotCount = 6;

    // Stores the key in the first free slot and answers its number; 0 when all six are in use. A key that is held
    // already is stored once more in another slot.
    int Acquire(std::uint32_t key);
    // The number of the first slot holding the key; 0 when none does.
    int Find(std::uint32_t key) const;
    // Frees the first slot holding the key and answers its number; 0 when the key is not held.
    int Release(std::uint32_t key);
    void Reset() { m_keys.fill(0); }

private:
    std::array<std::uint32_t, kSlotCount> m_keys{};
};
