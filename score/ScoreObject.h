#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "score/ScoreSyncObject.h"

class CDurationChunk;
class CEnfReader;
class CLongChunkData;
class CMeasureChunk;
class CNoteChunk;
class CScoreObject;

// Object ids of loaded objects, mapped to the objects; built by the loaders to resolve the ids read from records.
// A load looks up every id that every record names. The ids of a file are nearly consecutive (a save writes the
// ids in memory, which every load gives out afresh one after the other), so the ids entered at once by Assign are
// kept in a table indexed from the smallest of them, read with one subtraction and no node per entry; ids far
// apart (a file written elsewhere) and ids entered later outside the table's range go to a hash table.
class CEnfIdMap {
public:
    using TEntry = std::pair<std::uint32_t, CScoreObject*>;

    CEnfIdMap() = default;
    CEnfIdMap(std::initializer_list<TEntry> entries);

    // Clears the map and enters the pairs in order. A repeated id keeps its first object; answers the first id
    // found repeated, 0 when none is. Id 0 and null objects are not entered.
    std::uint32_t Assign(const std::vector<TEntry>& entries);
    // As Assign, entering each object under its own id, in list order (a load's objects, without a list of pairs).
    std::uint32_t Assign(const std::vector<std::unique_ptr<CScoreObject>>& objects);
    // As Assign, entering objects[i] under ids[i] (of one size) without reading the objects: a load's objects under
    // the ids of their records.
    std::uint32_t Assign(const std::vector<std::uint32_t>& ids, const std::vector<std::unique_ptr<CScoreObject>>& objects);
    // Enters `object` under `id`; false (the map unchanged) when the id is entered already, or is 0, or the
    // object is null.
    bool Insert(std::uint32_t id, CScoreObject* object);
    // The object entered under `id`, or null.
    CScoreObject* Find(std::uint32_t id) const
    {
        const std::uint32_t slot = id - m_base;
        if (slot < m_table.size())
            return m_table[slot];
        return FindSpread(id);
    }
    // Calls `found(object)` for each id of [begin, end) that names an entered object, in order: Find for a run of
    // ids, with the table held in registers across the calls (a load resolves every id of every record this way).
    // `found` must leave the map unchanged.
    template <class Found>
    void ForEachFound(const std::uint32_t* begin, const std::uint32_t* end, Found&& found) const
    {
        CScoreObject* const* const table = m_table.data();
        const std::size_t slots = m_table.size();
        const std::uint32_t base = m_base;
        for (; begin != end; ++begin) {
            const std::uint32_t slot = *begin - base;
            CScoreObject* const object = slot < slots ? table[slot] : FindSpread(*begin);
            if (object)
                found(object);
        }
    }
    // As Find, but an id that is not entered throws std::out_of_range.
    CScoreObject* at(std::uint32_t id) const;
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    void clear();

private:
    // Find for an id outside the table.
    CScoreObject* FindSpread(std::uint32_t id) const
    {
        if (m_spread.empty())
            return nullptr;
        const auto found = m_spread.find(id);
        return found == m_spread.end() ? nullptr : found->second;
    }
    // Assign over `count` items that `entry(i)` turns into (id, object) pairs.
    template <class Entry>
    std::uint32_t AssignEach(std::size_t count, Entry entry);

    std::vector<CScoreObject*> m_table;  // not owned; indexed by id - m_base, null where no id is entered
    std::uint32_t m_base = 0;
    std::unordered_map<std::uint32_t, CScoreObject*> m_spread;  // not owned; ids outside the table
    std::size_t m_size = 0;
};
// One row of a record's pending links: the ids it names, in record order. Valid until a link is added.
class CLinkRow {
public:
    using value_type = std::uint32_t;
    using const_iterator = const std::uint32_t*;
    using iterator = const_iterator;

    CLinkRow(const std::uint32_t* begin, const std::uint32_t* end) : m_begin(begin), m_end(end) {}
    const std::uint32_t* begin() const { return m_begin; }
    const std::uint32_t* end() const { return m_end; }
    std::size_t size() const { return static_cast<std::size_t>(m_end - m_begin); }
    bool empty() const { return m_begin == m_end; }
    std::uint32_t operator[](std::size_t i) const { return m_begin[i]; }
    bool operator==(const std::vector<std::uint32_t>& ids) const
    {
        return std::equal(m_begin, m_end, ids.begin(), ids.end());
    }

private:
    const std::uint32_t* m_begin;
    const std::uint32_t* m_end;
};

// Room for the pending-link tables of one load, taken in large blocks and freed all together: a load fills a table
// for each of its hundreds of thousands of records, and one allocation each was a fifth of the load's time. While
// a scope of an arena lives on a thread, the tables that fill there take their room from it (tables made anywhere
// else, as by the readers' tests, are allocated alone). Whoever opens the scope drops the tables of the objects it
// loaded (CScoreObject::DropPendingLinks) before the arena goes; objects freed earlier leave their room to it.
class CPendingLinkArena {
public:
    CPendingLinkArena() = default;
    CPendingLinkArena(const CPendingLinkArena&) = delete;
    CPendingLinkArena& operator=(const CPendingLinkArena&) = delete;

    // Room for `words` words, valid until the arena goes.
    std::uint32_t* Take(std::size_t words)
    {
        // Inline: every loaded record takes its table here, nearly always from the current block.
        if (static_cast<std::size_t>(m_end - m_next) < words)
            return TakeNewBlock(words);
        std::uint32_t* room = m_next;
        m_next += words;
        return room;
    }
    // The arena of the scope that lives on this thread, or null.
    static CPendingLinkArena* Current() { return CurrentSlot(); }

    // Tables filled on this thread while the scope lives take their room from `arena`. Scopes nest.
    class CScope {
    public:
        explicit CScope(CPendingLinkArena& arena) : m_previous(CurrentSlot()) { CurrentSlot() = &arena; }
        ~CScope() { CurrentSlot() = m_previous; }
        CScope(const CScope&) = delete;
        CScope& operator=(const CScope&) = delete;

    private:
        CPendingLinkArena* m_previous;
    };

private:
    static CPendingLinkArena*& CurrentSlot()
    {
        thread_local CPendingLinkArena* current = nullptr;
        return current;
    }
    static constexpr std::size_t kBlockWords = std::size_t{1} << 16;
    // Take when the current block has too little room left.
    std::uint32_t* TakeNewBlock(std::size_t words);

    std::vector<std::unique_ptr<std::uint32_t[]>> m_blocks;
    std::uint32_t* m_next = nullptr;
    std::uint32_t* m_end = nullptr;
};

// The pending-link table of a loaded object: rows of object ids read from its record. Every loaded object has
// one, and a score has hundreds of thousands of objects, so the table keeps its rows in one block (a vector of
// vectors cost an allocation per row and one for the rows): the end of each row first, then the ids row after row.
// The block is the table's own, or room in the load's CPendingLinkArena. Objects made by editing or by a
// conversion have no table: it takes one pointer until a record fills it.
class CPendingLinks {
public:
    CPendingLinks() = default;
    ~CPendingLinks() { Drop(); }
    CPendingLinks(const CPendingLinks&) = delete;
    CPendingLinks& operator=(const CPendingLinks&) = delete;

    std::size_t size() const { return m_bits ? Block()[kRows] : 0; }
    bool empty() const { return size() == 0; }
    CLinkRow operator[](std::size_t row) const
    {
        const std::uint32_t* ends = Block() + kHeader;
        const std::uint32_t* ids = ends + Block()[kRows];
        return {ids + (row == 0 ? 0 : ends[row - 1]), ids + ends[row]};
    }
    // The ids of all rows in one run, row after row.
    CLinkRow AllIds() const
    {
        if (!m_bits)
            return {nullptr, nullptr};
        const std::uint32_t rows = Block()[kRows];
        const std::uint32_t* ends = Block() + kHeader;
        const std::uint32_t* ids = ends + rows;
        return {ids, rows == 0 ? ids : ids + ends[rows - 1]};
    }
    // True when row `row` holds `id`; false for a row that does not exist. Rows hold an id or a few: a plain walk.
    bool RowHolds(std::size_t row, std::uint32_t id) const
    {
        if (row >= size())
            return false;
        const CLinkRow ids = (*this)[row];
        for (const std::uint32_t held : ids) {
            if (held == id)
                return true;
        }
        return false;
    }
    // Makes sure the table has at least `rows` rows (new rows empty).
    void EnsureRows(std::size_t rows)
    {
        if (rows > size())
            AddRows(rows, 0);
    }
    // As EnsureRows, with room for at least `ids` more ids besides: a record that knows how many ids it names takes
    // its block once instead of growing it.
    void EnsureRows(std::size_t rows, std::size_t ids)
    {
        const std::uint32_t* block = Block();
        if (!block || rows > block[kRows] || block[kUsed] + (rows - std::min<std::size_t>(rows, block[kRows])) + ids >
                                                  block[kCapacity])
            AddRows(rows, ids);
    }
    // Adds an id at the end of row `row`, creating the rows up to it.
    void Add(std::size_t row, std::uint32_t id)
    {
        // Records name their ids row after row: most go to a row after which only empty rows follow, at the end of
        // the ids, where nothing moves.
        std::uint32_t* block = Block();
        if (block && row < block[kRows] && block[kUsed] < block[kCapacity]) {
            std::uint32_t* ends = block + kHeader;
            const std::size_t rows = block[kRows];
            if (ends[row] == ends[rows - 1]) {
                ends[block[kUsed]] = id;
                ++block[kUsed];
                for (std::size_t r = row; r < rows; ++r)
                    ++ends[r];
                return;
            }
        }
        Insert(row, id);
    }
    // Empties the table, giving its block back (room in an arena stays with the arena).
    void Drop()
    {
        if (m_bits && !(m_bits & kInArena))
            delete[] Block();
        m_bits = 0;
    }

private:
    // The block's header words: the rows, the words in use after the header, the words it has room for.
    static constexpr std::size_t kRows = 0;
    static constexpr std::size_t kUsed = 1;
    static constexpr std::size_t kCapacity = 2;
    static constexpr std::size_t kHeader = 3;
    // Set in m_bits when the block is room in an arena (blocks are word-aligned: the low bit is free).
    static constexpr std::uintptr_t kInArena = 1;

    std::uint32_t* Block() const { return reinterpret_cast<std::uint32_t*>(m_bits & ~kInArena); }
    // A block of `words` words after the header: from the thread's arena when a scope lives, else its own.
    void Replace(std::size_t words, std::size_t keep);
    // Makes room for `words` words after the header, keeping those in use.
    void Reserve(std::size_t words);
    // EnsureRows for a table that has fewer than `rows` rows or less room than `ids` more ids.
    void AddRows(std::size_t rows, std::size_t ids);
    // Add anywhere: the ids of the rows after `row` move up by one.
    void Insert(std::size_t row, std::uint32_t id);

    // Zero while the table is empty; else the block (the header, the row ends counted from the first id, then the
    // ids), with kInArena set when an arena owns it.
    std::uintptr_t m_bits = 0;
};

// A list of score objects that does not own them (collected selections, removed lists).
using CScoreObjectList = std::vector<CScoreObject*>;

// Base of every object of the score tree and of every notation object: its type tag, its object id, the
// editor's selection and highlight bytes, and the ids read from its file record that wait to be turned into
// pointers. Owned by its parent in the score tree; the MIDI twin is linked, never owned.
class CScoreObject : public CScoreSyncObject {
public:
    CScoreObject(std::uint32_t tag, std::uint32_t id);
    ~CScoreObject() override;

    // Objects made while a load reads its records come from the load's arena, others from the heap (see
    // CObjectArena): a score file makes hundreds of thousands of them.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory, std::size_t size) noexcept;

    // An extra creation parameter that delete operations keep, so that undo can re-create the object by its tag.
    virtual int GetCreateParam() const { return 0; }

    virtual bool IsSelected() const { return m_selected != 0; }
    virtual void Select() { m_selected = 1; }
    virtual void Deselect() { m_selected = 0; }
    virtual bool IsMarked() const { return m_marked != 0; }
    virtual void SetMarked() { m_marked = 1; }
    virtual void ClearMarked() { m_marked = 0; }
    virtual bool IsCopySelected() const { return m_copySelected != 0; }
    virtual void SetCopySelected(bool copySelected) { m_copySelected = copySelected ? 1 : 0; }
    // Saves the selection as the copy selection, which decides what the restricted writers put into a copy.
    virtual bool CopySelectionState();

    // Reads the body of the object's file record; each class reads its own fields.
    virtual void Read(CEnfReader& reader);
    // Receives, once per id of the pending-link table that names a loaded object, the object with that id.
    virtual void Link(CScoreObject* object);
    // True when a loaded object is to be dropped.
    virtual bool IsObsolete(bool flag);
    // The object as a chunk of a measure, as the data of a spanning object, as a stem or rest, or as a note;
    // null for other objects. As dynamic_cast answers, at the cost of one virtual call: a load asks it of the
    // objects that it links.
    CScoreObject* AsScoreObject() override { return this; }
    virtual CMeasureChunk* AsMeasureChunk() { return nullptr; }
    virtual CLongChunkData* AsSpanningData() { return nullptr; }
    virtual CDurationChunk* AsDuration() { return nullptr; }
    virtual CNoteChunk* AsNote() { return nullptr; }
    // Recomputes derived data after loading or a change.
    virtual void Refresh() {}
    // Appends this object to the list; containers append their children too.
    virtual void Collect(CScoreObjectList& list);

    std::uint32_t GetTag() const { return m_tag; }
    std::uint32_t GetId() const { return m_id; }
    void SetId(std::uint32_t id) { m_id = id; }

    // Offers the object every loaded object that its pending-link table names, row by row and id by id. Ids that
    // name no loaded object are passed over; an object named twice is offered twice.
    void LinkReferences(const CEnfIdMap& idMap);
    // True when `id` is one of the ids of pending-link row `row`; false for a row that does not exist.
    bool IsLinkIdInRow(std::size_t row, std::uint32_t id) const { return m_pendingLinks.RowHolds(row, id); }

    // The pending-link table: rows of object ids read from the record, each row's meaning given by the class.
    const CPendingLinks& GetPendingLinks() const { return m_pendingLinks; }
    // Adds an id to row `row`, creating the rows up to it.
    void AddPendingLink(std::size_t row, std::uint32_t id) { m_pendingLinks.Add(row, id); }
    // Makes sure the table has at least `rows` rows (new rows empty).
    void EnsurePendingRows(std::size_t rows) { m_pendingLinks.EnsureRows(rows); }
    // As EnsurePendingRows, with room for `ids` more ids besides (a record that has read how many it names).
    void EnsurePendingRows(std::size_t rows, std::size_t ids) { m_pendingLinks.EnsureRows(rows, ids); }
    // Forgets the pending-link table once the load has linked and adopted the object.
    void DropPendingLinks() { m_pendingLinks.Drop(); }

private:
    std::uint32_t m_tag;
    std::uint32_t m_id;
    std::uint8_t m_selected = 0;
    std::uint8_t m_marked = 0;
    std::uint8_t m_copySelected = 0;
    CPendingLinks m_pendingLinks;
};
