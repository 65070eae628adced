#pragma once

// Helpers of the rendering tests: an application settings owner on a fresh profile, a painter with a recording
// device, and keys that stand for pages and page staves (never dereferenced by the painter).
#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "render/QPainterDevice.h"
#include "render/RecordingDevice.h"
#include "render/ScorePainter.h"
#include "core/SettingsOwners.h"
#include "tests/shell/SettingsTestSupport.h"

namespace rendertest {

// The position word of the middle line of a note's own staff.
inline constexpr std::int32_t kOwnStaffMiddleLine = 0x8800400;

class PainterTest : public settingstest::FreshProfileTest {
protected:
    void SetUp() override
    {
        FreshProfileTest::SetUp();
        app.DefineSets();
        SetAppProperties(&app);
    }
    void TearDown() override { SetAppProperties(nullptr); }

    const CScorePage* PageKey(int n) const { return reinterpret_cast<const CScorePage*>(&keys[n]); }
    const CPageStaff* StaffKey(int n) const { return reinterpret_cast<const CPageStaff*>(&keys[32 + n]); }

    // One page (20000 × 28000 page units, margins 500, top margin 1000) at the origin with `count` five-line
    // staves of line spacing 360, space above 0 for the first and 600 for the others, space below 600, all in
    // one system; staff numbers 0, 1, ...
    void LayOutStaves(int count, double zoom = 100.0)
    {
        painter.SetZoom(zoom);
        painter.ResetLayout(4);
        painter.AddPage(PageKey(0), 20000, 28000, 500, 1000, 500, 500, 0, 0, false);
        for (int i = 0; i < count; ++i)
            painter.AddStaff(i, StaffKey(i), 0, i == 0 ? 0 : 600, 5, 360, 600, count, i > 0, i + 1 < count, i == 0,
                             i + 1 == count, false, {});
    }

    CAppSettingsOwner app;
    CScorePainter painter;
    CRecordingDevice device;
    std::array<char, 64> keys{};
};

// A white image of the size given, drawn on by `draw` through a QPainter device between BeginPaint and
// EndPaint of the painter, in the colour of objects on the active staff.
template <class TDraw>
QImage DrawOnImage(CScorePainter& painter, int width, int height, TDraw draw)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter qp(&image);
    CQPainterDevice target(qp);
    painter.BeginPaint(&target, false);
    painter.PushColour(0x08, -1, 0);
    draw();
    painter.PopAll(1);
    painter.EndPaint();
    qp.end();
    return image;
}

// A painter drawing on the recording device over laid-out staves, the first selected with its origin (500)
// loaded; every test leaves the drawing stacks as it found them.
class DrawingTest : public PainterTest {
protected:
    void Begin(int staves = 1)
    {
        LayOutStaves(staves);
        painter.SelectStaff(StaffKey(0));
        painter.LoadStaffOrigin();
        painter.BeginPaint(&device, false);
    }
    void TearDown() override
    {
        EXPECT_EQ((painter.GetStackDepths()), (std::array<std::size_t, 4>{0, 0, 0, 0}));
        painter.EndPaint();
        PainterTest::TearDown();
    }
};

}  // namespace rendertest
