// The score file as a whole: loading a run of records into a score (the file loader and the in-memory copies
// share it) and saving a score file.

#include <algorithm>
#include <optional>

#include <QFileInfo>

#include "platform/Strings.h"
#include "platform/Ui.h"
#include "notation/BeamTipsKeepColumns.h"
#include "notation/DeferredEventColumns.h"
#include "notation/DurationChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/EnfLegacyImporter.h"
#include "score/EnfLegacyReader.h"
#include "score/LoadTeardown.h"
#include "score/LoadedIndex.h"
#include "score/Part.h"
#include "score/SaveFailureText.h"
#include "score/Score.h"
#include "score/SpanningPiecesPlaced.h"
#include "core/TypeTags.h"
#include "score/EnfRecordFactory.h"
#include "core/EnfStream.h"
#include "core/ObjectArena.h"
#include "score/ModelDocument.h"
#include "core/PathUtils.h"
#include "core/Progress.h"

namespace {
constexpr std::uint32_t kScoreTag = MakeTag("scor");
constexpr std::uint32_t kPartTag = MakeTag("part");
constexpr std::uint32_t kLoadedEventTag = MakeTag("vert");
constexpr std::uint32_t kLoadedBeamTag = MakeTag("bea-");
constexpr std::uint32_t kLoadedStemTag = MakeTag("stem");
// The second magic that files of the program may begin with.
constexpr std::uint32_t kEnfMagicZova = MakeTag("ZOVA");
// Files below this version have the layout of the old-file reader.
constexpr std::uint16_t kFirstRecordVersion = 512;
constexpr unsigned kIncorrectVersionText = 35;   // "Incorrect file version"
constexpr unsigned kLoadingFileText = 262;       // "Loading file\n%s\nplease wait..."
constexpr unsigned kDamagedFileText = 64600;     // "The file \"%s\" is damaged: %s."
constexpr unsigned kSaveFailedText = 64601;      // "The file \"%s\" could not be saved: %s."
// The load reports these many steps.
constexpr int kLoadSteps = 8;

// The text of a string-table entry with its "%s" places filled in order.
std::string FillText(unsigned id, std::initializer_list<std::string> values)
{
    std::string text = platform::LoadString(id);
    std::size_t at = 0;
    for (const std::string& value : values) {
        at = text.find("%s", at);
        if (at == std::string::npos)
            break;
        text.replace(at, 2, value);
        at += value.size();
    }
    return text;
}

std::string FileNameForMessage(const CEnfReader& reader)
{
    return reader.GetPath().empty() ? std::string("(memory)") : GetPathFileName(reader.GetPath());
}
}  // namespace

bool CScore::ReadRecords(CEnfReader& reader, std::string* error, IProgress* progress)
{
    return ReadRecords(reader, error, CEnfRecordRegistry::Default(), progress);
}

bool CScore::ReadRecords(CEnfReader& reader, std::string* error, const CEnfRecordRegistry& registry,
                         IProgress* progress)
{
    // What the score holds now comes back when the records turn out damaged, so that nothing of them stays.
    CEnfWriter before;
    WriteBody(before);
    // The objects the load makes, its records and the pieces of their spanning objects, come from an arena of
    // their own, which goes with the last of them (an allocation from the heap each was a fifth of the load).
    const std::unique_ptr<CObjectArena, void (*)(CObjectArena*)> objectRoom(CObjectArena::Create(),
                                                                            &CObjectArena::ReleaseOwner);
    const CObjectArena::CScope objects(objectRoom.get());
    // The lists a load frees on the way (a chord's waiting notes, an event's waiting voices) give their room back
    // together at the end, instead of one atomic step each.
    const CObjectArena::CBulkRelease freed(objectRoom.get());
    std::atomic<std::uint32_t>& counter = GetIdCounter();
    const std::uint32_t counterBefore = counter.load();
    progress::PushStage(progress, kLoadSteps);
    auto fail = [&](std::string why) {
        CEnfReader back(before, m_document);
        ReadBody(back);
        counter.store(counterBefore);
        progress::PopStage(progress);
        if (error)
            *error = std::move(why);
        return false;
    };

    const std::size_t start = reader.GetCursor();
    if (reader.Remaining() < kEnfRecordHeaderSize)
        return fail("the score record is missing");
    const std::uint32_t tag = reader.ReadU32();
    const std::size_t length = reader.ReadU16();
    reader.ReadU32();
    if (tag != kScoreTag)
        return fail("the data does not begin with a score record");
    if (length < kEnfRecordHeaderSize || length > reader.GetSize() - start)
        return fail("the score record has a damaged length");
    reader.SetLimit(start + length);
    std::vector<std::uint32_t> partIds(reader.ReadU16());
    for (std::uint32_t& id : partIds)
        id = reader.ReadU32();
    const bool damaged = !ReadBody(reader) || reader.HasFailed();
    reader.ClearLimit();
    if (damaged)
        return fail("the score record is shorter than its contents");
    // The next record begins where the score record's length says, whatever its body consumed.
    reader.SetCursor(start + length);

    // The records' link tables take their room from one arena; the adoption drops them before it goes (declared
    // before the list, so that objects freed with the list never outlive it).
    CPendingLinkArena linkRoom;
    CLoadedList list;
    std::vector<std::uint32_t> recordIds;
    CEnfRecordStatus status;
    {
        const CPendingLinkArena::CScope scope(linkRoom);
        status = CreateEnfObjects(list, recordIds, reader, registry);
    }
    if (!status.Ok())
        return fail(status.Describe());
    progress::Step(progress);
    std::string why;
    // Every loaded event is laid out for the voices it holds (see AdoptLoadedObjects): a beam setting a tip keeps it.
    const CBeamTipsKeepColumns tips;
    if (!AdoptLoadedObjects(list, partIds, why, progress, &recordIds))
        return fail(why);
    progress::PopStage(progress);
    BumpChangeCounter();
    return true;
}

bool CScore::AdoptLoadedObjects(CLoadedList& list, const std::vector<std::uint32_t>& partIds,
                                std::string& why, IProgress* progress, const std::vector<std::uint32_t>* recordIds)
{
    // Parts that took their objects out of the list; freed with the rest of the list when the load fails.
    std::vector<std::unique_ptr<CPart>> adopted;
    auto fail = [&](std::string reason) {
        {
            // The objects are linked to each other in file order, some already under parts: freed without
            // telling each other (see CLoadTeardown), so that nothing is left behind and nothing freed is touched.
            CLoadTeardown teardown;
            adopted.clear();
            list.clear();
        }
        why = std::move(reason);
        return false;
    };
    const int partsBefore = GetPartCount();
    CEnfIdMap idMap;
    const CEnfRecordStatus ids = recordIds ? BuildEnfIdMap(list, *recordIds, idMap) : BuildEnfIdMap(list, idMap);
    if (!ids.Ok())
        return fail(ids.Describe());
    // Parts in the order of the score record; an id that names no part record leaves no empty place.
    std::vector<CPart*> parts;
    for (const std::uint32_t id : partIds) {
        CScoreObject* found = idMap.Find(id);
        if (!found || found->GetTag() != kPartTag)
            continue;
        if (std::find(parts.begin(), parts.end(), found) != parts.end())
            return fail("the score record names the part " + std::to_string(id) + " twice");
        parts.push_back(static_cast<CPart*>(found));
        parts.back()->AttachToScore(this);
    }
    CPart* current = nullptr;
    for (CPart* part : parts) {
        if (m_currentPartId != 0 && part->GetId() == m_currentPartId)
            current = part;
    }
    progress::Step(progress);

    for (auto& object : list)
        object->LinkReferences(idMap);
    progress::Step(progress);
    // Ids in memory are never those of the file: fresh ones, consecutive in file order.
    const std::uint32_t firstId = CEnfIdCounter(&GetIdCounter()).RenumberList(list);
    std::vector<CScoreObject*> fileOrder;
    fileOrder.reserve(list.size());
    for (auto& object : list)
        fileOrder.push_back(object.get());

    CLoadedIndex loaded(list, firstId);
    // Every event asked for a layout, as its chords take their notes and refresh and as the parts build the
    // spanning objects over them, is laid out once: when something reads its offsets or at the end of the load,
    // instead of at every chord. A refused load frees the events that wait (each leaves the list at once).
    const CDeferredEventColumns columns;
    for (CPart* raw : parts) {
        std::unique_ptr<CPart> part = loaded.Take(raw);
        std::string reason;
        const bool whole = part->AdoptLoaded(loaded, &reason);
        const std::string name = part->GetName();
        adopted.push_back(std::move(part));
        if (!whole)
            return fail("part \"" + name + "\": " + reason);
    }
    // Every object of the file belongs to a part now; one that none took is a sign of a damaged file.
    loaded.Compact();
    if (!list.empty()) {
        // Named by the first of them in file order: the list keeps its order as objects are taken out.
        return fail(std::to_string(list.size()) + " objects belong to no part, the first a \"" +
                    TagToString(list.front()->GetTag()) + "\" record");
    }
    progress::Step(progress);

    // Every object refreshes itself in file order; the parts last, once everything under them is in place. The
    // objects are all linked and adopted: they forget the ids of their records.
    // An event's chords follow its record: once the walk reaches the next event, the one before is laid out, while
    // its objects are still at hand (the put-off layouts done all at the end would fetch every event again).
    CVerticalEventChunk* refreshing = nullptr;
    for (CScoreObject* object : fileOrder) {
        if (object->GetTag() == kLoadedEventTag) {
            if (refreshing)
                refreshing->EnsureColumns();
            CMeasureChunk* chunk = object->AsMeasureChunk();
            refreshing = chunk ? chunk->AsVerticalEvent() : nullptr;
        }
        // What the adoption or the parts' refresh does already is not done again here. A chord sorted and laid out
        // its notes as its event adopted it, and nothing since moves a note: only its event's layout is asked for
        // again (kept waiting from the adoption, it is laid out once all the same). A beam's refresh sorts its
        // stems, and its part's refresh below sorts them again as it builds the beam's pieces, with nothing reading
        // the order in between: sorted once, there.
        const std::uint32_t tag = object->GetTag();
        if (tag == kLoadedStemTag) {
            CDurationChunk* chord = object->AsDuration();
            if (CVerticalEventChunk* event = chord ? chord->GetOwnerEvent() : nullptr)
                event->LayoutColumns();
            else
                object->Refresh();
        } else if (tag != kPartTag && tag != kLoadedBeamTag) {
            object->Refresh();
        }
        object->DropPendingLinks();
    }
    if (refreshing)
        refreshing->EnsureColumns();
    progress::Step(progress);
    progress::Step(progress);
    progress::Step(progress);

    for (std::size_t i = 0; i < adopted.size(); ++i)
        AddPart(std::move(adopted[i]));
    for (int i = partsBefore; i < GetPartCount(); ++i)
        GetPart(i)->Refresh();
    m_currentPart = current;
    // The part the record names plays the drum track when there is one to play.
    m_drumPart = m_drumPatterns.CountNamed() > 0 ? current : nullptr;
    progress::Step(progress);
    return true;
}

bool CScore::LoadEnf(CModelDocument* document, CEnfReader& reader, IProgress* progress)
{
    SetDocument(document);
    const std::string name = FileNameForMessage(reader);
    auto damaged = [&name](const std::string& why) {
        platform::MessageBox(FillText(kDamagedFileText, {name, why}), platform::Buttons::Ok, platform::Icon::Error);
        return false;
    };
    if (!reader.ReadFileHeader())
        return damaged("the file is too short for its header");
    if (reader.GetMagic() != kEnfMagic && reader.GetMagic() != kEnfMagicZova)
        return false;
    if (reader.GetVersion() > kEnfVersion) {
        platform::MessageBox(kIncorrectVersionText, platform::Buttons::Ok, platform::Icon::Error);
        return false;
    }
    progress::SetStatusText(progress, FillText(kLoadingFileText, {name}));
    // Twice: the first pass settles the rows that the second one flows into pages. A load builds the pieces of
    // every spanning object of its parts as it links them; into an empty score, whose parts are all loaded, the
    // passes that follow at once only lay the pieces out again.
    // Records read whole leave every event laid out (see ReadRecords), so the beams' tips keep the columns then.
    auto paginate = [this, loadedOnly = GetPartCount() == 0](bool fromRecords) {
        std::optional<CSpanningPiecesPlaced> placed;
        std::optional<CBeamTipsKeepColumns> tips;
        if (loadedOnly)
            placed.emplace(*this);
        if (loadedOnly && fromRecords)
            tips.emplace();
        Repaginate();
        Repaginate();
    };
    if (reader.GetVersion() < kFirstRecordVersion) {
        // The old layout is read whole first, so that a damaged old file is refused before anything of a score
        // is made; its conversion then goes through the same linking as the records of current files.
        CEnfLegacyFile old;
        std::string why;
        if (!CEnfLegacyReader::Read(reader, old, &why)) {
            platform::MessageBox(why, platform::Buttons::Ok, platform::Icon::Error);
            return false;
        }
        const std::string folder = reader.GetPath().empty() ? std::string() : GetPathDirectory(reader.GetPath(), false);
        if (!CEnfLegacyImporter::LoadInto(*this, old, folder, &why, progress))
            return damaged(why);
        paginate(false);
        return true;
    }
    std::string why;
    if (!ReadRecords(reader, &why, progress))
        return damaged(why);
    paginate(true);
    return true;
}

bool CScore::SaveEnfFile(const std::string& path)
{
    CEnfWriter writer(path);
    SaveEnf(writer, false);
    const bool existed = QFileInfo::exists(QString::fromStdString(path));
    if (writer.WriteFile())
        return true;
    platform::MessageBox(FillText(kSaveFailedText, {GetPathFileName(path), SaveFailureText(*this, writer, existed)}),
                         platform::Buttons::Ok, platform::Icon::Error);
    return false;
}
