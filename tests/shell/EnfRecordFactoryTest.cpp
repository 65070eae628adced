/*
 * Checks how a run of tagged records becomes a list of score objects, and how that list is then
 * indexed, renumbered and sorted. A test writes raw records with a CEnfWriter, reads them back
 * through a CEnfReader, and lets CreateEnfObjects look up each tag in a small registry whose
 * objects simply keep their body bytes. The ids in the records and the tags of the objects then
 * show which record became which object. Damaged runs must leave the caller's list and id vector
 * as they were. The remaining tests build lists directly, without a stream, for the id map, the id
 * counter and the sort.
 */
#include "score/EnfRecordFactory.h"

#include <gtest/gtest.h>

#include "core/TypeTags.h"
#include "core/EnfStream.h"

namespace {

// A record kind for these tests: its body reader consumes a fixed number of bytes and keeps them.
class CRecordedObject : public CScoreObject {
public:
    // Takes the id before the tag, while the base class takes the tag first. Both are 32-bit
    // integers, so a swapped pair would compile without complaint.
    CRecordedObject(std::uint32_t id, std::uint32_t tag, std::size_t bodyBytes)
        : CScoreObject(tag, id), m_bodyBytes(bodyBytes)
    {
    }
    // Reads the fixed number of bytes whatever length the record states, which lets a test make a
    // body longer or shorter than its reader. The result of ReadBytes is not checked here; a short
    // read shows in the failure state of the reader.
    void Read(CEnfReader& reader) override
    {
        m_body.resize(m_bodyBytes);
        reader.ReadBytes(m_body.data(), m_body.size());
    }
    const std::vector<std::uint8_t>& Body() const { return m_body; }

private:
    std::size_t m_bodyBytes;
    std::vector<std::uint8_t> m_body;
};

// Kinds known to the test registry, with the number of body bytes their reader consumes.
CEnfRecordRegistry TestRegistry()
{
    // Tags left out of this table, such as "xxxx", "yyyy" and "zzzz", serve the tests as unknown
    // records.
    CEnfRecordRegistry registry;
    for (const auto& [tag, bodyBytes] : std::vector<std::pair<std::uint32_t, std::size_t>>{
             {MakeTag("part"), 0},
             {MakeTag("staf"), 0},
             {MakeTag("meas"), 2},
             {MakeTag("note"), 3},
             {MakeTag("temk"), 0},
             {MakeTag("text"), 4},
             {MakeTag("guch"), 4},
         }) {
        // The byte count is copied into the lambda because the registry is returned and outlives
        // the loop's table. The named copy is also needed since C++17 does not allow a structured
        // binding to be captured directly.
        registry.Register(tag, [bytes = bodyBytes](std::uint32_t id, std::uint32_t t) {
            return std::make_unique<CRecordedObject>(id, t, bytes);
        });
    }
    return registry;
}

// Appends a record with a body of `bodyBytes` bytes 1, 2, 3...; `length` overrides the stated length.
void AddRecord(CEnfWriter& writer, const char (&tag)[5], std::uint32_t id, std::size_t bodyBytes, int length = -1)
{
    // A record is a tag of 4 bytes, a length of 2 and an id of 4, followed by the body. The
    // parameter type admits only literals of exactly four characters.
    writer.WriteU32(MakeTag(tag));
    // The length counts the header too: a body of 4 bytes gives 14. The default of -1 leaves 0
    // free as a length to state, and an override changes only the number written, not the bytes
    // that follow.
    writer.WriteU16(static_cast<std::uint16_t>(length >= 0 ? std::size_t(length) : bodyBytes + kEnfRecordHeaderSize));
    writer.WriteU32(id);
    for (std::size_t i = 0; i < bodyBytes; ++i)
        writer.WriteU8(static_cast<std::uint8_t>(i + 1));
}

std::vector<std::string> TagsOf(const CLoadedList& list)
{
    std::vector<std::string> tags;
    for (const auto& object : list)
        tags.push_back(TagToString(object->GetTag()));
    return tags;
}

std::vector<std::uint32_t> IdsOf(const CLoadedList& list)
{
    std::vector<std::uint32_t> ids;
    for (const auto& object : list)
        ids.push_back(object->GetId());
    return ids;
}

TEST(CreateEnfObjects, MakesOneObjectPerKnownRecordInRecordOrder)
{
    CEnfWriter writer;
    AddRecord(writer, "text", 11, 4);
    AddRecord(writer, "xxxx", 12, 4);  // unknown: skipped by its length of 14
    AddRecord(writer, "guch", 13, 4);
    AddRecord(writer, "meas", 14, 5);  // the reader takes 2 of 5 body bytes
    AddRecord(writer, "note", 15, 3);
    CEnfReader reader(writer, nullptr);
    CLoadedList list;
    const auto status = CreateEnfObjects(list, reader, TestRegistry());
    ASSERT_TRUE(status.Ok()) << status.Describe();
    EXPECT_EQ(TagsOf(list), (std::vector<std::string>{"text", "guch", "meas", "note"}));
    EXPECT_EQ(IdsOf(list), (std::vector<std::uint32_t>{11, 13, 14, 15}));
    // The cast is valid because the test registry creates nothing but CRecordedObject.
    const auto& note = static_cast<const CRecordedObject&>(*list.back());
    EXPECT_EQ(note.Body(), (std::vector<std::uint8_t>{1, 2, 3})) << "read from the record's end, not the reader's";
    EXPECT_TRUE(reader.AtEnd());
}

// Runs of one kind, broken by unknown records and by other kinds: each record is made as its own tag says.
TEST(CreateEnfObjects, RunsOfOneKindAndUnknownRecordsBetweenThemKeepTheirKinds)
{
    CEnfWriter writer;
    AddRecord(writer, "note", 1, 3);
    AddRecord(writer, "note", 2, 3);
    AddRecord(writer, "xxxx", 3, 1);
    AddRecord(writer, "xxxx", 4, 1);
    // Follows two unknown records after notes 1 and 2, so a kind remembered from an earlier record
    // must neither be lost nor applied to the records between.
    AddRecord(writer, "note", 5, 3);
    AddRecord(writer, "meas", 6, 2);
    // A header without a body, with length 10, is the shortest valid record, and skipping it must
    // land exactly on the next tag.
    AddRecord(writer, "yyyy", 7, 0);
    AddRecord(writer, "meas", 8, 2);
    AddRecord(writer, "note", 9, 3);
    CEnfReader reader(writer, nullptr);
    CLoadedList list;
    const auto status = CreateEnfObjects(list, reader, TestRegistry());
    ASSERT_TRUE(status.Ok()) << status.Describe();
    EXPECT_EQ(TagsOf(list), (std::vector<std::string>{"note", "note", "note", "meas", "meas", "note"}));
    EXPECT_EQ(IdsOf(list), (std::vector<std::uint32_t>{1, 2, 5, 6, 8, 9}));
}

TEST(CreateEnfObjects, KeepsTheRecordIdsInStepWithTheList)
{
    CEnfWriter writer;
    AddRecord(writer, "text", 11, 4);
    AddRecord(writer, "xxxx", 12, 4);  // unknown: neither an object nor an id
    AddRecord(writer, "note", 0, 3);
    AddRecord(writer, "meas", 11, 2);  // a repeated id is kept as read: the id map refuses it
    CEnfReader reader(writer, nullptr);
    CLoadedList list;
    // The list and the id vector start with one matching entry, which shows that loading appends
    // to both and does not replace what is there.
    list.push_back(std::make_unique<CRecordedObject>(99, MakeTag("part"), 0));
    std::vector<std::uint32_t> ids{99};
    ASSERT_TRUE(CreateEnfObjects(list, ids, reader, TestRegistry()).Ok());
    EXPECT_EQ(TagsOf(list), (std::vector<std::string>{"part", "text", "note", "meas"}));
    // Ids are passed on without judgement: 0 and the repeated 11 both stay, so each index still
    // names the same record in both containers.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{99, 11, 0, 11}));
    EXPECT_EQ(ids, IdsOf(list));
}

TEST(CreateEnfObjects, AnEmptyRunLeavesTheListEmpty)
{
    CEnfWriter writer;
    writer.WriteFileHeader();
    CEnfReader reader(writer, nullptr);
    // A reader starts at offset 0, where the 6 bytes of the file header would be taken for a cut
    // record header. Moving to the end leaves a run of no records, which is a success.
    reader.SetCursor(reader.GetSize());
    CLoadedList list;
    EXPECT_TRUE(CreateEnfObjects(list, reader, TestRegistry()).Ok());
    EXPECT_TRUE(list.empty());
}

TEST(CreateEnfObjects, DamagedRunsStopTheLoadAndKeepTheListAsItWas)
{
    struct Case {
        const char* name;
        std::function<void(CEnfWriter&)> build;
        EnfRecordError error;
        // Offset of the start of the faulty record, not of the place where the damage was noticed.
        // A good "meas" record in front takes 10 + 2 bytes, hence the 12 in several cases.
        std::size_t position;
    };
    const std::vector<Case> cases = {
        {"truncated header",
         [](CEnfWriter& w) {
             AddRecord(w, "meas", 1, 2);
             // Only the tag and the length are written, 6 of the 10 header bytes.
             w.WriteU32(MakeTag("note"));
             w.WriteU16(16);
         },
         EnfRecordError::TruncatedHeader, 12},
        {"length 0", [](CEnfWriter& w) { AddRecord(w, "meas", 1, 2, 0); }, EnfRecordError::LengthBelowHeader, 0},
        {"length 9 on an unknown tag",
         [](CEnfWriter& w) {
             AddRecord(w, "meas", 1, 2);
             // Lengths of unknown records need the same check, since they are skipped by that
             // number: 9 would land inside the record's own header, and 0 would not advance at
             // all.
             AddRecord(w, "zzzz", 2, 0, 9);
         },
         EnfRecordError::LengthBelowHeader, 12},
        {"length past the end",
         [](CEnfWriter& w) {
             AddRecord(w, "meas", 1, 2);
             // The record occupies 13 bytes but claims 40, more than the data holds.
             AddRecord(w, "note", 2, 3, 40);
         },
         EnfRecordError::LengthPastEnd, 12},
        {"unknown record past the end", [](CEnfWriter& w) { AddRecord(w, "xxxx", 2, 3, 400); },
         EnfRecordError::LengthPastEnd, 0},
        {"body shorter than its reader",
         [](CEnfWriter& w) {
             // The record is 11 bytes long with 1 body byte, but its reader takes 3. The missing
             // two exist in the buffer, as the start of the next record, so only a bound at the
             // record's end can catch this.
             AddRecord(w, "note", 1, 1);
             AddRecord(w, "meas", 2, 2);
         },
         EnfRecordError::BodyPastRecord, 0},
    };
    for (const auto& c : cases) {
        CEnfWriter writer;
        c.build(writer);
        CEnfReader reader(writer, nullptr);
        CLoadedList list;
        // An entry from before the load. It must survive each failure, while the objects made
        // during the failed load must go.
        list.push_back(std::make_unique<CRecordedObject>(99, MakeTag("part"), 0));
        std::vector<std::uint32_t> ids{99};
        const auto status = CreateEnfObjects(list, ids, reader, TestRegistry());
        EXPECT_EQ(status.error, c.error) << c.name;
        EXPECT_EQ(status.position, c.position) << c.name;
        EXPECT_FALSE(status.Describe().empty()) << c.name;
        ASSERT_EQ(list.size(), 1u) << c.name << ": the objects made before the damage are dropped";
        EXPECT_EQ(list.front()->GetId(), 99u) << c.name;
        EXPECT_EQ(ids, std::vector<std::uint32_t>{99}) << c.name << ": and their record ids with them";
    }
}

// Every prefix of a valid run either loads or reports damage; none reads outside the data.
TEST(CreateEnfObjects, EveryTruncationOfAValidRunEndsCleanly)
{
    CEnfWriter full;
    AddRecord(full, "part", 1, 0);
    AddRecord(full, "text", 2, 6);
    AddRecord(full, "xxxx", 3, 5);
    AddRecord(full, "note", 4, 3);
    // The upper bound is included, so the last round loads the whole run.
    for (std::size_t size = 0; size <= full.GetLength(); ++size) {
        CEnfWriter writer;
        for (std::size_t i = 0; i < size; ++i)
            writer.WriteU8(full.GetBuffer()[i]);
        CEnfReader reader(writer, nullptr);
        CLoadedList list;
        const auto status = CreateEnfObjects(list, reader, TestRegistry());
        // The records take 10, 16, 15 and 13 bytes, so the run can end properly only after 0, 10,
        // 26, 41 or 54 bytes. A cut inside the unknown third record is damage as well.
        const bool atRecordBoundary = size == 0 || size == 10 || size == 26 || size == 41 || size == 54;
        EXPECT_EQ(status.Ok(), atRecordBoundary) << "prefix of " << size << " bytes";
        if (!status.Ok()) {
            // Holds even when complete records came before the cut: a prefix of 30 bytes contains
            // two good records, yet none is delivered.
            EXPECT_TRUE(list.empty());
        }
    }
}

TEST(BuildEnfIdMap, MapsIdsAndRejectsDuplicates)
{
    CLoadedList list;
    list.push_back(std::make_unique<CRecordedObject>(5, MakeTag("meas"), 0));
    list.push_back(std::make_unique<CRecordedObject>(0, MakeTag("note"), 0));
    list.push_back(std::make_unique<CRecordedObject>(9, MakeTag("note"), 0));
    CEnfIdMap map;
    CRecordedObject stale(1234, MakeTag("note"), 0);
    // A leftover entry from an earlier use; with it kept, the size below would be 3 instead of 2.
    map.Insert(1234, &stale);
    ASSERT_TRUE(BuildEnfIdMap(list, map).Ok());
    ASSERT_EQ(map.size(), 2u) << "the map is cleared first and id 0, meaning none, is not entered";
    // The map holds plain pointers to objects that the list owns, so it is usable only while those
    // objects live.
    EXPECT_EQ(map.at(5), list.front().get());
    EXPECT_EQ(map.at(9), list.back().get());

    // Shares id 5 with the first object but has another tag, which lets the returned status tell
    // the two apart.
    list.push_back(std::make_unique<CRecordedObject>(5, MakeTag("text"), 0));
    const auto status = BuildEnfIdMap(list, map);
    EXPECT_EQ(status.error, EnfRecordError::DuplicateId);
    EXPECT_EQ(status.id, 5u);
    EXPECT_EQ(status.tag, MakeTag("text")) << "the second object with the id is the record at fault";
    EXPECT_NE(status.Describe().find("5"), std::string::npos);

    // Ids too far apart for the table go to the hash table: entered and refused twice there alike.
    CLoadedList spread;
    // 4000000000 is also above the largest signed 32-bit value, so ids must be handled as unsigned
    // throughout.
    for (const std::uint32_t id : {7u, 4000000000u, 70000u})
        spread.push_back(std::make_unique<CRecordedObject>(id, MakeTag("note"), 0));
    ASSERT_TRUE(BuildEnfIdMap(spread, map).Ok());
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.at(4000000000u), spread[1].get());
    EXPECT_EQ(map.at(70000u), spread[2].get());
    spread.push_back(std::make_unique<CRecordedObject>(4000000000u, MakeTag("meas"), 0));
    const auto far = BuildEnfIdMap(spread, map);
    EXPECT_EQ(far.error, EnfRecordError::DuplicateId);
    EXPECT_EQ(far.id, 4000000000u);
    EXPECT_EQ(far.tag, MakeTag("meas"));
}

// A load renumbers its objects before it has resolved every id: the map answers by the ids of the records.
TEST(BuildEnfIdMap, EntersTheObjectsUnderTheirRecordIdsNotTheirOwn)
{
    CLoadedList list;
    for (const std::uint32_t id : {101u, 102u, 103u, 104u})
        list.push_back(std::make_unique<CRecordedObject>(id, MakeTag("note"), 0));
    // Gives the last object a tag of its own, so the duplicate check at the end can tell it from
    // the others.
    list[3] = std::make_unique<CRecordedObject>(104, MakeTag("meas"), 0);
    CEnfIdMap map;
    // The ids are matched to the objects by index: object 101 is entered under 5, 102 under
    // nothing, 103 under 9 and 104 under 4000000000.
    ASSERT_TRUE(BuildEnfIdMap(list, {5, 0, 9, 4000000000u}, map).Ok());
    ASSERT_EQ(map.size(), 3u) << "record id 0 names no object";
    EXPECT_EQ(map.Find(5), list[0].get());
    EXPECT_EQ(map.Find(9), list[2].get());
    EXPECT_EQ(map.Find(4000000000u), list[3].get()) << "an id far from the others, through the hash table";
    EXPECT_EQ(map.Find(101), nullptr) << "the objects' own ids are not entered";

    // Id 7 stands at indexes 1 and 3; the reported tag "meas" is that of index 3.
    const auto status = BuildEnfIdMap(list, {5, 7, 9, 7}, map);
    EXPECT_EQ(status.error, EnfRecordError::DuplicateId);
    EXPECT_EQ(status.id, 7u);
    EXPECT_EQ(status.tag, MakeTag("meas")) << "the second record with the id is the one at fault";
}

TEST(CEnfIdCounter, RenumbersInListOrderFromTheDocumentCounter)
{
    CLoadedList list;
    for (std::uint32_t id : {7u, 3u, 500u})
        list.push_back(std::make_unique<CRecordedObject>(id, MakeTag("note"), 0));
    std::atomic<std::uint32_t> counter{100};
    // The counter is raised before each id is given, so a start of 100 yields 101, 102 and 103,
    // and the counter ends on the last id used. The old ids play no part in the order.
    CEnfIdCounter(&counter).RenumberList(list);
    EXPECT_EQ(IdsOf(list), (std::vector<std::uint32_t>{101, 102, 103}));
    EXPECT_EQ(counter.load(), 103u);
}

TEST(SortLoadedObjects, SortsByTypeOrderAndKeepsTheOrderWithinAKind)
{
    CLoadedList list;
    std::uint32_t id = 1;
    // The ids run from 1 to 8 in this order, so they record where each object stood before the
    // sort.
    for (const std::uint32_t tag : {MakeTag("note"), MakeTag("meas"), MakeTag("part"), MakeTag("temk"), MakeTag("note"),
                                    MakeTag("staf"), MakeTag("zzzz"), MakeTag("meas")})
        list.push_back(std::make_unique<CRecordedObject>(id++, tag, 0));
    SortLoadedObjects(list);
    EXPECT_EQ(TagsOf(list), (std::vector<std::string>{"part", "staf", "meas", "meas", "note", "note", "temk", "zzzz"}));
    // The two "meas" objects stay as 2, 8 and the notes as 1, 5, which an unstable sort would not
    // guarantee. The unregistered "zzzz" goes last.
    EXPECT_EQ(IdsOf(list), (std::vector<std::uint32_t>{3, 6, 2, 8, 1, 5, 4, 7}));

    CLoadedList single;
    single.push_back(std::make_unique<CRecordedObject>(1, MakeTag("note"), 0));
    SortLoadedObjects(single);
    EXPECT_EQ(single.size(), 1u);
}

}  // namespace
