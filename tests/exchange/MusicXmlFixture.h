#pragma once

// Scores for the MusicXML export tests, built by hand in a document of their own, and a small reader of the
// exported text (Qt's XML stream reader) into a tree that tests query by element names.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "exchange/MusicXmlWriter.h"
#include "score/Score.h"
#include "shell/Parlivento4Doc.h"
#include "undo/OperationTransaction.h"

class CMeasure;
class CPart;
class CRestChunk;
class CStemChunk;
class CVerticalEventChunk;

namespace musicxmltest {

// One element of a parsed document: its name, attributes, text and child elements in order.
struct XmlNode {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;
    std::vector<XmlNode> children;

    // The attribute's value, "" when missing; whether it is there.
    std::string Attr(const std::string& attribute) const;
    bool HasAttr(const std::string& attribute) const;
    // The first child of that name (a node with an empty name when none), all children of that name.
    const XmlNode& Child(const std::string& childName) const;
    std::vector<const XmlNode*> Children(const std::string& childName) const;
    // The text of the first child of that name.
    std::string ChildText(const std::string& childName) const { return Child(childName).text; }
    bool Has(const std::string& childName) const { return !Child(childName).name.empty(); }
    // Every descendant of that name, in document order.
    std::vector<const XmlNode*> Find(const std::string& descendantName) const;
    // The names of the children, in order.
    std::vector<std::string> ChildNames() const;
};

// Parses a document; fails the calling test (and answers an empty node) when it is not well formed.
XmlNode ParseXml(const std::string& text);

// Validates a file against the MusicXML 1.1 DTD set of tests/data through its catalog, offline. Answers xmllint's
// messages, empty when the file is valid.
std::string ValidationErrors(const std::filesystem::path& file);

// A note position word on the own staff, `steps` half spaces above the bottom line.
std::int32_t OwnStaffWord(int steps);

// A score document with builders for parts, signatures, notes and rests. Ids come from the score's counter.
class ScoreBuilder {
public:
    ScoreBuilder();
    ~ScoreBuilder();

    CScore& Score() { return *m_document.GetScore(); }
    // A part of `staves` main staves and `columns` columns, each measure visible, a treble clef at the start of
    // every staff and 4/4 in the first column.
    CPart* AddPart(int staves, int columns);
    std::uint32_t NewId();

    CMeasure& Measure(CPart& part, int staff, int column);
    // A vertical event at the position (0..32768) with a stem of the duration code and dots in the voice slot,
    // holding one note per position word.
    CStemChunk* AddChord(CMeasure& measure, std::int32_t position, int code, int dots, std::vector<std::int32_t> words,
                         int slot = 0);
    CRestChunk* AddRest(CMeasure& measure, std::int32_t position, int code, int dots, int slot = 0);
    // Puts a further voice into an existing event.
    CStemChunk* AddVoice(CVerticalEventChunk& event, int slot, int code, int dots, std::vector<std::int32_t> words);
    // The signature of a column (replacing the one in effect from it on).
    void SetTime(CPart& part, int column, int numerator, int denominator);
    // A key signature starting in the measure: count, and kind 0x80 sharps or 0x20 flats.
    void SetKey(CPart& part, int staff, int column, int count, int kind);
    // After building: clef chains, key chains, timing of every measure, measure numbers and the page layout.
    void Finish(CPart& part);

    // Runs `edit` in a transaction that records nothing (the creation calls change the score at once).
    template <class Edit>
    void WithTransaction(Edit edit)
    {
        COperationTransaction transaction(&m_document, nullptr, &Score().GetIdCounter());
        transaction.SetExplicitScore(&Score());
        transaction.Begin(0);
        edit(transaction);
        transaction.End();
    }

    // The document of score part `index` as the exporter writes it, with fixed options and date.
    std::string Export(int index = 0, const TMusicXmlOptions& options = TMusicXmlOptions{});

private:
    CParlivento4Doc m_document;
};

// The measures of part `id` (or of the first part) of a parsed document.
std::vector<const XmlNode*> MeasuresOf(const XmlNode& document, const std::string& id = "P1");

}  // namespace musicxmltest
