#pragma once

// Helpers of the page layout tests: a score document with the painter's settings, page formats of a chosen
// printable size, rows of music made from chosen columns, and a painter that has the pages placed on it.

#include <memory>
#include <vector>

#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "render/RecordPools.h"
#include "render/ScorePage.h"
#include "tests/notation/NotationFixture.h"
#include "tests/render/RenderTestSupport.h"

namespace rendertest {

// The height of a row of one staff with the default measure and column parameters: space above, four line
// spacings and space below.
constexpr std::int32_t kDefaultStaffHeight =
    CMeasure::kDefaultSpace + 4 * CMeasure::kDefaultStaffSpacing + CMeasure::kDefaultSpace;

class PageTest : public PainterTest {
protected:
    void SetUp() override
    {
        PainterTest::SetUp();
        painter.SetTextStyleTable(&doc->Score().GetTextStyles());
    }

    // A page format with margins of 1000 and the given printable width and height.
    static CPageLayout Format(std::int32_t printableWidth, std::int32_t printableHeight, std::int32_t side = 5)
    {
        CPageLayout layout;
        layout.leftMargin = layout.rightMargin = layout.topMargin = layout.bottomMargin = 1000;
        layout.width = printableWidth + 2000;
        layout.height = printableHeight + 2000;
        layout.slot = side;
        return layout;
    }
    // A row of the given columns of the document's part, with the score's staff-slot pool.
    std::unique_ptr<CPageSystem> Row(std::vector<int> columns)
    {
        auto row = std::make_unique<CPageSystem>(&doc->Score().GetRecordPools().staffSlots);
        for (int k : columns)
            row->AddSystem(doc->Grid().GetSystem(k));
        return row;
    }
    // Replaces the document by one of the given shape.
    void Reshape(int staves, int columns)
    {
        doc = std::make_unique<notationtest::NotationDocument>(staves, columns);
        painter.SetTextStyleTable(&doc->Score().GetTextStyles());
    }
    // Every page of the part in the same format.
    void UseFormat(const CPageLayout& layout)
    {
        CPageTemplates templates = doc->part->GetPageTemplates();
        templates.SetMode(CPageTemplates::kLooseLeaf);
        templates.SetAt(CPageTemplates::kCentre, layout);
        doc->part->SetPageTemplates(templates);
    }
    // Lays the part out and places its pages on the painter (at 100 percent, pages one below the other).
    void Place()
    {
        doc->part->LayoutSystems();
        painter.SetZoom(100.0);
        painter.ResetLayout(1);
        for (int n = 0; n < doc->part->GetPageCount(); ++n)
            doc->part->GetPage(n)->PlaceOnPainter(painter);
    }
    void SetOption(std::int32_t id, std::int32_t value) { doc->Score().GetDocumentSettings()->SetOptionInt(id, value); }

    std::unique_ptr<notationtest::NotationDocument> doc = std::make_unique<notationtest::NotationDocument>(1, 4);
};

}  // namespace rendertest
