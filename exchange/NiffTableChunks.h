#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "exchange/NiffChunk.h"

// The chunks of a NIFF file that are not of fixed form: the chunk-length table, the string table and the RIFF
// information texts.

// "clt ", the chunk-length table that tells a reader which chunk forms the file uses: the 41 entries of
// niff::kChunkLengths with the short or the long column.
class chk_LengthTableBase : public chunk {
public:
    explicit chk_LengthTableBase(bool longForms);
    void Write(std::string& out) const override;
    bool IsLongForms() const { return m_longForms; }

private:
    bool m_longForms;
};

class chk_LengthTbl : public chk_LengthTableBase {
public:
    chk_LengthTbl()
        : chk_LengthTableBase(false)
    {
    }
};

class chk_lLengthTbl : public chk_LengthTableBase {
public:
    chk_lLengthTbl()
        : chk_LengthTableBase(true)
    {
    }
};

// "stbl", the string table: every text that a STROFFSET of the file points to, back to back, each followed by a
// zero byte. A text is stored once. The model's texts are UTF-8; the file holds them as the single-byte
// Windows-1252 characters of the score, so they are converted here, and a text ends at its first NUL character.
class chk_StringTbl : public chunk {
public:
    chk_StringTbl()
        : chunk(niff::FourCC("stbl"), 0)
    {
    }

    // Offset of a stored text equal to `text`, or -1.
    std::int32_t FindString(std::string_view text) const;
    // Offset of `text`, stored now when the table does not hold it yet. Short-form offsets are 16 bits: a text
    // that would start beyond 32767 is not stored, the failure goes to the root (the file is not written), and
    // the answer is -1, the offset that means no text.
    std::int32_t AddString(std::string_view text, bool longForms);

    void Write(std::string& out) const override;

    // The file's bytes of a model text.
    static std::string FileText(std::string_view text);

private:
    std::int32_t FindFileText(std::string_view bytes) const;

    std::vector<std::string> m_texts; // in order of addition; Windows-1252, without their zero bytes
    std::unordered_map<std::string, std::int32_t> m_offsets; // offset of each stored text
};

// A RIFF information chunk: one text followed by a zero byte, in the file's single-byte characters.
class chk_RiffInfoBase : public chunk {
public:
    // Until a text is set the chunk holds the empty text: its zero byte alone.
    explicit chk_RiffInfoBase(std::uint32_t id)
        : chunk(id, 1)
    {
    }

    // Stores the text and keeps the sizes of this chunk, its list and the root (with the pad byte) right.
    void SetText(std::string_view text);
    const std::string& GetText() const { return m_text; }

    void Write(std::string& out) const override;

private:
    std::string m_text; // Windows-1252
};

template <std::uint32_t Id> class chk_RiffInfo : public chk_RiffInfoBase {
public:
    chk_RiffInfo()
        : chk_RiffInfoBase(Id)
    {
    }
};

class chk_ICOP : public chk_RiffInfo<niff::FourCC("ICOP")> { };
class chk_IENG : public chk_RiffInfo<niff::FourCC("IENG")> { };
class chk_ISFT : public chk_RiffInfo<niff::FourCC("ISFT")> { };
class chk_IART : public chk_RiffInfo<niff::FourCC("IART")> { };
class chk_INAM : public chk_RiffInfo<niff::FourCC("INAM")> { };
