#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/HugePageMemory.h"

// One XML document built in memory and saved to a file in one piece. The MusicXML exporter creates one writer per
// output file, fills it from the first byte to the last and saves it. The writer knows nothing of MusicXML: it
// writes a declaration, a document type line, comments, and elements with attributes and text, indents every
// start tag with tabs on a line of its own (CR LF line ends), escapes the five XML special characters and writes
// the model's UTF-8 texts as UTF-8 code points.
//
// Calling rules the callers keep: an element opened with `keepOpen` takes its attributes next and then exactly one
// CloseStartTag; an element opened as empty ends with its CloseStartTag (at once when not kept open) and never gets
// EndElement; every other element ends with one EndElement.
class CXmlWriter {
public:
    // Bytes of the first block and the least step by which the block grows (it at least doubles).
    static constexpr std::size_t kBlockSize = 10240;

    CXmlWriter();
    CXmlWriter(const CXmlWriter&) = delete;
    CXmlWriter& operator=(const CXmlWriter&) = delete;
    ~CXmlWriter();

    // "<?xml version="1.0" encoding="UTF-8" standalone="yes|no"?>" and CR LF.
    void WriteXmlDeclaration(bool standalone);
    // "<!DOCTYPE ", the text unchanged, ">" and CR LF.
    void WriteDoctype(std::string_view text);
    // A comment of one line of 59 equals signs, CR LF around it: 72 bytes.
    void WriteSeparatorComment();

    // Starts an element on a new line indented by its open ancestors. Unless `keepOpen`, the start tag is
    // finished at once; an `empty` element is then written as "<name/>" and needs no EndElement.
    void OpenElement(std::string_view name, bool empty = false, bool keepOpen = false);
    // ' name="value"' with the value escaped and in UTF-8; only between OpenElement(keepOpen) and CloseStartTag.
    void WriteAttribute(std::string_view name, std::string_view value);
    void WriteIntAttribute(std::string_view name, std::int32_t value);
    // Finishes the innermost start tag: ">" or, for an empty element, "/>", which also ends the element.
    void CloseStartTag();
    // The model's UTF-8 text, escaped (see WriteEscapedCodePoint).
    void WriteText(std::string_view text);
    void WriteInt(std::int32_t value);
    // Ends the innermost element; an element with children gets its end tag on a line of its own.
    void EndElement();

    // An element holding one text, integer ("%i") or number with two decimals and a point ("%.2f") on one line.
    void WriteTextElement(std::string_view name, std::string_view text);
    void WriteIntElement(std::string_view name, std::int32_t value);
    void WriteDoubleElement(std::string_view name, double value);

    // Writes the document to a temporary file beside `path` and renames it over `path`, so that a failed save
    // leaves no partial file and keeps a file that was there. False on failure, with a message naming the file in
    // `error` when given.
    bool Save(const std::string& path, std::string* error = nullptr) const;

    // The document so far.
    std::string_view GetText() const { return { m_buffer.get(), m_length }; }
    std::size_t GetCapacity() const { return m_capacity; }
    std::size_t GetDepth() const { return m_open.size(); }

private:
    // An element whose end is still to come.
    struct ElementRecord {
        std::string name;
        bool startTagClosed = false;
        bool empty = false;
        bool hasChildren = false;
    };

    // Makes room for `n` more bytes with one spare byte after them.
    void Reserve(std::size_t n);
    void AppendBytes(std::string_view bytes);
    void AppendChar(char c);
    // CR LF and one tab per open element.
    void NewLineIndent();
    // One code point as XML text: the five special characters as entities, the rest in UTF-8. Code points that
    // XML 1.0 does not allow in a document (control characters other than tab, line feed and carriage return;
    // U+FFFE and U+FFFF) are dropped; a malformed UTF-8 sequence of the input arrives as U+FFFD.
    void WriteEscapedCodePoint(char32_t c);

    std::unique_ptr<char[], THugePageAwareDelete> m_buffer;  // in huge pages once it is large
    std::size_t m_length = 0;
    std::size_t m_capacity = 0;
    std::vector<ElementRecord> m_open; // innermost last
};
