#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/NiffChunkKinds.h"
#include "exchange/NiffTableChunks.h"

// The root of a NIFF or FFIN file being built: the "RIFX" form of type "NIFF" or "FFIN" holding the lists "setp"
// and "data". It owns the whole chunk tree, creates every chunk and tag for the exporter, and keeps the pages,
// systems and staves of the data section with the current page, system and staff, into whose LIST "staf" a
// notation chunk goes when no list is named. A creation that fails answers null and sets the failure flag; so
// does any field that the file cannot hold. Once failed, the file is not written.
class finscore : public finlist {
public:
    explicit finscore(std::uint32_t formType);

    // Lists. NewList adds a LIST of `listType` to `parent` (null: "setp").
    finlist* NewList(finlist* parent, std::uint32_t listType);
    finlist* NewPartsList() { return NewList(m_setup, niff::FourCC("prts")); }
    finlist* NewFontsList() { return NewList(m_setup, niff::FourCC("fnts")); }
    finlist* NewInfoList() { return NewList(m_setup, niff::FourCC("INFO")); }
    finlist* NewGroupList(finlist* parent) { return NewList(parent, niff::FourCC("grup")); }
    // LIST "INFO" in "setp" with "ICOP" (`copyright`), "IENG" and "ISFT" (the program's engineer and software
    // texts), then "IART" only when `composer` is not empty and "INAM" only when `title` is not empty.
    finlist* NewInfoSection(std::string_view copyright, std::string_view composer, std::string_view title);

    // A LIST "page" in "data"; it becomes the current page, with no current system or staff.
    finlist* NewPage();
    // A LIST "syst" in page `page` (-1: the current one), which becomes the current page; the system becomes the
    // current one, with no current staff.
    finlist* NewSystem(int page = -1);
    // A LIST "staf" in system `system` of page `page` (-1: the current ones); it becomes the current staff.
    finlist* NewStaff(int system = -1, int page = -1);

    // The chunks of "setp" that always go there.
    chk_LengthTableBase* NewLengthTable(bool longForms);
    chk_FFINInfo* NewInfo();
    chk_StringTbl* NewStringTable();

    // A fixed-form chunk of class T added to `parent`, or with null to the current staff's LIST "staf".
    template <class T> T* NewChunk(finlist* parent = nullptr) { return static_cast<T*>(Adopt(Create<T>(), parent)); }

    // A RIFF information chunk of class T holding `text`, added to `parent`.
    template <class T> T* NewRiffInfo(finlist* parent, std::string_view text)
    {
        T* info = static_cast<T*>(Adopt(Create<T>(), parent));
        if (info != nullptr)
            info->SetText(text);
        return info;
    }

    // A tag of class T added to `owner`.
    template <class T> T* NewTag(chunk* owner)
    {
        if (owner == nullptr)
            return nullptr;
        std::unique_ptr<T> created = Create<T>();
        if (!created)
            return nullptr;
        try {
            return static_cast<T*>(owner->AddTag(std::move(created)));
        } catch (const std::bad_alloc&) {
            NoteFailure(niff::kMsgOutOfMemory);
            return nullptr;
        }
    }

    finlist* GetSetup() const { return m_setup; }
    finlist* GetData() const { return m_data; }
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    int GetSystemCount(int page) const;
    int GetCurrentPage() const { return m_currentPage; }
    int GetCurrentSystem() const { return m_currentSystem; }
    int GetCurrentStaff() const { return m_currentStaff; }
    // The current staff's LIST "staf", or null.
    finlist* GetCurrentStaffList() const;

    // The failure flag: set by the first failure and never cleared. GetFailureMessage is the string id of the
    // first failure's text (niff::kMsg...).
    bool HasFailed() const { return m_failed; }
    unsigned GetFailureMessage() const { return m_failureMessage; }
    void NoteFailure(unsigned messageId) override;

    // The whole file. Empty when the build has failed.
    std::string GetFileBytes() const;
    // Writes the file to a temporary file beside `path` and renames it over `path`: a failed build writes nothing,
    // and a failed write leaves no partial file. On failure answers false with a message that names the file.
    bool Save(const std::string& path, std::string* error = nullptr) const;

private:
    struct SystemRecord {
        finlist* list = nullptr; // not owned
        std::vector<finlist*> staves; // not owned
    };
    struct PageRecord {
        finlist* list = nullptr; // not owned
        std::vector<SystemRecord> systems;
    };

    template <class T> std::unique_ptr<T> Create()
    {
        try {
            return std::make_unique<T>();
        } catch (const std::bad_alloc&) {
            NoteFailure(niff::kMsgOutOfMemory);
            return nullptr;
        }
    }

    // Adds `created` to `parent` (null: the current staff); null and a failure when there is none.
    chunk* Adopt(std::unique_ptr<chunk> created, finlist* parent);
    PageRecord* FindPage(int page);

    finlist* m_setup = nullptr; // not owned
    finlist* m_data = nullptr; // not owned
    std::vector<PageRecord> m_pages;
    int m_currentPage = -1;
    int m_currentSystem = -1;
    int m_currentStaff = -1;
    bool m_failed = false;
    unsigned m_failureMessage = 0;
};
