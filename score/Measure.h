#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "score/ScoreObject.h"

class CEnfWriter;
class CPart;
class CStaff;
class CSystem;

// The piece of one staff inside one measure column. The column (CSystem) owns it; the staff points to it.
//
// This is the part of the measure that the column grid uses: its place in the grid, its four parameters, its
// visibility and repeat-last flags, the recognition rectangle it carries through files, and its "meas" record.
// Chunks, clefs, key signatures, timing and the measure edits join it with the notation objects; until then a
// measure holds no chunks and its record lists none.
class CMeasure : public CScoreObject {
public:
    // Measure parameters by kind.
    enum Param { kSpaceAbove = 0, kSpaceBelow = 1, kStaffSpacing = 2, kLyricsPosition = 3 };
    static constexpr std::int32_t kDefaultSpace = 2286;
    static constexpr std::int32_t kDefaultStaffSpacing = 609;
    static constexpr std::int32_t kDefaultLyricsPosition = 0x087FF900;

    explicit CMeasure(std::uint32_t id);
    ~CMeasure() override;

    // Puts a new measure into the grid cell of `staff` in `system`: the column owns it, the staff points to it.
    // Null (and the measure destroyed) when the cell is taken or either owner is missing.
    static CMeasure* Attach(std::unique_ptr<CMeasure> measure, CSystem* system, CStaff* staff);
    // Takes the measure out of its staff and its column and destroys it.
    static void RemoveFromScore(CMeasure* measure);

    CSystem* GetSystem() const { return m_system; }
    CStaff* GetStaff() const { return m_staff; }
    CPart* GetPart() const;
    void SetSystem(CSystem* system) { m_system = system; }
    void SetStaff(CStaff* staff) { m_staff = staff; }

    std::int32_t GetParam(int kind) const;
    void SetParam(int kind, std::int32_t value);
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    bool IsShownInLayout() const { return m_shownInLayout; }
    void SetShownInLayout(bool shown) { m_shownInLayout = shown; }
    bool IsRepeatLast() const { return m_repeatLast; }
    void SetRepeatLast(bool repeatLast) { m_repeatLast = repeatLast; }

    // The measure holds no chunks yet.
    CScoreObject* FindChunkById(std::uint32_t) const { return nullptr; }

    // The "meas" record; `mode` non-zero writes a copy of the selection.
    void Save(CEnfWriter& writer, int mode) const;
    void Read(CEnfReader& reader) override;
    // "syst" with row 0's id becomes the column, "staf" with row 1's id the staff.
    void Link(CScoreObject* object) override;
    void Collect(CScoreObjectList& list) override;

private:
    CSystem* m_system = nullptr;  // not owned: the owning column
    CStaff* m_staff = nullptr;    // not owned
    std::int32_t m_spaceAbove = kDefaultSpace;
    std::int32_t m_spaceBelow = kDefaultSpace;
    std::int32_t m_staffSpacing = kDefaultStaffSpacing;
    std::int32_t m_lyricsPosition = kDefaultLyricsPosition;
    bool m_visible = true;
    bool m_shownInLayout = true;
    bool m_repeatLast = false;
    // The page and rectangle (left, right, top, bottom) recognition read the measure from; page -1 for none.
    std::int16_t m_recognitionPage = -1;
    std::array<std::int32_t, 4> m_recognitionRect{};
};
