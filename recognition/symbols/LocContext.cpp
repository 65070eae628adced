/*
 * Holds the symbols found on a page and drives the symbol stages over them. Stem tables are
 * created per stave on first request, filled from the run search, refined in place by the stem
 * stages, and written to the page builder at export. Most searches are calls into the stage table,
 * with this set passed along as the shared state. Between stem finding and arc finding the page
 * picture is masked, so the mask, the saved copy and the swap flag must stay in step. RemoveAll
 * ends a page and readies the set for the next one.
 */
#include "recognition/symbols/LocContext.h"

#include <cstring>
#include <new>

#include "recognition/LocExc.h"
#include "recognition/RecogPage.h"
#include "recognition/RecogPageBuilder.h"
#include "recognition/RecogPageJob.h"
#include "recognition/StaveLines.h"

namespace {

constexpr int kEighthRest = 5;       // rest code of the eighth rest (low four bits)
constexpr int kRegionTolerance = 5;  // fret-diagram regions whose edges all differ by less are one
constexpr int kRegionGrowth = 3;     // a new region reaches this much further right and down
constexpr int kMaskLevel = 3;        // 8 staff-line boxes per segment

}  // namespace

// Members are built in declaration order, so the localizers and the arc detector receive this set
// while later members, the mask among them, do not exist yet. The body then gives the beam pairs
// their (1, 1) start, which the in-class initialiser leaves at (0, 0).
CLocContext::CLocContext(CRunImage* runImage, const CStaveLines* lines, CRecogPage* page)
    : m_page(page),
      m_runImage(runImage),
      m_lines(lines),
      m_beam(this),
      m_rest(this),
      m_pedalPed(this),
      m_pedalStar(this),
      m_pppp(this),
      m_ppp(this),
      m_pp(this),
      m_p(this),
      m_mp(this),
      m_fp(this),
      m_mf(this),
      m_f(this),
      m_ff(this),
      m_fff(this),
      m_ffff(this),
      m_sf(this),
      m_sfz(this),
      m_arcs(runImage, *this),
      m_mask(runImage)
{
    FreeStaves();
}

// Freed in the body because m_saved is declared after m_mask and so is destroyed before it; here
// both are still alive.
CLocContext::~CLocContext()
{
    m_mask.Free();
}

// The position in this list is the index that Dynamic(i) and kDynamicFP use, so fp has to stay at
// 5. The const_cast lets one list serve the const queries as well as the callers that change the
// items.
std::array<CSymbol*, CLocContext::kDynamics> CLocContext::DynamicsInOrder() const
{
    auto* self = const_cast<CLocContext*>(this);
    return {&self->m_pppp, &self->m_ppp, &self->m_pp, &self->m_p,  &self->m_mp,   &self->m_fp, &self->m_mf,
            &self->m_f,    &self->m_ff,  &self->m_fff, &self->m_ffff, &self->m_sf, &self->m_sfz};
}

// Stave records --------------------------------------------------------------------------------------------------

CLocStemTable& CLocContext::GetStave(int k)
{
    if (k < 0 || k >= kStaveSlots)
        throw CLocExc_BadNumStave(k);
    std::unique_ptr<CLocStemTable>& slot = m_staves[static_cast<std::size_t>(k)];
    if (!slot) {
        try {
            slot = std::make_unique<CLocStemTable>();
        } catch (const std::bad_alloc&) {
            throw CLocExc_NoMemory();
        }
        // A new table is bound to this set before anyone sees it; later calls return it with its
        // stems untouched.
        slot->Reset(this);
        ++m_recordCount;
    }
    return *slot;
}

// Staves have to be created from 0 upwards without gaps: with records 0, 1 and 3 this gives 2, and
// every loop bounded by it passes over stave 3.
int CLocContext::GetStaveCount() const
{
    int n = 0;
    while (n < kStaveSlots && m_staves[static_cast<std::size_t>(n)])
        ++n;
    return n;
}

void CLocContext::FreeStaves()
{
    for (auto& slot : m_staves)
        slot.reset();
    m_beamPairs.fill({1, 1});
    m_lastJumpX.fill(0);
    m_recordCount = 0;
}

// Needs no stem record: a stave without one still answers with its pair, (1, 1) after FreeStaves.
std::pair<int, int> CLocContext::GetStaveBeamPair(int k) const
{
    if (k < 0 || k >= kStaveSlots)
        throw CLocExc_BadNumStave(k);
    return m_beamPairs[static_cast<std::size_t>(k)];
}

// Unlike GetStave this never creates a record, so asking for a stem cannot change the stave count.
CLocStem& CLocContext::GetStem(int k, int j)
{
    if (k < 0 || k >= kStaveSlots || !m_staves[static_cast<std::size_t>(k)])
        throw CLocExc_BadNumStave(k);
    return m_staves[static_cast<std::size_t>(k)]->GetAt(j);
}

// Queries --------------------------------------------------------------------------------------------------------

bool CLocContext::HitsDynamicsOrPedal(TLocRect& rect) const
{
    if (m_pedalPed.SnapToItem(rect) || m_pedalStar.SnapToItem(rect))
        return true;
    const auto dynamics = DynamicsInOrder();
    for (int i = 0; i < kDynamics; ++i)
        if (i != kDynamicFP && dynamics[static_cast<std::size_t>(i)]->SnapToItem(rect))
            return true;
    return false;
}

bool CLocContext::SnapToGuitarRegion(TLocRect& rect) const
{
    for (int i = 0; i < m_guitar.GetCount(); ++i) {
        TLocRect region = m_guitar.GetAt(i).rect;
        // Works on a copy: the top sixth of the region does not count as a hit, and the caller
        // gets the trimmed rectangle. A region with top 100 and height 60 is tested and returned
        // with top 110.
        region.top += region.Height() / 6;
        if (LocRectsTouch(region, rect)) {
            rect = region;
            return true;
        }
    }
    return false;
}

bool CLocContext::SnapToEighthRest(TLocRect& rect) const
{
    for (int i = 0; i < m_rest.GetCount(); ++i) {
        const auto& item = static_cast<const TLocRestItem&>(m_rest.GetAt(i));
        // Only the low four bits name the kind of rest, so codes 0x05 and 0x25 both match.
        if ((item.code & 0x0F) == kEighthRest && LocRectsTouch(item.rect, rect)) {
            rect = item.rect;
            return true;
        }
    }
    return false;
}

// Stems of all staves are tried first, then rests; the rectangle is only tested, never snapped.
bool CLocContext::HitsStemOrRest(const TLocRect& rect) const
{
    for (int k = 0; k < GetStaveCount(); ++k)
        if (m_staves[static_cast<std::size_t>(k)]->AnyMatches(rect.left, rect.top, rect.right, rect.bottom))
            return true;
    return m_rest.ContainsRect(rect);
}

void CLocContext::AddGuitarRegion(int stave, const TLocRect& rect)
{
    // The comparison is with stored regions, which are already grown. A region offered with right
    // edge 100 is stored with 103, so a later one counts as the same for right edges 99 to 107.
    const auto near = [](int a, int b) { return std::abs(a - b) < kRegionTolerance; };
    for (int i = 0; i < m_guitar.GetCount(); ++i) {
        const TLocRect& r = m_guitar.GetAt(i).rect;
        if (near(r.left, rect.left) && near(r.top, rect.top) && near(r.right, rect.right) &&
            near(r.bottom, rect.bottom))
            return;
    }
    m_guitar.AddItem(stave, {rect.left, rect.top, rect.right + kRegionGrowth, rect.bottom + kRegionGrowth});
}

int CLocContext::GetFretboardStringsIndex() const
{
    // Without a page the result is -1, the same as for an option of 0; six strings give 5.
    return (m_page ? m_page->GetOptions().fretboardStrings : 0) - 1;
}

void CLocContext::SwapPageImage()
{
    if (!m_saved || !m_job)
        return;
    // The flag picks the picture to show next: the saved copy when the masked one is in place,
    // otherwise the job's own. Without a mask built for a job the call does nothing.
    m_mask.SwapPageDib(m_swapped ? m_original : m_saved.get());
    m_swapped = !m_swapped;
}

// Stages ---------------------------------------------------------------------------------------------------------

template <class F>
void CLocContext::ForEachStem(F f)
{
    for (int k = 0; k < GetStaveCount(); ++k) {
        CLocStemTable& table = *m_staves[static_cast<std::size_t>(k)];
        for (int j = 0; j < table.GetCount(); ++j) {
            try {
                f(table.GetAt(j), table.GetMeasures());
            } catch (const CLocExc&) {
                // This stem is abandoned; the next one follows.
            }
        }
    }
}

// The level is set first because the one run search object serves every stave in turn.
void CLocContext::FindStemCandidates(TStaveTable& table, const TMeasureZone& zone, int k)
{
    m_runSearch.SetLevel(k);
    m_stages->RunStemSearch(*this, m_runSearch, table, zone);
}

void CLocContext::FindMultiMeasureRests(const TMeasureZone& zone, int k)
{
    m_stages->FindMultiMeasureRests(*this, k, zone);
}

void CLocContext::FindJumpSigns(const TMeasureZone& zone, int k, IRecogPageBuilder& builder)
{
    m_stages->FindJumpSigns(*this, k, zone, builder);
}

void CLocContext::UpdateStaveMeasures(int k, const TStaveRecord* stave, const TPageGeometry* geometry,
                                      std::uint8_t size1, std::uint8_t size2)
{
    // GetStave creates the record if it is not there yet. With no page, default options are used.
    CLocStemTable& table = GetStave(k);
    table.GetMeasures().SetStaveParameters(stave, geometry, size1, size2,
                                           m_page ? m_page->GetOptions() : TRecogOptions{});
}

void CLocContext::CreateStems(int k)
{
    // Must precede the fill, otherwise a candidate lying inside another would get a stem of its
    // own.
    m_runSearch.GetCandidates().RemoveContained();
    try {
        GetStave(k).FillFromStaveParams(&m_transformBuffers, m_runSearch);
    } catch (const CLocExc&) {
        // The stave keeps the stems made so far.
    }
}

void CLocContext::ShareCrossStaffStems()
{
    m_stages->ShareCrossStaffStems(*this);
}

void CLocContext::FindAllStemEnds()
{
    // The try encloses the loop, so after a failure the remaining staves are not processed, yet
    // the beam search below still runs on what there is.
    try {
        for (int k = 0; k < GetStaveCount(); ++k)
            m_staves[static_cast<std::size_t>(k)]->ApplyGeometryToAll();
    } catch (const CLocExc&) {
        // The first failure that leaves a stave's table ends the pass.
    }
    m_stages->FindBeams(*this);
}

void CLocContext::FindAllNoteHeads()
{
    // As with the stem ends, a failure that gets out of one table leaves the later staves without
    // this step.
    try {
        for (int k = 0; k < GetStaveCount(); ++k)
            m_staves[static_cast<std::size_t>(k)]->FitAllToRect();
    } catch (const CLocExc&) {
    }
}

void CLocContext::ConsolidateStems()
{
    m_stages->ConsolidateStems(*this);
}

void CLocContext::FindGraceNotes()
{
    try {
        for (int k = 0; k < GetStaveCount(); ++k) {
            CLocStemTable& table = *m_staves[static_cast<std::size_t>(k)];
            for (int j = 0; j < table.GetCount(); ++j) {
                // The search is handed a copy, so whatever it changes in the stem does not reach
                // the table.
                CLocStem copy = table.GetAt(j);
                TLocRect rect;
                int code = 0;
                if (m_stages->FindGraceNote(*this, copy, table.GetMeasures(), rect, code))
                    m_graceNotes.AddGraceNote(k, rect, code);
            }
        }
    } catch (const CLocExc&) {
        // The first failure ends the pass.
    }
}

// Pass 0 runs before the accidentals are read, pass 1 after shared ones have been settled.
void CLocContext::MaskStems(int pass)
{
    ForEachStem([&](CLocStem& stem, CStaveMeasures& measures) { m_stages->MaskStemAreas(stem, measures, m_mask, pass); });
}

// A stem that throws adds nothing to the sum, while the others still count.
int CLocContext::MeasureAllNotes()
{
    int found = 0;
    ForEachStem([&](CLocStem& stem, CStaveMeasures& measures) { found += m_stages->MeasureNotes(stem, measures, 1); });
    return found;
}

void CLocContext::BuildPageMask(TRecogPageJob& job, const TStaveTable& table)
{
    m_mask.Build(job, table, kMaskLevel);
    m_job = &job;
    m_original = job.image;
    // The copy has to be taken before the first area is erased; FindArcs and RemoveAll rely on it
    // being the unmasked page.
    m_saved = m_mask.CopyPageDib();
    m_swapped = false;
    m_mask.SetEnabled(1);
    MaskStems(0);
    const CLocMgr* marked[] = {&m_trash, &m_guitar, &m_text, &m_beam, &m_clef, &m_keySign, &m_timeSign,
                               &m_barline, &m_rest, &m_pedalPed, &m_pedalStar, &m_pp, &m_p, &m_mp,
                               &m_fp, &m_mf, &m_f, &m_ff, &m_sf, &m_sfz};
    for (const CLocMgr* localizer : marked)
        localizer->MarkAreas(m_mask);
    // Erasing symbol areas also removes the staff lines crossing them, so the lines are repainted
    // before the runs are encoded. The note measuring below then reads runs that match the masked
    // picture.
    m_mask.PaintStaffLineBoxes();
    m_mask.RebuildRuns();
    // The second round is needed only if something was found: each shared accidental first goes to
    // one stem, then the stems are masked again, and lines and runs are renewed for the changed
    // picture.
    if (MeasureAllNotes() > 0) {
        m_stages->ResolveSharedAccidentals(*this);
        MaskStems(1);
        m_mask.PaintStaffLineBoxes();
        m_mask.RebuildRuns();
    }
}

void CLocContext::RunSecondZonePass(TRecogPageJob& job, TStaveTable& table)
{
    m_stages->RunSecondZonePass(*this, job, table);
    // The second pass can add items out of order, so these three lists are sorted before the
    // clean-up goes through them.
    m_rest.Sort();
    m_keySign.Sort();
    m_clef.Sort();
    m_stages->CleanUpAfterSecondPass(*this);
}

void CLocContext::FindArcs(TRecogPageJob& job, TStaveTable& table, TSymbolWorkBuffers& buffers)
{
    SwapPageImage();
    // The runs still describe the masked picture after the swap, so they are encoded again before
    // the arc detector uses them.
    m_mask.RebuildRuns();
    m_stages->RunArcDetector(*this, job, table, buffers);
    SwapPageImage();
}

void CLocContext::ExportAll(IRecogPageBuilder& builder, int cursor)
{
    m_keySign.Export(builder, cursor);
    m_timeSign.Export(builder, cursor);
    m_clef.Export(builder, cursor);
    m_stages->ExportBeams(*this, builder, cursor);
    ExportStems(builder, cursor);
    m_rest.Export(builder, cursor);
    // Segments are matched against chords already in the score, so this has to come after the
    // stems.
    m_stages->MatchSegments(*this, builder, cursor);
    CLocMgr* symbols[] = {&m_pedalPed, &m_pedalStar, &m_pp, &m_p, &m_mp, &m_fp, &m_mf, &m_f, &m_ff};
    for (CLocMgr* symbol : symbols)
        symbol->Export(builder, cursor);
    m_stages->ExportArcs(*this, builder, cursor);
    m_guitarChord.Export(builder, cursor);
    m_jumps.Export(builder, cursor);
    m_multiRests.Export(builder, cursor);
    m_graceNotes.Export(builder, cursor);
}

void CLocContext::ExportStems(IRecogPageBuilder& builder, int cursor)
{
    for (int k = 0; k < GetStaveCount(); ++k) {
        // A staff the builder cannot be placed on is skipped with all its stems.
        if (builder.SeekStaff(cursor, k) == 0)
            continue;
        CLocStemTable& table = *m_staves[static_cast<std::size_t>(k)];
        for (int j = 0; j < table.GetCount(); ++j) {
            CLocStem& stem = table.GetAt(j);
            // A stem already marked as exported is passed over, so it does not enter the score
            // twice.
            if (stem.exported != 0)
                continue;
            try {
                m_stages->ExportStem(stem, builder, cursor);
            } catch (const CLocExc&) {
            }
        }
    }
}

void CLocContext::RemoveAll()
{
    CLocMgr* localizers[] = {&m_trash, &m_guitar, &m_guitarChord, &m_text, &m_beam, &m_clef, &m_keySign,
                             &m_timeSign, &m_rest, &m_barline, &m_jumps, &m_multiRests, &m_graceNotes,
                             &m_pedalPed, &m_pedalStar};
    for (CLocMgr* localizer : localizers)
        localizer->RemoveAll();
    for (CSymbol* symbol : DynamicsInOrder())
        symbol->RemoveAll();
    m_segments.Clear();
    keyCancellations.clear();
    m_runSearch.Reset();
    m_arcs.Clear();
    FreeStaves();
    // The page picture belongs to the image holder the user sees: the unmasked page goes back into it.
    if (m_saved && m_job) {
        // If the saved picture is still showing, for instance after an arc stage that threw, the
        // job's own picture is put back first. Otherwise the copy below would read and write the
        // same bitmap, and the job would be left with a picture about to be deleted.
        if (m_swapped)
            SwapPageImage();
        ImgBitmap* picture = m_job->image;
        // Height and stride must agree because the copy moves stride times height bytes in one
        // block: 400 by 3000 is 1,200,000 bytes.
        if (picture && ImgGetHeight(picture) == ImgGetHeight(m_saved.get()) &&
            ImgGetStride(picture) == ImgGetStride(m_saved.get()))
            std::memcpy(ImgGetBits(picture), ImgGetBits(m_saved.get()),
                        static_cast<std::size_t>(ImgGetStride(picture)) * static_cast<std::size_t>(ImgGetHeight(picture)));
    }
    // Dropped only after the copy above; with both the saved picture and the job cleared,
    // SwapPageImage does nothing until the next BuildPageMask.
    m_saved.reset();
    m_swapped = false;
    m_job = nullptr;
    m_original = nullptr;
    m_mask.Free();
}
