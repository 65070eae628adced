#pragma once

// A recognised page for the builder's tests: an A4 page at 300 dpi whose staves are drawn into a stave table by
// hand, and the builder of its page score with one part.

#include <cstdint>
#include <memory>
#include <vector>

#include "recogbuild/RecogBuilder.h"
#include "recognition/StaveTable.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"

namespace recogtest {

constexpr int kDpi = 300;
constexpr int kPageWidth = 2480;   // A4 at 300 dpi
constexpr int kPageHeight = 3508;

inline std::int32_t Units(int pixels)
{
    return pixels * 9144 / kDpi;
}

// A stave of five lines from x0 to x1 with its top line at `top`, 20 rows apart; `linked` joins it to the next
// stave of its system.
inline TStaveRecord& AddStave(TStaveTable& table, int x0, int x1, int top, bool linked)
{
    TStaveRecord& stave = table.records[static_cast<std::size_t>(table.count++)];
    stave.lineDistance = 20;
    stave.xStart = x0;
    stave.xEnd = x1;
    stave.pointCount = 2;
    for (int p = 0; p < 2; ++p) {
        stave.points[static_cast<std::size_t>(p)].x = p == 0 ? x0 : x1;
        for (int line = 0; line < 5; ++line)
            stave.points[static_cast<std::size_t>(p)].y[static_cast<std::size_t>(line)] = top + 20 * line;
    }
    stave.flags = linked ? 4 : 0;
    return stave;
}

inline TShortRect Rect(int left, int top, int right, int bottom)
{
    TShortRect rect;
    ShortRectSet(rect, left, top, right, bottom);
    return rect;
}

struct BuiltPage {
    explicit BuiltPage(bool linking = true) : builder(std::make_unique<CScore>(), linking)
    {
        builder.CreatePart();
        builder.BeginPage("", 1, kPageWidth, kPageHeight, kDpi);
    }
    CSystemManager& Grid() { return *builder.GetPart()->GetSystemManager(); }
    std::vector<bool> Visible(int column)
    {
        std::vector<bool> shown;
        for (int s = 0; s < Grid().GetStaffCount(); ++s)
            shown.push_back(Grid().GetSystem(column)->GetMeasure(s)->IsVisible());
        return shown;
    }
    // Builds the table's systems and puts cursor k on staff `staff` of system `system`.
    void Build(int k = 0, int system = 0, int staff = 0)
    {
        builder.BuildAllSystems(table);
        builder.NextSystem(k, system);
        builder.NextStaff(k, staff);
    }

    CRecogBuilder builder;
    TStaveTable table;
};

}  // namespace recogtest
