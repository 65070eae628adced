// The page recogniser's run over one page: set-up, run tables and staves, the skew refusal, the page's systems in
// the builder and the later stages, with every per-page table released on the way out.
#include "core/Progress.h"
#include "recognition/RecogPage.h"
#include "recognition/RecogPageBuilder.h"
#include "recognition/RecogPageJob.h"

namespace {

// Ends the page in the builder when it was begun and releases the page's tables, on every way out of the page
// (a stage that throws included).
class TPageScope {
public:
    TPageScope(CRecogPage& page, IRecogPageBuilder& builder) : m_page(page), m_builder(builder) {}
    ~TPageScope()
    {
        if (m_begun)
            m_builder.EndPage();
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
    if (m_options.ossias && FindOssias(table, job, row) == 0)
        return 0;
    return RecognizeSymbols(table, job, row) != 0 ? 1 : 0;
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

int CRecogPage::FindOssias(const TStaveTable&, TRecogPageJob&, IProgress* row)
{
    return progress::IsCancelRequested(row) ? 0 : 1;
}

int CRecogPage::RecognizeSymbols(const TStaveTable&, TRecogPageJob&, IProgress* row)
{
    return progress::IsCancelRequested(row) ? 0 : 1;
}
