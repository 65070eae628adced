#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>
#include <memory>
#include <string>
#include <unordered_map>

#include "score/ScoreObject.h"

class CEnfReader;

// Turns a run of ENF records into objects: every record becomes one object of the class its tag names, collected
// in record order. Used by loading a score, cloning a part and pasting a copied selection.

// The objects made from a run of records, in record order. The list owns them until the caller hands them to the
// score tree, so that a load that fails half-way frees everything it made. A vector: a score's hundreds of
// thousands of objects are walked several times in a load, and a node each would be allocated and freed besides.
using CLoadedList = std::vector<std::unique_ptr<CScoreObject>>;

// Makes an empty object of one record kind, constructed with the record's id and tag.
using CEnfObjectCreator = std::function<std::unique_ptr<CScoreObject>(std::uint32_t id, std::uint32_t tag)>;

// The record kinds that the factory knows, by tag. The score-tree and notation classes register themselves in the
// default registry (see ScoreRecordKinds.h); tests may build registries of their own.
class CEnfRecordRegistry {
public:
    void Register(std::uint32_t tag, CEnfObjectCreator creator);
    // The creator of `tag`, or null when the tag is not registered.
    const CEnfObjectCreator* Find(std::uint32_t tag) const;
    std::size_t Size() const { return m_creators.size(); }

    // The registry of every record kind of the program.
    static const CEnfRecordRegistry& Default();

private:
    std::unordered_map<std::uint32_t, CEnfObjectCreator> m_creators;
};

// Why a run of records could not be read. Each failure marks the data as damaged.
enum class EnfRecordError {
    None,
    TruncatedHeader,     // fewer than 10 bytes left where a record header should start
    LengthBelowHeader,   // a record length smaller than its own 10-byte header
    LengthPastEnd,       // a record length that runs past the end of the data
    BodyPastRecord,      // a record body whose reader wanted more bytes than the record holds
    DuplicateId,         // two records carry the same object id
};

struct CEnfRecordStatus {
    EnfRecordError error = EnfRecordError::None;
    std::size_t position = 0;  // byte offset of the record at fault
    std::uint32_t tag = 0;     // its tag, when its header could be read
    std::uint32_t id = 0;      // its id, or the duplicated id

    bool Ok() const { return error == EnfRecordError::None; }
    // What went wrong, in words for a message that also names the file.
    std::string Describe() const;
};

// Reads records from the reader's cursor to the end of its data and appends the made objects to the list.
// Records of unknown tags are skipped by their length; after each body the cursor moves to the record's end,
// whatever the body's reader consumed. Damage stops the read: the objects appended by this call are removed
// again and the status says where the damage lies.
CEnfRecordStatus CreateEnfObjects(CLoadedList& list, CEnfReader& reader,
                                  const CEnfRecordRegistry& registry = CEnfRecordRegistry::Default());
// As above, also appending each made object's record id to `ids`, which holds one id for each object the list
// held before and loses the ids of the objects a failed call removes again. The id map of a
// load is then built from this array without reading hundreds of thousands of objects back from memory.
CEnfRecordStatus CreateEnfObjects(CLoadedList& list, std::vector<std::uint32_t>& ids, CEnfReader& reader,
                                  const CEnfRecordRegistry& registry = CEnfRecordRegistry::Default());

// Clears the map and enters every object of the list under its id. Id 0 means "none" and is not entered. Two
// objects with one id make the data damaged: the status names the id (the map then holds the first of them).
CEnfRecordStatus BuildEnfIdMap(const CLoadedList& list, CEnfIdMap& idMap);
// As above, entering list[i] under ids[i] (the record ids that CreateEnfObjects kept beside the list), whatever id
// the object carries now. The two must be of one size.
CEnfRecordStatus BuildEnfIdMap(const CLoadedList& list, const std::vector<std::uint32_t>& ids, CEnfIdMap& idMap);

// Gives the objects of a loaded list fresh ids from the document's object-id counter.
class CEnfIdCounter {
public:
    explicit CEnfIdCounter(std::atomic<std::uint32_t>* counter) : m_counter(counter) {}
    // For each object in list order: the counter goes up by one and the object takes the new value. The ids are
    // drawn as one block, so they are consecutive even while another thread draws from the counter; answers the
    // first of them (the counter's value before plus one).
    std::uint32_t RenumberList(CLoadedList& list);

private:
    std::atomic<std::uint32_t>* m_counter;  // not owned: the document's counter
};

// Sorts the list by the type order of each object's tag, stably (objects of one kind keep their list order);
// used for in-memory copies (cloning a part, pasting a selection).
void SortLoadedObjects(CLoadedList& list);
