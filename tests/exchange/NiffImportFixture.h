#pragma once

// NIFF files for the import's tests, written chunk by chunk with the program's own NIFF writer (finscore), and
// the import of such a file into a fresh score document.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exchange/FinScore.h"
#include "exchange/NiffImport.h"
#include "platform/ScriptedUi.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/exchange/NiffReadTestFiles.h"
#include "undo/OperationTransaction.h"

namespace niffimport_test {

// The scaled width of a staff of the file (2000 units wide, edges inclusive) at 30 page units per unit.
inline constexpr std::int32_t kStaffWidth = 1999 * 30;

// Tags the writer has no class for, by id and data size.
class tag_StaffLines : public fintag<29, 1> { };
class tag_RestCount : public fintag<35, 2> { };

// A NIFF file being written: the setup section (one part "Violin"/"Vl.", title and composer), then pages,
// systems and staves added by the test. Units: 300 per inch unless asked otherwise, so that the page scale is 30.
// Staves are 2000 wide and 100 high at (200, y) by default.
class NiffFile {
public:
    explicit NiffFile(std::int8_t standardUnits = 1, std::int16_t absoluteUnits = 300)
        : root(niff::FourCC("NIFF"))
    {
        root.NewLengthTable(false);
        chk_FFINInfo* info = root.NewInfo();
        info->SetVersion("6a");
        info->SetByte(8, 2);
        info->SetSignedByte(9, standardUnits);
        info->SetShort(10, absoluteUnits);
        info->SetShort(12, -1);
        finlist* parts = root.NewPartsList();
        strings = root.NewStringTable();
        chk_PartDescr* part = root.NewChunk<chk_PartDescr>(parts);
        part->SetShort(2, static_cast<std::int16_t>(strings->AddString("Violin", false)));
        part->SetShort(4, static_cast<std::int16_t>(strings->AddString("Vl.", false)));
        part->SetSignedByte(9, -2);
        fonts = root.NewFontsList();
        root.NewInfoSection("", "Composer", "Title");
    }

    std::int16_t Text(const std::string& text) { return static_cast<std::int16_t>(strings->AddString(text, false)); }

    void Page(std::int16_t width = 2550, std::int16_t height = 3300)
    {
        chk_PageHdr* page = root.NewChunk<chk_PageHdr>(root.NewPage());
        root.NewTag<tag_Width>(page)->SetShort(0, width);
        root.NewTag<tag_Height>(page)->SetShort(0, height);
    }
    void System() { root.NewChunk<chk_SystemHdr>(root.NewSystem()); }
    chk_StaffHdr* Staff(int id = -1, int lines = -1, std::int16_t y = 300)
    {
        chk_StaffHdr* header = root.NewChunk<chk_StaffHdr>(root.NewStaff());
        Place(header, 200, y);
        root.NewTag<tag_Width>(header)->SetShort(0, 2000);
        root.NewTag<tag_Height>(header)->SetShort(0, 100);
        if (lines >= 0)
            root.NewTag<tag_StaffLines>(header)->SetByte(0, static_cast<std::uint8_t>(lines));
        if (id >= 0)
            root.NewTag<tag_ID>(header)->SetShort(0, static_cast<std::int16_t>(id));
        return header;
    }
    // A page with one system of `staves` staves at y = 300, 600, ...
    void OneSystem(int staves = 1)
    {
        Page();
        System();
        for (int s = 0; s < staves; ++s)
            Staff(-1, -1, static_cast<std::int16_t>(300 + 300 * s));
    }

    chk_TimeSlice* MeasureStart(std::int16_t x) { return Slice(1, x); }
    chk_TimeSlice* Event(std::int16_t x) { return Slice(2, x); }
    chk_TimeSlice* Slice(std::uint8_t kind, std::int16_t x)
    {
        chk_TimeSlice* slice = root.NewChunk<chk_TimeSlice>();
        slice->SetByte(0, kind);
        Place(slice, x, 0);
        return slice;
    }
    chk_Stem* Stem() { return root.NewChunk<chk_Stem>(); }
    chk_Notehead* Note(std::uint8_t shape, std::int8_t step)
    {
        chk_Notehead* note = root.NewChunk<chk_Notehead>();
        note->SetByte(0, shape);
        note->SetSignedByte(1, step);
        return note;
    }
    chk_Rest* Rest(std::uint8_t shape)
    {
        chk_Rest* rest = root.NewChunk<chk_Rest>();
        rest->SetByte(0, shape);
        return rest;
    }
    template <class T> T* Add() { return root.NewChunk<T>(); }
    template <class T> void Short(chunk* owner, std::int16_t value) { root.NewTag<T>(owner)->SetShort(0, value); }
    template <class T> void Byte(chunk* owner, std::uint8_t value) { root.NewTag<T>(owner)->SetByte(0, value); }
    template <class T> void Flag(chunk* owner) { root.NewTag<T>(owner); }
    void Place(chunk* owner, std::int16_t x, std::int16_t y)
    {
        tag_AbsPlace* place = root.NewTag<tag_AbsPlace>(owner);
        place->SetShort(0, x);
        place->SetShort(2, y);
    }
    void LogPlace(chunk* owner, std::uint8_t vertical)
    {
        tag_LogPlace* place = root.NewTag<tag_LogPlace>(owner);
        place->SetByte(1, vertical);
    }
    void Anchor(chunk* owner, const char (&id)[5])
    {
        tag_AnchorOvr* anchor = root.NewTag<tag_AnchorOvr>(owner);
        for (int i = 0; i < 4; ++i)
            anchor->SetByte(static_cast<std::size_t>(i), static_cast<std::uint8_t>(id[i]));
    }
    // A stem at the current time slice with one note of `shape` at `step`.
    chk_Stem* Chord(std::uint8_t shape, std::int8_t step)
    {
        chk_Stem* stem = Stem();
        Note(shape, step);
        return stem;
    }

    std::string Bytes()
    {
        EXPECT_FALSE(root.HasFailed());
        return root.GetFileBytes();
    }

    finscore root;
    chk_StringTbl* strings = nullptr;
    finlist* fonts = nullptr;
};

// A score document into which a file is imported (finished as the document finishes it).
struct Imported {
    explicit Imported(const std::string& bytes, const std::string& name = "import")
    {
        document.SetScore(std::make_unique<CScore>());
        partsBefore = Score().GetPartCount();
        templatesBefore = Score().GetInstrumentTemplates().GetCount();
        const std::string path = niffread_test::WriteFile(name, bytes).string();
        platform::ScriptedUi ui;
        platform::UiOverride installed(ui);
        COperationTransaction transaction(&document, nullptr, &Score().GetIdCounter());
        CNiffImport import(Score());
        result = import.Import(transaction, path);
        import.Finish();
        message = import.GetLastMessage();
        messages = ui.Requests().size();
        part = import.GetPart();
    }
    CScore& Score() { return *document.GetScore(); }
    CSystemManager& Grid() { return *part->GetSystemManager(); }
    CMeasure& At(int column, int staff = 0) { return *Grid().GetSystem(column)->GetMeasure(staff); }

    CParlivento4Doc document;
    int partsBefore = 0;
    int templatesBefore = 0;
    int result = 0;
    std::string message;
    std::size_t messages = 0;
    CPart* part = nullptr;
};

} // namespace niffimport_test
