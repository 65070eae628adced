#include "score/Part.h"

#include <algorithm>

#include "midi/MidiPart.h"
#include "render/ScorePage.h"
#include "render/SystemRespacer.h"
#include "score/LoadTeardown.h"
#include "score/LoadedIndex.h"
#include "score/Measure.h"
#include "score/PlaySequenceBuilder.h"
#include "score/Score.h"
#include "score/SpanningSweep.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "core/TypeTags.h"
#include "score/EnfRecordFactory.h"
#include "core/EnfStream.h"
#include "core/Progress.h"
#include "core/PrefetchAhead.h"
#include "undo/OperationTransaction.h"
#include "undo/PartOperations.h"

namespace {
constexpr std::uint32_t kTag = MakeTag("part");
// Files before this version have no title and composer offsets.
constexpr std::uint16_t kOffsetsVersion = 523;
constexpr std::int32_t kCreateStaffStep = 44112;
enum Row { kRowStaves = 0, kRowSystems = 1 };
// How far past each measure of the next column the refresh fetches ahead: a measure's events and their chords
// follow it in memory after a load, a few kilobytes each.
constexpr std::size_t kNextColumnAhead = 16 * 1024;
}  // namespace

CPart::CPart(std::uint32_t id) : CScoreObject(kTag, id), m_pageSystems(std::make_unique<CPageSystemList>()) {}

CPart::~CPart()
{
    // The MIDI part goes first, while the staves whose instruments its events use are still here.
    DropMidiTwin();
}

CMidiPart* CPart::GetMidiPart() const
{
    return dynamic_cast<CMidiPart*>(GetMidiPartner());
}

int CPart::GetNonOssiaStaffCount() const
{
    return m_manager ? m_manager->GetNonOssiaStaffCount() : 0;
}

void CPart::MakeManager(std::atomic<std::uint32_t>* idCounter)
{
    m_manager = std::make_unique<CSystemManager>(this, idCounter);
}

void CPart::Init(CScore* score, std::uint32_t staffId, std::uint32_t systemId, std::uint32_t measureId,
                 std::uint32_t beginBarlineId, std::uint32_t endBarlineId)
{
    m_score = score;
    MakeManager(score ? &score->GetIdCounter() : nullptr);
    m_manager->Init(this, staffId, systemId, measureId, beginBarlineId, endBarlineId);
}

void CPart::InitForRecognition(CScore* score)
{
    m_score = score;
    MakeManager(score ? &score->GetIdCounter() : nullptr);
    m_manager->InitForRecognition(this);
}

void CPart::AttachToScore(CScore* score)
{
    m_score = score;
    if (m_manager)
        return;
    PrepareCloneForLoad(score ? &score->GetIdCounter() : nullptr);
    m_score = score;
}

void CPart::PrepareCloneForLoad(std::atomic<std::uint32_t>* idCounter)
{
    m_score = nullptr;
    MakeManager(idCounter);
    const auto& rows = GetPendingLinks();
    const int staves = rows.size() > kRowStaves ? static_cast<int>(rows[kRowStaves].size()) : 0;
    const int systems = rows.size() > kRowSystems ? static_cast<int>(rows[kRowSystems].size()) : 0;
    m_manager->PrepareForLoad(this, staves, systems);
}

bool CPart::AdoptLoaded(CLoadedIndex& loaded, std::string* error)
{
    if (!m_manager) {
        if (error)
            *error = "the part was not prepared for loading";
        return false;
    }
    for (CLinkPlaces& places : m_linkPlaces)
        places.Release();
    return m_manager->AdoptLoaded(loaded, error);
}

std::unique_ptr<CPart> CPart::Clone(CScore& target, int mode) const
{
    CEnfWriter writer;
    Write(writer, mode);
    if (writer.HasOverflow())
        return nullptr;
    CEnfReader reader(writer, target.GetDocument());
    CLoadedList list;
    if (!CreateEnfObjects(list, reader).Ok())
        return nullptr;
    SortLoadedObjects(list);
    CPart* result = nullptr;
    for (auto& object : list) {
        if (object->GetTag() == kTag && !result) {
            result = static_cast<CPart*>(object.get());
            result->PrepareCloneForLoad(&target.GetIdCounter());
        }
    }
    CEnfIdMap idMap;
    if (!result || !BuildEnfIdMap(list, idMap).Ok())
        return nullptr;
    for (auto& object : list)
        object->LinkReferences(idMap);
    const std::uint32_t firstId = CEnfIdCounter(&target.GetIdCounter()).RenumberList(list);
    CLoadedIndex loaded(list, firstId);
    std::unique_ptr<CPart> part = loaded.Take(result);
    if (!part->AdoptLoaded(loaded, nullptr)) {
        CLoadTeardown teardown;  // a partly adopted part: freed without its objects telling each other
        part.reset();
        list.clear();
        return nullptr;
    }
    part->m_score = &target;
    part->Refresh();
    part->m_score = nullptr;
    return part;
}

std::int32_t CPart::GetParam(int kind) const
{
    switch (kind) {
    case kShowTitle:
        return m_showTitle ? 1 : 0;
    case kShowComposer:
        return m_showComposer ? 1 : 0;
    case kTitleOffset:
        return m_titleOffset;
    case kComposerOffset:
        return m_composerOffset;
    default:
        return 0;
    }
}

void CPart::SetParam(int kind, std::int32_t value)
{
    switch (kind) {
    case kShowTitle:
        m_showTitle = value != 0;
        break;
    case kShowComposer:
        m_showComposer = value != 0;
        break;
    case kTitleOffset:
        m_titleOffset = value;
        break;
    case kComposerOffset:
        m_composerOffset = value;
        break;
    default:
        break;
    }
}

void CPart::SetParamWithUndo(COperationTransaction& transaction, int kind, std::int32_t value)
{
    transaction.Add(std::make_unique<COpPartParam>(this, kind, value));
}

void CPart::SetNameWithUndo(COperationTransaction& transaction, const std::string& name)
{
    transaction.Add(std::make_unique<COpPartName>(this, name));
}

void CPart::SetPageTemplatesWithUndo(COperationTransaction& transaction, const CPageTemplates& templates)
{
    SetPageTemplatesWithUndo(transaction, templates, false, nullptr);
}

void CPart::SetPageTemplatesWithUndo(COperationTransaction& transaction, const CPageTemplates& templates,
                                     bool keepProportions, IProgress* progress)
{
    CSystemRespacer respacer(progress, this);
    progress::PushStage(progress, 3);
    if (keepProportions)
        respacer.Record();
    progress::Step(progress);
    transaction.Add(std::make_unique<COpPartPageTemplates>(this, templates));
    progress::Step(progress);
    if (keepProportions)
        respacer.Apply(transaction);
    progress::Step(progress);
    progress::PopStage(progress);
}

void CPart::SetPageImage(int index, std::string fileName, std::uint16_t page)
{
    m_pageImages.SetAt(index, fileName, page, {});
}

void CPart::AssociatePageImages(CImageAssociationList& associations, int partIndex) const
{
    const int entries = m_pageImages.GetCount();
    for (int i = 0; i < entries; ++i) {
        TImageAssociation association;
        association.part = partIndex;
        association.page = i;
        if (const CPageImage* image = m_pageImages.GetAt(i)) {
            association.imageFile = image->GetFileName();
            association.imagePage = image->GetPageIndex() + 1;
            // A file that could not be read counts no page: the dialog shows nothing for it.
            association.pageCount = std::max(image->GetPageCount(), 0);
        }
        associations.push_back(std::move(association));
    }
    for (int page = entries; page < GetPageCount(); ++page)
        associations.push_back({{}, 0, 0, partIndex, page});
}

CStaff* CPart::InsertStaff(int index, std::uint32_t staffId, std::int32_t ossiaKind)
{
    return m_manager ? m_manager->InsertStaff(staffId, ossiaKind, index) : nullptr;
}

CStaff* CPart::InsertStaffWithUndo(COperationTransaction& transaction, std::int32_t ossiaKind, int index)
{
    if (!m_manager)
        return nullptr;
    transaction.Begin(kCreateStaffStep);
    CStaff* staff = m_manager->InsertStaffOp(transaction, ossiaKind, index);
    transaction.End();
    return staff;
}

void CPart::DeleteWithUndo(COperationTransaction& transaction)
{
    if (m_manager)
        m_manager->DeleteAllWithUndo(transaction);
    if (transaction.RecordsUndo()) {
        transaction.Add(std::make_unique<COpPartPageTemplates>(this, m_pageTemplates));
        SetNameWithUndo(transaction, "");
        SetParamWithUndo(transaction, kShowComposer, 0);
        SetParamWithUndo(transaction, kShowTitle, 0);
    }
    transaction.Add(std::make_unique<COpPartDel>(this));
}

void CPart::LayoutSystems()
{
    m_pageSystems->Clear();
    if (m_manager)
        m_manager->Paginate(m_pages, m_pageTemplates, m_score && m_score->GetLayoutMode() == CScore::kLongView);
    for (const auto& page : m_pages)
        for (int r = 0; r < page->GetRowCount(); ++r)
            m_pageSystems->Add(page->GetRow(r));
}

CScorePage* CPart::GetPage(int n) const
{
    return n >= 0 && n < GetPageCount() ? m_pages[static_cast<std::size_t>(n)].get() : nullptr;
}

int CPart::IndexOfPage(const CScorePage* page) const
{
    for (int n = 0; n < GetPageCount(); ++n)
        if (m_pages[static_cast<std::size_t>(n)].get() == page)
            return n;
    return -1;
}

CScorePage* CPart::GetNextPage(const CScorePage* page) const
{
    const int n = IndexOfPage(page);
    return n < 0 ? nullptr : GetPage(n + 1);
}

CScorePage* CPart::GetPrevPage(const CScorePage* page) const
{
    const int n = IndexOfPage(page);
    return n < 0 ? nullptr : GetPage(n - 1);
}

bool CPart::IsFirstPage(const CScorePage* page) const
{
    return page && !m_pages.empty() && m_pages.front().get() == page;
}

int CPart::GetSystemCount() const
{
    return m_manager ? m_manager->GetSystemCount() : 0;
}

CSystem* CPart::FindSystemById(std::uint32_t id) const
{
    return m_manager ? m_manager->FindSystemById(id) : nullptr;
}

CStaff* CPart::FindStaffById(std::uint32_t id) const
{
    return m_manager ? m_manager->FindStaffById(id) : nullptr;
}

CBarlineChunk* CPart::FindBarlineById(std::uint32_t id) const
{
    return m_manager ? m_manager->FindBarlineById(id) : nullptr;
}

std::int32_t CPart::RenumberMeasures()
{
    return m_manager ? m_manager->RenumberMeasures() : 0;
}

void CPart::BumpChangeCounter()
{
    if (m_score)
        m_score->BumpChangeCounter();
}

void CPart::SetCopySelected(bool copySelected)
{
    CScoreObject::SetCopySelected(copySelected);
    if (m_manager)
        m_manager->SetCopySelected(copySelected);
}

bool CPart::CopySelectionState()
{
    CScoreObject::SetCopySelected(m_manager && m_manager->CopySelectionState());
    return IsCopySelected();
}

void CPart::Read(CEnfReader& reader)
{
    // Both rows exist even for a part without staves or columns.
    EnsurePendingRows(2);

    m_name = reader.ReadStdString();
    m_showTitle = reader.ReadBool();
    m_showComposer = reader.ReadBool();
    if (reader.GetVersion() >= kOffsetsVersion) {
        m_titleOffset = static_cast<std::int32_t>(reader.ReadU32());
        m_composerOffset = static_cast<std::int32_t>(reader.ReadU32());
    }
    if (!m_pageTemplates.ReadSettings(reader, reader.GetVersion()))
        reader.SetFailed();
    const std::uint16_t staves = reader.ReadU16();
    for (std::uint16_t i = 0; i < staves && !reader.HasFailed(); ++i)
        AddPendingLink(kRowStaves, reader.ReadU32());
    const std::uint16_t systems = reader.ReadU16();
    for (std::uint16_t i = 0; i < systems && !reader.HasFailed(); ++i)
        AddPendingLink(kRowSystems, reader.ReadU32());
    m_pageImages.Read(reader);
}

void CPart::Link(CScoreObject* object)
{
    if (!m_manager)
        return;
    const auto& rows = GetPendingLinks();
    const std::uint32_t tag = object->GetTag();
    const std::size_t row = tag == MakeTag("staf") ? kRowStaves : tag == MakeTag("syst") ? kRowSystems : 2;
    if (row >= rows.size() || row >= m_linkPlaces.size())  // the record has the two rows only
        return;
    m_linkPlaces[row].ForEach(rows[row], rows[row].size(), object->GetId(), [&](std::size_t k) {
        if (row == kRowStaves)
            m_manager->SetStaffAt(static_cast<int>(k), static_cast<CStaff*>(object));
        else
            m_manager->SetSystemAt(static_cast<int>(k), static_cast<CSystem*>(object));
    });
}

void CPart::Refresh()
{
    RenumberMeasures();
    if (!m_manager)
        return;
    m_manager->LinkTimeSignatures();
    // The spanning objects' pieces are built during the walk below, each just before its first column, while the
    // measures it reads are at hand for that column's refresh as well.
    CSpanningSweep spanning(*m_manager);
    // The measures are timed once their columns know their time signatures and the spanning objects (tuplets)
    // their members: timed earlier, a voice that starts late would follow stale durations. Every object reaching
    // into a column is built before the column is timed.
    // Each measure takes its clefs in force from the measure before it on its staff, one column after the other,
    // and is timed right after, while its events are still at hand (a walk of its own over every staff would fetch
    // every event of the part once more). The measures of a column are timed from the top down, as the column
    // times them: a measure's duration check reads the flags of the measures above it.
    // The measure before is taken from the column before, which the walk has just left.
    // While a column is refreshed, the next one is fetched into the cache measure by measure: a load makes each
    // column's objects one after the other, so the next column's builds and timing then find them at hand, where
    // in a score larger than the cache they waited for memory at nearly every object.
    const CSystem* before = nullptr;
    CPrefetchAhead ahead(kNextColumnAhead);
    for (int k = 0; k < m_manager->GetSystemCount(); ++k) {
        spanning.BuildThrough(k);
        CSystem* system = m_manager->GetSystem(k);
        const CSystem* next = m_manager->GetSystem(k + 1);
        for (int s = 0; s < system->GetSlotCount(); ++s) {
            CMeasure* measure = system->GetMeasure(s);
            if (const CMeasure* following = next ? next->GetMeasure(s) : nullptr)
                ahead.Reach(following);
            if (!measure)
                continue;
            const CMeasure* previous = before ? before->GetMeasure(s) : nullptr;
            measure->SetStartClef(previous ? previous->GetEndClef() : nullptr);
            measure->UpdateVerticalEvents();
        }
        before = system;
    }
    spanning.Finish();
}

void CPart::Collect(CScoreObjectList& list)
{
    if (m_manager)
        m_manager->Collect(list);
    list.push_back(this);
}

void CPart::Write(CEnfWriter& writer, int mode) const
{
    writer.BeginRecord(GetTag(), GetId());
    writer.WriteStdString(m_name);
    writer.WriteBool(m_showTitle);
    writer.WriteBool(m_showComposer);
    writer.WriteU32(static_cast<std::uint32_t>(m_titleOffset));
    writer.WriteU32(static_cast<std::uint32_t>(m_composerOffset));
    m_pageTemplates.WriteSettings(writer);
    if (m_manager) {
        m_manager->WriteStaffIds(writer);
        m_manager->WriteSystemIds(writer);
    } else {
        writer.WriteU16(0);
        writer.WriteU16(0);
    }
    m_pageImages.Write(writer);
    writer.EndRecord();
    if (m_manager) {
        m_manager->WriteStaves(writer, mode);
        m_manager->WriteSystems(writer, mode);
    }
}

void CPart::BuildPlaySequence(CPlaySequence& sequence) const
{
    CPlaySequenceBuilder(*this).Build(sequence);
}

void CPart::RunColumnGrids()
{
    if (!m_manager)
        return;
    for (int i = 0; i < m_manager->GetStaffCount(); ++i) {
        if (CStaff* staff = m_manager->GetStaff(i))
            staff->RunColumnGrids();
    }
}
