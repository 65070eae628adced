#pragma once

// Scores for the NIFF and FFIN export's tests, built object by object, the export into a test folder, and a
// flat view of the chunk tree that the export built: the chunks of the data section in file order with their
// fields and tags.

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exchange/EMF_FIN.h"
#include "notation/LyricEntry.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "platform/ScriptedUi.h"
#include "score/Part.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/notation/ArcFixture.h"
#include "tests/support/TestFolders.h"

namespace niffexport_test {

// A note's position word: the own-staff flag with the step code, 32768 for the bottom line.
constexpr std::int32_t kOwnStaff = 0x80000;
inline constexpr std::int32_t Step(int step)
{
    return kOwnStaff | (32768 + step);
}

// One chunk of a built file, in file order, with the LIST types that enclose it.
struct TSeen {
    std::string id;
    const chunk* object = nullptr;
    std::vector<std::string> lists;  // enclosing list types, outermost first

    const fixedchunk* Fixed() const { return dynamic_cast<const fixedchunk*>(object); }
    std::uint8_t Byte(std::size_t pos) const { return Fixed()->GetBytes().at(pos); }
    std::int16_t Short(std::size_t pos) const
    {
        const auto& b = Fixed()->GetBytes();
        return static_cast<std::int16_t>((b.at(pos) << 8) | b.at(pos + 1));
    }
    std::string Rational(std::size_t pos) const
    {
        return std::to_string(Short(pos)) + "/" + std::to_string(Short(pos + 2));
    }
    const tag* Tag(std::uint8_t id) const
    {
        if (!Fixed())
            return nullptr;
        for (const auto& t : Fixed()->GetTags())
            if (t->GetId() == id)
                return t.get();
        return nullptr;
    }
    bool Has(std::uint8_t id) const { return Tag(id) != nullptr; }
    // A SHORT tag's value; -32768 when the tag is missing.
    std::int16_t TagShort(std::uint8_t id, std::size_t pos = 0) const
    {
        const tag* t = Tag(id);
        if (!t)
            return -32768;
        return static_cast<std::int16_t>((t->GetBytes().at(pos) << 8) | t->GetBytes().at(pos + 1));
    }
    std::string TagRational(std::uint8_t id) const
    {
        return std::to_string(TagShort(id, 0)) + "/" + std::to_string(TagShort(id, 2));
    }
};

inline std::string FourCCText(std::uint32_t id)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[static_cast<std::size_t>(i)] = static_cast<char>((id >> (24 - 8 * i)) & 0xFF);
    return text;
}

inline void Flatten(const chunk& node, std::vector<std::string>& lists, std::vector<TSeen>& out)
{
    if (const auto* list = dynamic_cast<const finlist*>(&node)) {
        lists.push_back(FourCCText(list->GetListType()));
        out.push_back({ "LIST", list, lists });
        for (const auto& member : list->GetMembers())
            Flatten(*member, lists, out);
        lists.pop_back();
        return;
    }
    out.push_back({ FourCCText(node.GetId()), &node, lists });
}

inline std::vector<TSeen> Flatten(const finscore& root)
{
    std::vector<TSeen> out;
    std::vector<std::string> lists;
    Flatten(root, lists, out);
    return out;
}

// The chunks of the `n`th LIST "staf" of the file (counted over all pages and systems), without the list itself.
inline std::vector<TSeen> Staff(const std::vector<TSeen>& all, int n)
{
    std::vector<TSeen> out;
    int seen = -1;
    bool inside = false;
    for (const TSeen& each : all) {
        if (each.id == "LIST") {
            const std::string& type = each.lists.back();
            if (type == "staf") {
                inside = ++seen == n;
                continue;
            }
            if (type == "syst" || type == "page" || type == "grup")
                inside = false;
            continue;
        }
        if (inside)
            out.push_back(each);
    }
    return out;
}

inline std::vector<TSeen> OfKind(const std::vector<TSeen>& all, const std::string& id)
{
    std::vector<TSeen> out;
    for (const TSeen& each : all)
        if (each.id == id)
            out.push_back(each);
    return out;
}

// The ids of chunks in order, blank-separated.
inline std::string Ids(const std::vector<TSeen>& chunks)
{
    std::string text;
    for (const TSeen& each : chunks)
        text += (text.empty() ? "" : " ") + each.id;
    return text;
}

// Time slices as "kind:time".
inline std::string Slices(const std::vector<TSeen>& chunks)
{
    std::string text;
    for (const TSeen& each : chunks)
        if (each.id == "tmsl")
            text += (text.empty() ? "" : " ") + std::to_string(each.Byte(0)) + ":" + each.Rational(1);
    return text;
}

// A fresh output folder named after the running test.
inline std::filesystem::path FolderOfTest()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "niffexport";
    if (info)
        name += std::string("_") + info->test_suite_name() + "_" + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    return testsupport::FreshOutputFolder(name);
}

// A score document for export tests: one part of a chosen shape with helpers that place stems, rests and
// signatures, then number the measures and lay the part out.
class ExportDocument : public notationtest::ArcDocument {
public:
    explicit ExportDocument(int staves = 1, int columns = 1) : ArcDocument(staves, columns) {}

    // A spanning object between two markers placed without undo.
    template <class T>
    T* AddSpan(T* data, const char (&begin)[5], int a, std::int32_t pa, const char (&end)[5], int b, std::int32_t pb,
               int staff = 0)
    {
        data->SetStaff(&Staff(staff));
        data->AttachEnd(AddMarker(begin, a, pa, staff));
        data->AttachEnd(AddMarker(end, b, pb, staff));
        return data;
    }

    void Time(int column, int numerator, int denominator)
    {
        Grid().NewTimeSignature(NewId(), Grid().GetSystem(column))->SetValues(numerator, denominator, false);
        Grid().LinkTimeSignatures();
    }
    CStemChunk* AddStem(CVerticalEventChunk* event, int slot, int code, int dots, std::initializer_list<int> steps)
    {
        auto* stem = new CStemChunk(NewId(), code, dots);
        if (!event->AddVoiceChunk(stem, slot)) {
            delete stem;
            return nullptr;
        }
        for (int step : steps)
            stem->AddNote(NewId(), Step(step));
        event->GetMeasure()->UpdateVerticalEvents();
        return stem;
    }
    CStemChunk* Stem(int column, std::int32_t position, int code, int dots = 0, std::initializer_list<int> steps = { 4 },
                     int staff = 0)
    {
        return AddStem(AddEvent(column, position, staff), 0, code, dots, steps);
    }
    CRestChunk* Rest(int column, std::int32_t position, int code, int dots = 0, int staff = 0)
    {
        CVerticalEventChunk* event = AddEvent(column, position, staff);
        auto* rest = new CRestChunk(NewId(), code, dots);
        if (!event->AddVoiceChunk(rest, 0)) {
            delete rest;
            return nullptr;
        }
        event->GetMeasure()->UpdateVerticalEvents();
        return rest;
    }
    // Numbers the measures and lays the part out.
    void Finish()
    {
        notationtest::RebuildSpanning(*part);
        part->RenumberMeasures();
        part->LayoutSystems();
    }

    std::filesystem::path Path(const std::string& name) const { return folder / name; }

    // Exports part 0 as NIFF; the tree stays in `exporter`.
    int Export(const CEMF_FIN::TOptions& options = {}, const std::string& name = "out.nif")
    {
        return exporter.ExportScorePart(Score(), 0, Path(name).string(), options);
    }
    int ExportFfin(const std::string& name = "out.fin") { return exporter.ExportFfin(Score(), Path(name).string()); }
    std::vector<TSeen> Chunks() const { return Flatten(*exporter.GetRoot()); }

    std::filesystem::path folder = FolderOfTest();
    CEMF_FIN exporter;
};

// Exports the document with `options` and answers the chunks of its `staff`th staff; a failed export fails the test.
inline std::vector<TSeen> ExportStaff(ExportDocument& doc, int staff = 0, const CEMF_FIN::TOptions& options = {})
{
    doc.Finish();
    EXPECT_EQ(doc.Export(options), CEMF_FIN::kOk) << doc.exporter.GetLastMessage();
    return Staff(doc.Chunks(), staff);
}

} // namespace niffexport_test
