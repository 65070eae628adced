/*
 * Builds the chunk tree of the file in memory and turns it into bytes once it is complete. The
 * page, system and staff records mirror the nesting of the lists in the data section, so that an
 * index finds the list to add to, and three cursors remember where the next chunk goes. Pages,
 * systems and staves have to be created from the outside in. The creating calls report trouble
 * through one sticky failure flag, so a caller may build on and learn the outcome when saving.
 */
#include "exchange/FinScore.h"

#include <QString>

#include "core/DataFiles.h"
#include "platform/Strings.h"

// Passes `this` as the parent because a null parent means m_setup, which does not exist yet.
finscore::finscore(std::uint32_t formType)
    : finlist(formType, niff::FourCC("RIFX"))
{
    m_setup = NewList(this, niff::FourCC("setp"));
    m_data = NewList(this, niff::FourCC("data"));
}

// Null stands for "setp" here, whereas in Adopt it stands for the current staff.
finlist* finscore::NewList(finlist* parent, std::uint32_t listType)
{
    if (parent == nullptr)
        parent = m_setup;
    std::unique_ptr<finlist> created;
    try {
        created = std::make_unique<finlist>(listType);
    } catch (const std::bad_alloc&) {
        NoteFailure(niff::kMsgOutOfMemory);
        return nullptr;
    }
    return static_cast<finlist*>(parent->Add(std::move(created)));
}

finlist* finscore::NewInfoSection(std::string_view copyright, std::string_view composer, std::string_view title)
{
    // The list is tested before it is used: as a null parent it would send the text chunks to the
    // current staff.
    finlist* info = NewInfoList();
    if (info == nullptr || NewRiffInfo<chk_ICOP>(info, copyright) == nullptr
        || NewRiffInfo<chk_IENG>(info, niff::kEngineerText) == nullptr
        || NewRiffInfo<chk_ISFT>(info, niff::kSoftwareText) == nullptr)
        return nullptr;
    if (!composer.empty() && NewRiffInfo<chk_IART>(info, composer) == nullptr)
        return nullptr;
    if (!title.empty() && NewRiffInfo<chk_INAM>(info, title) == nullptr)
        return nullptr;
    return info;
}

// The pointer leads into m_pages and is valid only until NewPage adds another record. With no page
// yet, -1 resolves to -1 and gives null.
finscore::PageRecord* finscore::FindPage(int page)
{
    if (page == -1)
        page = m_currentPage;
    if (page < 0 || page >= GetPageCount())
        return nullptr;
    return &m_pages[static_cast<std::size_t>(page)];
}

// Here -1 does not mean the current page; it counts 0 systems like any index out of range.
int finscore::GetSystemCount(int page) const
{
    if (page < 0 || page >= GetPageCount())
        return 0;
    return static_cast<int>(m_pages[static_cast<std::size_t>(page)].systems.size());
}

finlist* finscore::NewPage()
{
    finlist* list = NewList(m_data, niff::FourCC("page"));
    if (list == nullptr)
        return nullptr;
    // The cursors move only after the list exists, so a failed call keeps the previous page
    // current.
    m_pages.push_back({ list, {} });
    m_currentPage = GetPageCount() - 1;
    m_currentSystem = -1;
    m_currentStaff = -1;
    return list;
}

finlist* finscore::NewSystem(int page)
{
    // The -1 is resolved here, although FindPage would do it too, because `page` is stored as the
    // new current page below.
    if (page == -1)
        page = m_currentPage;
    PageRecord* record = FindPage(page);
    if (record == nullptr) {
        NoteFailure(niff::kMsgNoStaff);
        return nullptr;
    }
    finlist* list = NewList(record->list, niff::FourCC("syst"));
    if (list == nullptr)
        return nullptr;
    record->systems.push_back({ list, {} });
    m_currentPage = page;
    m_currentSystem = static_cast<int>(record->systems.size()) - 1;
    m_currentStaff = -1;
    return list;
}

// With -1 the system index comes from the cursor even if another page is named: when system 2 is
// current on page 1, NewStaff(-1, 0) asks for system 2 of page 0. After NewPage there is no
// current system, so this fails until NewSystem is called.
finlist* finscore::NewStaff(int system, int page)
{
    if (page == -1)
        page = m_currentPage;
    if (system == -1)
        system = m_currentSystem;
    PageRecord* record = FindPage(page);
    if (record == nullptr || system < 0 || system >= static_cast<int>(record->systems.size())) {
        NoteFailure(niff::kMsgNoStaff);
        return nullptr;
    }
    SystemRecord& systemRecord = record->systems[static_cast<std::size_t>(system)];
    finlist* list = NewList(systemRecord.list, niff::FourCC("staf"));
    if (list == nullptr)
        return nullptr;
    systemRecord.staves.push_back(list);
    m_currentPage = page;
    m_currentSystem = system;
    m_currentStaff = static_cast<int>(systemRecord.staves.size()) - 1;
    return list;
}

finlist* finscore::GetCurrentStaffList() const
{
    if (m_currentPage < 0 || m_currentPage >= GetPageCount())
        return nullptr;
    const PageRecord& page = m_pages[static_cast<std::size_t>(m_currentPage)];
    if (m_currentSystem < 0 || m_currentSystem >= static_cast<int>(page.systems.size()))
        return nullptr;
    const SystemRecord& system = page.systems[static_cast<std::size_t>(m_currentSystem)];
    if (m_currentStaff < 0 || m_currentStaff >= static_cast<int>(system.staves.size()))
        return nullptr;
    return system.staves[static_cast<std::size_t>(m_currentStaff)];
}

chk_LengthTableBase* finscore::NewLengthTable(bool longForms)
{
    if (longForms)
        return NewChunk<chk_lLengthTbl>(m_setup);
    // The list is named explicitly because NewChunk without a parent would add to the current
    // staff.
    return NewChunk<chk_LengthTbl>(m_setup);
}

chk_FFINInfo* finscore::NewInfo()
{
    return NewChunk<chk_FFINInfo>(m_setup);
}

chk_StringTbl* finscore::NewStringTable()
{
    return NewChunk<chk_StringTbl>(m_setup);
}

// Takes ownership in every case: a chunk that finds no parent is destroyed on return. A null chunk
// needs no message, since Create has already noted the failure.
chunk* finscore::Adopt(std::unique_ptr<chunk> created, finlist* parent)
{
    if (!created)
        return nullptr;
    if (parent == nullptr)
        parent = GetCurrentStaffList();
    if (parent == nullptr) {
        NoteFailure(niff::kMsgNoStaff);
        return nullptr;
    }
    try {
        return parent->Add(std::move(created));
    } catch (const std::bad_alloc&) {
        NoteFailure(niff::kMsgOutOfMemory);
        return nullptr;
    }
}

void finscore::NoteFailure(unsigned messageId)
{
    // The first failure keeps its message; later ones are often just its consequences.
    if (m_failed)
        return;
    m_failed = true;
    m_failureMessage = messageId;
}

std::string finscore::GetFileBytes() const
{
    std::string bytes;
    if (m_failed)
        return bytes;
    bytes.reserve(static_cast<std::size_t>(GetTotalLength()));
    Write(bytes);
    return bytes;
}

bool finscore::Save(const std::string& path, std::string* error) const
{
    // Checked before writing, as GetFileBytes answers an empty string after a failure and that
    // would replace an existing file at `path`.
    if (m_failed) {
        if (error != nullptr)
            *error = QString::fromStdString(platform::LoadString(m_failureMessage))
                         .arg(QString::fromStdString(path))
                         .toStdString();
        return false;
    }
    return datafiles::WriteWholeFile(path, GetFileBytes(), error);
}
