#pragma once

#include <cstdint>
#include <memory>

#include "undo/ScoreAtomOperation.h"

class CClefChunk;
class CKeySignatureChunk;
class CMeasure;
class CSystem;
class CTimeSignatureChunk;

// The operations on clefs, key signatures and time signatures. Clefs and key signatures are addressed through a
// measure (a key signature through the first measure of its run; the measure's look-up by id finds it there);
// time signatures through the column where they start, whose signature is the target. None of them merges.

// Makes a treble clef with the recorded id at the position in the measure.
class COpClefIns : public CScoreAtomOperation {
public:
    COpClefIns(CMeasure* measure, std::int32_t position, std::uint32_t id);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    friend class COpClefDel;
    COpClefIns() = default;
    std::int32_t m_position = 0;
};

// Takes the clef out of its measure and deletes it.
class COpClefDel : public CScoreAtomOperation {
public:
    explicit COpClefDel(CClefChunk* clef);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    friend class COpClefIns;
    COpClefDel() = default;
    std::int32_t m_position = 0;
};

// Changes the clef's type.
class COpClefChg : public CScoreAtomOperation {
public:
    COpClefChg(CClefChunk* clef, std::uint8_t type);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpClefChg() = default;
    std::uint8_t m_old = 0;
    std::uint8_t m_new = 0;
};

// Makes a key signature (C major) with the recorded id start in the measure; the staff re-links its keys.
class COpKeySignatureIns : public CScoreAtomOperation {
public:
    COpKeySignatureIns(CMeasure* measure, std::uint32_t id);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    friend class COpKeySignatureDel;
    COpKeySignatureIns() = default;
};

// Deletes the key signature; its measures fall back to the key in force before it when the staff re-links.
class COpKeySignatureDel : public CScoreAtomOperation {
public:
    explicit COpKeySignatureDel(CKeySignatureChunk* signature);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    friend class COpKeySignatureIns;
    COpKeySignatureDel() = default;
};

// Sets count, mode and courtesy flag of a key signature.
class COpKeySignatureChg : public CScoreAtomOperation {
public:
    COpKeySignatureChg(CKeySignatureChunk* signature, std::uint8_t count, std::uint8_t mode, std::uint8_t courtesy);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpKeySignatureChg() = default;
    std::uint8_t m_new[3] = {0, 0, 0};  // count, mode, courtesy
    std::uint8_t m_old[3] = {0, 0, 0};
};

// Makes a key signature the minor or the major key of its signature.
class COpKeySignatureMinorChg : public CScoreAtomOperation {
public:
    COpKeySignatureMinorChg(CKeySignatureChunk* signature, bool minor);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpKeySignatureMinorChg() = default;
    bool m_new = false;
    bool m_old = false;
};

// Shows or hides a key signature.
class COpHideKeySignature : public CScoreAtomOperation {
public:
    COpHideKeySignature(CKeySignatureChunk* signature, bool hidden);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpHideKeySignature() = default;
    bool m_new = false;
    bool m_old = false;
};

// Makes a new time signature (common time) with the recorded id start at the column: the column and the
// following ones that had the signature of the column take the new one.
class COpTimeSignatureIns : public CScoreAtomOperation {
public:
    COpTimeSignatureIns(CSystem* system, std::uint32_t id);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    friend class COpTimeSignatureDel;
    COpTimeSignatureIns() = default;
    std::uint32_t m_id = 0;
};

// Removes the time signature of the column: its columns join the signature in force before them (or have none).
class COpTimeSignatureDel : public CScoreAtomOperation {
public:
    explicit COpTimeSignatureDel(CTimeSignatureChunk* signature);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    friend class COpTimeSignatureIns;
    COpTimeSignatureDel() = default;
    std::uint32_t m_id = 0;
};

// Sets numerator, denominator (0 for a symbol) and courtesy flag of the column's time signature.
class COpTimeSignatureChg : public CScoreAtomOperation {
public:
    COpTimeSignatureChg(CTimeSignatureChunk* signature, std::int32_t numerator, std::int32_t denominator,
                        bool courtesy);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpTimeSignatureChg() = default;
    std::int32_t m_new[3] = {0, 0, 0};  // numerator, denominator, courtesy
    std::int32_t m_old[3] = {0, 0, 0};
};

// Shows or hides the column's time signature.
class COpHideTimeSignature : public CScoreAtomOperation {
public:
    COpHideTimeSignature(CTimeSignatureChunk* signature, bool hidden);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpHideTimeSignature() = default;
    bool m_new = false;
    bool m_old = false;
};
