#pragma once

// What the tests of glissandi, pedal lines and ossias share: an undo check against a state text of the test's
// choosing, and a drawing fixture that lays out one piece in a row of line spacing 360 and lists what the
// recording device received.

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notation/LongChunk.h"
#include "tests/notation/NotationFixture.h"
#include "tests/notation/SpacingRow.h"
#include "tests/render/RenderTestSupport.h"

namespace notationtest {

// Runs `edit` as one step named `step` and compares `state` after it, after undo and after redo. Answers the
// state after the edit.
template <class Edit>
std::string CheckStateUndoRedo(NotationDocument& doc, const std::function<std::string()>& state, Edit edit,
                               std::int32_t step = 44000)
{
    const std::string before = state();
    doc.Transaction().Begin(step);
    edit();
    doc.Transaction().End();
    const std::string after = state();
    EXPECT_NE(after, before) << "the edit changed nothing";
    EXPECT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(state(), before) << "after undo";
    EXPECT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(state(), after) << "after redo";
    return after;
}


class PieceDrawing : public rendertest::DrawingTest {
protected:
    static constexpr std::int32_t kMeasureX = 1000;

    // Lays out the piece in a measure whose x origin is 1000 and answers its (last) rectangle.
    CLayoutRect& LayOut(CLongChunk& piece)
    {
        CLayoutContext context;
        context.pool = &pool;
        context.row = &row;
        context.list = &list;
        context.x = kMeasureX;
        context.staffSpacing = row.GetLineSpacing();
        piece.BuildLayout(context);
        return pool[list.back()];
    }
    // What the recording device received, one line per call; the device is emptied.
    std::vector<std::string> Drawn()
    {
        std::vector<std::string> out;
        for (const auto& call : device.Calls()) {
            std::ostringstream line;
            line << call.kind << ' ' << call.left << ',' << call.top << ',' << call.right << ',' << call.bottom
                 << " pen " << call.pen.colour;
            for (const QPoint& point : call.points)
                line << ' ' << point.x() << ':' << point.y();
            out.push_back(line.str());
        }
        device.Clear();
        return out;
    }

    // The pool outlives the documents of the tests, whose pieces give their rectangles back to it.
    CLayoutRectPool pool;
    std::vector<std::int32_t> list;
    SpacingRow row;
};

}  // namespace notationtest
