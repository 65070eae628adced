// The page recogniser's run over one page: set-up, run tables and staves, the skew refusal, the page's systems in
// the builder and the later stages, with every per-page table released on the way out.
#include <cstdlib>

#include "core/Progress.h"
#include "recognition/RecogPage.h"
#include "recognition/RecogPageBuilder.h"
#include "recognition/RecogPageJob.h"
#include "recognition/symbols/LocContext.h"

namespace {

// Ends the page in the builder when it was begun, empties the localizer set (a page that stops before the symbol
// stage still had its barlines fed) and releases the page's tables, on every way out of the page (a stage that
// throws included).
class TPageScope {
public:
    TPageScope(CRecogPage& page, IRecogPageBuilder& builder) : m_page(page), m_builder(builder) {}
    ~TPageScope()
    {
        if (m_begun)
            m_builder.EndPage();
        m_page.GetLocalizers().RemoveAll();
        m_page.ReleasePage();
    }
    TPageScope(const TPageScope&) = delete;
    TPageScope& operator=(const TPageScope&) = delete;

    void SetBegun() { m_begun = true; }

private:
    CRecogPage& m_page;
    IRecogPageBuilder& m_builder;
    bool m_begun = false;
};

}  // namespace

CRecogPage::CRecogPage(const TRecogOptions& options) : CRecogPage()
{
    m_runOptions = options;
    m_options = options;
}

int CRecogPage::RecognizePage(TRecogPageJob& job, IRecogPageBuilder& builder, IProgress* row)
{
    ReleasePage();
    // A page that cannot be set up (no picture, not bilevel, too large) fails like any failed page.
    if (!SetUpPage(job.image, m_runOptions))
        return 0;
    TPageScope scope(*this, builder);
    if (PrepareRunTables() == 0)
        return 0;
    TStaveTable& table = GetStaveTable();
    if (table.skew != 0 && job.retryAllowed) {
        // The batch turns the page by the measured skew and tries once more.
        job.skew = table.skew;
        return 0;
    }
    builder.BeginPage(job.path, job.page, m_geometry.width, m_geometry.height, m_dpi);
    scope.SetBegun();
    const int barlines = GetBarlines(table);
    builder.BuildAllSystems(table);
    if (barlines == 0 || AlignSystemBarlines(table, builder) == 0)
        return 0;
    FeedBarlines(table);
    if (m_options.ossias && FindOssias(table, job, row, builder) == 0)
        return 0;
    return RecognizeSymbols(table, job, row, builder) != 0 ? 1 : 0;
}

int CRecogPage::PrepareRunTables()
{
    if (!BuildRunTables())
        return 0;
    // The barline rows start zeroed for every page.
    m_staveBarlines.assign(kRecogMaxStaves, TBarlineRow{});
    m_spaceBarlines.assign(kRecogMaxStaves, TBarlineRow{});
    return static_cast<std::int16_t>(FindStaves());
}

bool CRecogPage::HasRunTables() const
{
    return m_runImage.GetRowTable().records > 0 || m_runImage.GetColumnTable().records > 0;
}

void CRecogPage::FeedBarlines(const TStaveTable& table)
{
    CLocMgrBarline& barlines = m_localizers->Barline();
    const int near = 2 * m_unit;
    for (int s = 0; s < table.count && s < static_cast<int>(m_staveBarlines.size()); ++s) {
        const TBarlineRow& row = m_staveBarlines[static_cast<std::size_t>(s)];
        const TBarlineRow& spaces = m_spaceBarlines[static_cast<std::size_t>(s)];
        const auto rect = [](const TBarlineRecord& e) { return TLocRect{e.left, e.top, e.right, e.bottom}; };
        for (int k = 1; k < row.Count(); ++k) {
            barlines.AddBarline(s, rect(row[k]), 0);
            for (int j = 1; j < spaces.Count() && spaces[j].left <= row[k].left + near; ++j)
                if (std::abs(spaces[j].left - row[k].left) <= near)
                    barlines.AddBarline(s, rect(spaces[j]), 1);
        }
    }
}
