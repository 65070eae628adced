/*
 * Builds small scores for the export tests and reads the exported text back. ScoreBuilder keeps
 * the score in its document: AddPart lays out the grid, the Add and Set calls put chunks into its
 * measures, and Finish derives the linked and timed state that has to be there before Export runs.
 * ParseXml turns the text into a tree of XmlNode, whose lookups answer references and pointers
 * into that tree, so the tree must outlive them. ValidationErrors instead runs xmllint on a file
 * already written.
 */
#include "tests/exchange/MusicXmlFixture.h"

#include <fstream>

#include <QProcess>
#include <QProcessEnvironment>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "exchange/XmlWriter.h"
#include "notation/BarlineChunk.h"
#include "notation/ClefChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/score/ScoreFixture.h"
#include "tests/support/TestFolders.h"

namespace musicxmltest {

std::string XmlNode::Attr(const std::string& attribute) const
{
    for (const auto& [key, value] : attributes) {
        if (key == attribute)
            return value;
    }
    return {};
}

bool XmlNode::HasAttr(const std::string& attribute) const
{
    for (const auto& entry : attributes) {
        if (entry.first == attribute)
            return true;
    }
    return false;
}

const XmlNode& XmlNode::Child(const std::string& childName) const
{
    // Shared by all failed lookups and never destroyed before the program ends, so the reference
    // stays valid. It has no children, so a chain such as Child("a").Child("b") ends here again
    // instead of crashing, and Has recognises it by its empty name.
    static const XmlNode none;
    for (const XmlNode& child : children) {
        if (child.name == childName)
            return child;
    }
    return none;
}

std::vector<const XmlNode*> XmlNode::Children(const std::string& childName) const
{
    std::vector<const XmlNode*> found;
    for (const XmlNode& child : children) {
        if (child.name == childName)
            found.push_back(&child);
    }
    return found;
}

std::vector<const XmlNode*> XmlNode::Find(const std::string& descendantName) const
{
    std::vector<const XmlNode*> found;
    for (const XmlNode& child : children) {
        // A match is listed before its own descendants and the search goes on below it, so nested
        // elements of the same name are found too.
        if (child.name == descendantName)
            found.push_back(&child);
        for (const XmlNode* below : child.Find(descendantName))
            found.push_back(below);
    }
    return found;
}

std::vector<std::string> XmlNode::ChildNames() const
{
    std::vector<std::string> names;
    for (const XmlNode& child : children)
        names.push_back(child.name);
    return names;
}

XmlNode ParseXml(const std::string& text)
{
    QXmlStreamReader reader(QByteArray::fromStdString(text));
    XmlNode root;
    // The path of open elements, with the nameless root at the bottom; the last entry takes the
    // next child or text.
    std::vector<XmlNode*> open{&root};
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            XmlNode node;
            node.name = reader.name().toString().toStdString();
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                node.attributes.emplace_back(attribute.name().toString().toStdString(),
                                             attribute.value().toString().toStdString());
            // Growing this list may move the earlier siblings, but those are closed and no longer
            // in the path. The pointer to the new element is taken after the insertion, when its
            // place is settled.
            open.back()->children.push_back(std::move(node));
            open.push_back(&open.back()->children.back());
        } else if (token == QXmlStreamReader::EndElement) {
            open.pop_back();
        } else if (token == QXmlStreamReader::Characters && !reader.isWhitespace()) {
            // Appended, since child elements can split the text into several pieces. Pieces of
            // pure white space, such as indentation, are dropped.
            open.back()->text += reader.text().toString().toStdString();
        }
    }
    // EXPECT records the failure but does not leave the function, so the empty node has to be
    // returned explicitly.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << " at line " << reader.lineNumber();
    if (reader.hasError() || root.children.empty())
        return {};
    return root.children.front();
}

std::string ValidationErrors(const std::filesystem::path& file)
{
    // The set's own catalog names the DTD by a system-id suffix, which the xmllint of Debian 12 does not resolve:
    // a catalog beside the file maps the public and system identifiers the export writes to the set's partwise.dtd,
    // whose parts resolve by their relative names. Nothing is fetched from the network.
    const std::filesystem::path dtd = testsupport::TestDataFile("musicxml-1.1/partwise.dtd");
    // The catalog stays in the folder afterwards, so a test that counts files there has to allow
    // for it.
    const std::filesystem::path catalog = file.parent_path() / "musicxml-1.1-catalog.xml";
    {
        // The block closes the stream, so the catalog is complete on disk before xmllint reads it.
        std::ofstream out(catalog, std::ios::binary);
        out << "<?xml version=\"1.0\"?>\n"
            << "<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">\n"
            << "  <public publicId=\"" << CMusicXmlWriter::kPublicId << "\" uri=\"file://" << dtd.string() << "\"/>\n"
            << "  <system systemId=\"" << CMusicXmlWriter::kSystemId << "\" uri=\"file://" << dtd.string() << "\"/>\n"
            << "</catalog>\n";
    }
    QProcess xmllint;
    // Starts from the system environment because the one set here replaces the whole environment
    // of the process, PATH included.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XML_CATALOG_FILES", QString::fromStdString(catalog.string()));
    xmllint.setProcessEnvironment(environment);
    xmllint.start("xmllint", {"--noout", "--valid", "--nonet", QString::fromStdString(file.string())});
    if (!xmllint.waitForStarted(10000))
        return "xmllint did not start (Debian package libxml2-utils)";
    xmllint.waitForFinished(120000);
    if (xmllint.exitStatus() != QProcess::NormalExit)
        return "xmllint did not finish";
    // The set's layout.dtd declares page-layout as (page-height, page-width, page-margins?, page-margins?), a
    // content model that is not deterministic; libxml2 reports that fault of the DTD at every page-layout element
    // (three lines: message, source line, caret). Those reports say nothing of the document and are left out.
    const QStringList lines = QString::fromUtf8(xmllint.readAllStandardError()).split('\n');
    std::string messages;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].contains("Content model of page-layout is not determinist")) {
            // Two lines here and one by the loop's own step make the three lines of a report.
            i += 2;
            continue;
        }
        if (!lines[i].isEmpty())
            messages += lines[i].toStdString() + "\n";
    }
    // Codes 3 and 4 are xmllint's validation errors. They remain when the page-layout reports were
    // the sole messages, so with nothing left they count as valid. Another code without a message
    // gets a text here, or it would pass for a valid file.
    if (messages.empty() && xmllint.exitCode() != 0 && xmllint.exitCode() != 3 && xmllint.exitCode() != 4)
        return "xmllint failed with exit code " + std::to_string(xmllint.exitCode());
    return messages;
}

std::int32_t OwnStaffWord(int steps)
{
    // The offset keeps steps below the bottom line from turning negative: -2 gives 32766 and 4
    // gives 32772. Steps from -32768 to 32767 stay within 16 bits and leave the 0x80000 bit alone.
    return 0x80000 | (32768 + steps);
}

ScoreBuilder::ScoreBuilder()
{
    m_document.SetScore(std::make_unique<CScore>());
}

ScoreBuilder::~ScoreBuilder() = default;

std::uint32_t ScoreBuilder::NewId()
{
    // fetch_add answers the value before the addition, so with the counter at 7 this gives 8,
    // which is also where the counter then stands.
    return Score().GetIdCounter().fetch_add(1) + 1;
}

CPart* ScoreBuilder::AddPart(int staves, int columns)
{
    CPart* part = scoretest::AddGridPart(Score(), staves, columns);
    CSystemManager& grid = *part->GetSystemManager();
    for (int k = 0; k < grid.GetSystemCount(); ++k) {
        for (int s = 0; s < grid.GetStaffCount(); ++s) {
            if (CMeasure* measure = grid.GetSystem(k)->GetMeasure(s))
                measure->SetVisible(true);
        }
    }
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        auto* clef = new CClefChunk(NewId(), CClefChunk::kTreble);
        clef->SetPosition(0);
        Measure(*part, s, 0).AddChunk(clef);
    }
    grid.NewTimeSignature(NewId(), grid.GetSystem(0))->SetValues(4, 4, false);
    grid.LinkTimeSignatures();
    return part;
}

CMeasure& ScoreBuilder::Measure(CPart& part, int staff, int column)
{
    CMeasure* measure = part.GetSystemManager()->GetSystem(column)->GetMeasure(staff);
    EXPECT_NE(measure, nullptr) << "staff " << staff << " column " << column;
    return *measure;
}

CStemChunk* ScoreBuilder::AddChord(CMeasure& measure, std::int32_t position, int code, int dots,
                                   std::vector<std::int32_t> words, int slot)
{
    // Each call makes a new event, even at a position already used. A second voice in the same
    // event goes through AddVoice.
    auto* event = new CVerticalEventChunk(NewId());
    event->SetPosition(position);
    measure.AddChunk(event);
    return AddVoice(*event, slot, code, dots, std::move(words));
}

CStemChunk* ScoreBuilder::AddVoice(CVerticalEventChunk& event, int slot, int code, int dots,
                                   std::vector<std::int32_t> words)
{
    auto* stem = new CStemChunk(NewId(), code, dots);
    event.AddVoiceChunk(stem, slot);
    for (std::int32_t word : words)
        stem->AddNote(NewId(), word);
    return stem;
}

CRestChunk* ScoreBuilder::AddRest(CMeasure& measure, std::int32_t position, int code, int dots, int slot)
{
    auto* event = new CVerticalEventChunk(NewId());
    event->SetPosition(position);
    measure.AddChunk(event);
    auto* rest = new CRestChunk(NewId(), code, dots);
    event->AddVoiceChunk(rest, slot);
    return rest;
}

void ScoreBuilder::SetTime(CPart& part, int column, int numerator, int denominator)
{
    CSystemManager& grid = *part.GetSystemManager();
    grid.NewTimeSignature(NewId(), grid.GetSystem(column))->SetValues(numerator, denominator, false);
    grid.LinkTimeSignatures();
}

void ScoreBuilder::SetKey(CPart& part, int staff, int column, int count, int kind)
{
    // The key goes into the measure of one staff and is not linked here; Finish does that, whereas
    // SetTime links its signature at once.
    auto* key = new CKeySignatureChunk(NewId());
    key->SetValues(static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(kind), 0);
    key->AddMeasure(&Measure(part, staff, column));
}

void ScoreBuilder::Finish(CPart& part)
{
    // To be called again after later edits. The clef and key chains of all staves are brought up
    // to date before the measures are updated, and measure numbers and pages come last.
    CSystemManager& grid = *part.GetSystemManager();
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        CStaff* staff = grid.GetStaff(s);
        staff->UpdateClefChains();
        staff->LinkKeySignatures();
        staff->BuildSpanningSegments();
    }
    for (int k = 0; k < grid.GetSystemCount(); ++k) {
        for (int s = 0; s < grid.GetStaffCount(); ++s) {
            if (CMeasure* measure = grid.GetSystem(k)->GetMeasure(s)) {
                measure->UpdateVerticalEvents();
                measure->UpdateAccidentals();
            }
        }
    }
    part.RenumberMeasures();
    Score().Repaginate();
}

std::string ScoreBuilder::Export(int index, const TMusicXmlOptions& options)
{
    // The text is collected in the local CXmlWriter and copied out before that goes away. The date
    // has to be set before WriteDocument to appear in the text.
    CMusicXmlWriter writer(Score(), "out.xml", options);
    writer.SetEncodingDate({2026, 3, 4});
    CXmlWriter xml;
    writer.WriteDocument(xml, index);
    return std::string(xml.GetText());
}

std::vector<const XmlNode*> MeasuresOf(const XmlNode& document, const std::string& id)
{
    for (const XmlNode* part : document.Children("part")) {
        if (part->Attr("id") == id)
            return part->Children("measure");
    }
    // A missing part fails the test but still returns, with an empty list.
    ADD_FAILURE() << "no part " << id;
    return {};
}

}  // namespace musicxmltest
