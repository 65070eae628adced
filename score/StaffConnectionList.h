#pragma once

#include <cstdint>
#include <string>
#include <vector>

class COperationTransaction;
class CStaff;
class CSystemManager;

// The working copy of the connection flags of every staff of one part, in staff order. Each flags word holds three
// triples (member, starts here, ends here): barline connection 1, 2, 4; bracket 16, 32, 64; brace 256, 512,
// 1024. The bracket dialog edits the list, staff insertion adjusts it, the part normalises it; only Apply
// changes the staves, with undo. The list owns its entries, not the staves.
class CStaffConnectionList {
public:
    struct Entry {
        CStaff* staff = nullptr;  // not owned
        std::uint32_t flags = 0;
    };
    struct Triple {
        std::uint32_t member, start, end;
    };
    static constexpr Triple kBarline{1, 2, 4};
    static constexpr Triple kBracket{16, 32, 64};
    static constexpr Triple kBrace{256, 512, 1024};

    CStaffConnectionList() = default;
    // One entry per staff of the manager, with the staff's current flags.
    explicit CStaffConnectionList(const CSystemManager& manager);

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    Entry& GetEntry(int n) { return m_entries.at(static_cast<std::size_t>(n)); }
    const Entry& GetEntry(int n) const { return m_entries.at(static_cast<std::size_t>(n)); }
    // The display name of entry n's staff.
    std::string GetStaffName(int n) const;

    // Inserts (staff, its current flags) at the index (clamped to the list).
    void InsertEntry(int index, CStaff* staff);
    // Inserts the staff and, with a reference staff next to it, puts it into the reference's groups: a main
    // staff joins (and may become the new start or end), an ossia staff joins inside a group or, at its edge,
    // gets a barline group of its own and stays out of brackets and braces.
    void InsertStaff(int index, CStaff* staff, const CStaff* reference);
    // Adds the start and end bits of one kind that its members lack; only adds bits.
    void PropagateTriple(std::uint32_t member, std::uint32_t start, std::uint32_t end);
    void PropagateAll();
    // In one nested step "Change bracketing", records the new flags of every staff whose flags differ.
    void Apply(COperationTransaction& transaction) const;

private:
    std::vector<Entry> m_entries;
};
