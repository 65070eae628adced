#pragma once

// The exceptions of the symbol localizers. A localizer that meets a bad index, a missing parameter block, a full
// table or an unusable shape throws one of these by value; the handler around one item (a stem, a stave, a zone,
// a localizer pass) catches `CLocExc&`, abandons that item and goes on with the next.
//
// There are two roots. `CLocExc` covers the expected failures of one item. `CLocExc_BadNum` (an index outside its
// table) does not derive from it, so the per-item handlers let index errors through to the stage around them.
// `CLocLostLocalizerAllocateError` (a zone-scanner work buffer could not be had) is unrelated to both.
// `Describe` names an exception for diagnostics; nothing in recognition depends on its text.

#include <cstdint>
#include <string>

class CLocExc {
public:
    virtual ~CLocExc() = default;
    virtual std::string Describe() const = 0;
};

// An index outside the list it addresses; holds the index.
class CLocExc_BadNum {
public:
    explicit CLocExc_BadNum(std::int32_t index) : m_index(index) {}
    virtual ~CLocExc_BadNum() = default;
    virtual std::string Describe() const;
    std::int32_t GetIndex() const { return m_index; }

protected:
    std::string DescribeAs(const char* name) const;

private:
    std::int32_t m_index;
};

// The index subclasses: a stem record, a stave (0 to 63), a note slot of a stem (0 to 15), a transform buffer of a
// stave (0 to 10).
#define PARLIVENTO_LOC_BAD_NUM(name)                                         \
    class name : public CLocExc_BadNum {                                     \
    public:                                                                  \
        using CLocExc_BadNum::CLocExc_BadNum;                                \
        std::string Describe() const override { return DescribeAs(#name); } \
    };
PARLIVENTO_LOC_BAD_NUM(CLocExc_BadNumStem)
PARLIVENTO_LOC_BAD_NUM(CLocExc_BadNumStave)
PARLIVENTO_LOC_BAD_NUM(CLocExc_BadNumNote)
PARLIVENTO_LOC_BAD_NUM(CLocExc_BadStaveParamsTrBufNum)
#undef PARLIVENTO_LOC_BAD_NUM

// The item failures without data; each describes itself by its class name.
#define PARLIVENTO_LOC_EXC(name)                                     \
    class name : public CLocExc {                                    \
    public:                                                          \
        std::string Describe() const override { return #name; }     \
    };
PARLIVENTO_LOC_EXC(CLocExc_BadStaveParams)       // a stem table is filled before the stave's parameters were set
PARLIVENTO_LOC_EXC(CLocExc_BadStaveParamsTrBuf)  // a transform buffer is asked for before the stave has any
PARLIVENTO_LOC_EXC(CLocExc_BadStaveParamsCut)    // no stave record, or fewer than two control points
PARLIVENTO_LOC_EXC(CLocExc_NoEmptyStem)          // a new stem record while 255 are in use
PARLIVENTO_LOC_EXC(CLocExc_NoMemory)             // a stave's stem table cannot be allocated
PARLIVENTO_LOC_EXC(CLocExc_NoStemsInBeam)        // a beam record holds no stem
PARLIVENTO_LOC_EXC(CLocExc_NotRecognizedBeam)    // a beam-end record asked for is not set
PARLIVENTO_LOC_EXC(CLocExc_NoEmptyNote)          // a head for a stem whose note slots are used up
PARLIVENTO_LOC_EXC(CLocExc_NoEmptyNoteTry)       // the trial head placements of a stem are full
PARLIVENTO_LOC_EXC(CLocExc_NoTakenNote)          // the head assignment needs a used note slot and finds none
#undef PARLIVENTO_LOC_EXC

// The note-head search met an empty stem rectangle; holds its edges.
class CLocExc_BadRect : public CLocExc {
public:
    CLocExc_BadRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
        : m_left(left), m_top(top), m_right(right), m_bottom(bottom)
    {
    }
    std::string Describe() const override;

private:
    std::int32_t m_left, m_top, m_right, m_bottom;
};

// A work buffer of the zone scanner could not be allocated.
class CLocLostLocalizerAllocateError {};

namespace locexc {

// Runs f; a localizer exception or an index error thrown inside ends f and answers false (the handler of the
// passes that abandon one item, pair or record and go on with the next).
template <class F>
bool Guarded(F f)
{
    try {
        f();
        return true;
    } catch (const CLocExc&) {
    } catch (const CLocExc_BadNum&) {
    }
    return false;
}

}  // namespace locexc
