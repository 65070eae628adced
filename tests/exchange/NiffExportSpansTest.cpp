// The NIFF export of objects over several events (beams, tuplets, ties, slurs, hairpins, octave signs, trills),
// of dynamics and tempo texts, and of lyrics.

#include <set>

#include "notation/AccelerandoChunk.h"
#include "notation/All8ChunkData.h"
#include "notation/ArpeggioChunk.h"
#include "undo/ArpeggioOperations.h"
#include "notation/BeamChunkData.h"
#include "notation/CrescendoChunk.h"
#include "notation/DynaSymbolChunk.h"
#include "notation/GlissChunkData.h"
#include "notation/HairpinChunk.h"
#include "notation/SimpleMeasureChunk.h"
#include "notation/TempoSymbolChunk.h"
#include "notation/TextChunk.h"
#include "notation/TieChunkData.h"
#include "notation/TrillChunkData.h"
#include "notation/TupletChunkData.h"
#include "render/PageSystem.h"
#include "render/ScorePage.h"
#include "score/Measure.h"
#include "tests/exchange/NiffExportFixture.h"

using namespace niffexport_test;

namespace {

// The string-table offset of `text` in the file just built, or -1.
std::int32_t Offset(ExportDocument& doc, const std::string& text)
{
    // Answers from the first string table among the chunks. The -1 returned without a table is
    // also the value a node stores when it has no text, so a caller comparing the two should first
    // check that the result is not negative.
    for (const TSeen& each : doc.Chunks())
        if (const auto* table = dynamic_cast<const chk_StringTbl*>(each.object))
            return table->FindString(text);
    return -1;
}

// The separator decides whether the word goes on: '-' ties this syllable to the next event's, ' '
// ends the word. The verse is passed twice, inside the entry and as the slot it is stored in, and
// the two must agree.
void Lyric(CVerticalEventChunk* event, const std::string& text, char separator, int verse = 0)
{
    event->SetLyric(CLyricEntry(text, separator, static_cast<std::uint8_t>(verse)), verse);
}

} // namespace

TEST(NiffExportSpansTest, HyphenatedWordIsJoinedInFfinAndSplitInNiff)
{
    // The same two syllables go through both exporters, each time in a new document, so nothing
    // from the first pass reaches the second.
    for (bool ffin : { true, false }) {
        ExportDocument doc(1, 1);
        Lyric(doc.Stem(0, 2000, 4)->GetOwnerEvent(), "la", '-');
        Lyric(doc.Stem(0, 8000, 4)->GetOwnerEvent(), "lo", ' ');
        doc.Finish();
        CEMF_FIN::TOptions options;
        options.longForms = true;  // NIFF of type 4
        ASSERT_EQ(ffin ? doc.ExportFfin() : doc.Export(options), CEMF_FIN::kOk);
        const std::vector<TSeen> lyrics = OfKind(Staff(doc.Chunks(), 0), "lyrc");
        ASSERT_EQ(lyrics.size(), 2u);
        // The text searched for has six characters, a backslash and a hyphen standing between the
        // syllables. Both file kinds keep this joined word in the string table; they differ only
        // in how the lyric nodes refer to it.
        const std::int32_t joined = Offset(doc, "la\\-lo");
        // Without this check a word absent from the table would give -1, which could match a node
        // that has no text.
        ASSERT_GE(joined, 0);
        if (ffin) {
            // In FFIN the first node speaks for the whole word: it holds the text offset and, in
            // tag 28, the number of nodes. The second holds -1 for its text and is tied to the
            // first only by the id in tag 18.
            EXPECT_EQ(lyrics[0].Short(0), joined);
            EXPECT_EQ(lyrics[0].Byte(2), 0);
            EXPECT_EQ(lyrics[0].TagShort(28), 2);
            const std::int16_t id = lyrics[0].TagShort(18);
            EXPECT_GE(id, 0);
            EXPECT_EQ(lyrics[1].Short(0), -1);
            EXPECT_EQ(lyrics[1].Byte(2), 0);
            EXPECT_EQ(lyrics[1].TagShort(18), id);
        } else {
            // Long forms: a LONG text offset, then the verse.
            const auto& first = lyrics[0].Fixed()->GetBytes();
            // The offset is stored with its highest byte first, so the bytes 0, 0, 1, 4 would read
            // as 260. It fills bytes 0 to 3, which moves the verse from byte 2 to byte 4.
            EXPECT_EQ((first[0] << 24) | (first[1] << 16) | (first[2] << 8) | first[3], joined);
            // Verse 0 of the score is written as 1 here, while the FFIN branch expects the same
            // verse as 0.
            EXPECT_EQ(lyrics[0].Byte(4), 1);
            // The first syllable of a NIFF word has neither id nor node count, and the second
            // reads -1 as its id, so no id links the two nodes.
            EXPECT_FALSE(lyrics[0].Has(18));
            EXPECT_FALSE(lyrics[0].Has(28));
            EXPECT_EQ(lyrics[1].Byte(4), 1);
            EXPECT_EQ(lyrics[1].TagShort(18), -1);
        }
        // Tag 3 holds the four letters of the chunk kind that the lyric is anchored to, here the
        // time slice and not a stem or note.
        for (const TSeen& lyric : lyrics)
            EXPECT_EQ(lyric.Tag(3)->GetBytes(), std::vector<std::uint8_t>({ 't', 'm', 's', 'l' }));
    }
}

TEST(NiffExportSpansTest, WordEndsAtItsLastSyllableAndTheNextWordStandsAlone)
{
    ExportDocument doc(1, 1);
    Lyric(doc.Stem(0, 2000, 4)->GetOwnerEvent(), "Hal", '-');
    Lyric(doc.Stem(0, 8000, 4)->GetOwnerEvent(), "lo", ' ');
    Lyric(doc.Stem(0, 14000, 4)->GetOwnerEvent(), "du", ' ');
    doc.Finish();
    ASSERT_EQ(doc.ExportFfin(), CEMF_FIN::kOk);
    const std::vector<TSeen> lyrics = OfKind(Staff(doc.Chunks(), 0), "lyrc");
    ASSERT_EQ(lyrics.size(), 3u);
    // "Hal" ends with '-' and so takes in "lo". The space after "lo" closes the word, which is why
    // "du" begins a new one with its own text offset.
    EXPECT_EQ(lyrics[0].Short(0), Offset(doc, "Hal\\-lo"));
    EXPECT_EQ(lyrics[1].Short(0), -1);
    EXPECT_EQ(lyrics[2].Short(0), Offset(doc, "du"));
    // A word of one syllable has no further nodes to announce, so the count tag is left out
    // altogether instead of being written as 1.
    EXPECT_FALSE(lyrics[2].Has(28));
}

TEST(NiffExportSpansTest, SeparateSyllablesCarryTheirIdAlone)
{
    ExportDocument doc(1, 1);
    Lyric(doc.Stem(0, 2000, 4)->GetOwnerEvent(), "la", '-');
    Lyric(doc.Stem(0, 8000, 4)->GetOwnerEvent(), "lo", ' ');
    CEMF_FIN::TOptions options;
    // The input is that of the first test, but with this option each node keeps its own text and
    // no joined word is expected.
    options.separateSyllables = true;
    const std::vector<TSeen> lyrics = OfKind(ExportStaff(doc, 0, options), "lyrc");
    ASSERT_EQ(lyrics.size(), 2u);
    EXPECT_EQ(lyrics[0].Short(0), Offset(doc, "la"));
    EXPECT_EQ(lyrics[1].Short(0), Offset(doc, "lo"));
    for (const TSeen& lyric : lyrics) {
        EXPECT_EQ(lyric.TagShort(18), -1);
        EXPECT_FALSE(lyric.Has(28));
    }
}

TEST(NiffExportSpansTest, BeamNodesShareOneId)
{
    ExportDocument doc(1, 1);
    std::vector<CStemChunk*> stems;
    // The stems stand at 2000, 8000 and 14000.
    for (int e = 0; e < 3; ++e)
        stems.push_back(doc.Stem(0, 2000 + 6000 * e, 5));
    auto* beam = new CBeamChunkData(doc.NewId());
    beam->SetStaff(&doc.Staff());
    for (CStemChunk* stem : stems)
        beam->AddStem(stem);
    // The beam has to be known to its stems and hold all three before the export; otherwise the
    // node checks below would fail for a reason that has nothing to do with the exporter.
    ASSERT_NE(stems[0]->GetBeam(), nullptr);
    ASSERT_EQ(stems[0]->GetBeam()->GetStemCount(), 3);
    const std::vector<TSeen> staff = ExportStaff(doc);
    const std::vector<TSeen> beams = OfKind(staff, "beam");
    ASSERT_EQ(beams.size(), 3u);
    // Only the first node gives the number of nodes. The others are recognised by its id, so a
    // reader can tell from the first node when the beam is complete.
    EXPECT_EQ(beams[0].TagShort(28), 3);
    EXPECT_FALSE(beams[1].Has(28));
    EXPECT_EQ(beams[1].TagShort(18), beams[0].TagShort(18));
    EXPECT_EQ(beams[2].TagShort(18), beams[0].TagShort(18));
    // Beamed stems have no flags.
    for (const TSeen& stem : OfKind(staff, "stem"))
        EXPECT_FALSE(stem.Has(27));
}

TEST(NiffExportSpansTest, TieNodesOnOneLineAndAcrossLines)
{
    // The first pass keeps both notes on one line. The second widens the two systems so that the
    // tie has to cross a line break.
    for (bool acrossLines : { false, true }) {
        ExportDocument doc(1, 2);
        if (acrossLines)
            for (int k = 0; k < 2; ++k)
                doc.Grid().GetSystem(k)->SetWidth(100000);  // wider than a page: one column per line
        CStemChunk* from = doc.Stem(0, 8000, 4);
        CStemChunk* to = doc.Stem(1, 8000, 4);
        CTieChunkData* tie = doc.AddTie(from->GetNote(0), to->GetNote(0));
        tie->SetProperty(CTieChunkData::kDirectionProperty, 1);
        doc.Finish();
        ASSERT_EQ(doc.Export(), CEMF_FIN::kOk);
        const std::vector<TSeen> all = doc.Chunks();
        const std::vector<TSeen> ties = OfKind(all, "tie ");
        // A line break cuts the tie into two pieces with a start and an end node each, hence four
        // nodes: 0 and 1 on the first line, 2 and 3 on the second.
        ASSERT_EQ(ties.size(), acrossLines ? 4u : 2u);
        const std::int16_t id = ties[0].TagShort(18);
        for (const TSeen& node : ties)
            EXPECT_EQ(node.TagShort(18), id);
        // The count covers the whole tie and not one line's piece, so it is 4 across lines, in
        // keeping with the id that all four nodes share.
        EXPECT_EQ(ties[0].TagShort(28), acrossLines ? 4 : 2);
        // The expected value is taken from the tie itself, 2 below and 1 above, so the check holds
        // whichever way the direction property set above turns out.
        EXPECT_EQ(ties[0].Tag(44)->GetBytes().at(0), tie->IsBelow() ? 2 : 1);
        if (acrossLines) {
            EXPECT_EQ(OfKind(Staff(all, 0), "tie ").size(), 2u);
            EXPECT_TRUE(ties[1].Has(25));
            // At the break the first piece runs 60 to the right of its anchor and the second
            // begins 60 to the left of its own, so both visibly point across the break. The final
            // node sits at its anchor with offset 0.
            EXPECT_EQ(ties[1].TagShort(1), 60);
            EXPECT_TRUE(ties[2].Has(26));
            EXPECT_EQ(ties[2].TagShort(1), -60);
            EXPECT_EQ(ties[3].TagShort(1), 0);
        }
    }
}

TEST(NiffExportSpansTest, SlurHairpinAndOctaveNodes)
{
    ExportDocument doc(1, 1);
    doc.Stem(0, 2000, 4);
    doc.Stem(0, 12000, 4);
    doc.Stem(0, 22000, 4);
    // The slur encloses all three stems, from 1500 before the first at 2000 to 22500 after the
    // last at 22000. The octave sign below does the same, while the hairpin ends at 12500, just
    // past the second stem.
    doc.AddSlur(0, 1500, 0, 22500);
    doc.AddSpan(new CHairpinChunkData(doc.NewId(), 1), "dyn[", 0, 1800, "dyn]", 0, 12500);
    doc.AddSpan(new CAll8ChunkData(doc.NewId(), 5), "al8[", 0, 1900, "al8]", 0, 22800);
    const std::vector<TSeen> staff = ExportStaff(doc);

    const std::vector<TSeen> slurs = OfKind(staff, "slur");
    ASSERT_EQ(slurs.size(), 2u);
    // Each of the two nodes carries one control point of the curve: tag 6 on the start node and
    // tag 5 on the end node.
    EXPECT_EQ(slurs[0].TagShort(28), 2);
    EXPECT_TRUE(slurs[0].Has(44));
    EXPECT_TRUE(slurs[0].Has(6));
    EXPECT_TRUE(slurs[1].Has(5));
    // The first control point lies right of the start, the second left of the end; the end lies right of the
    // start node's stem.
    EXPECT_GT(slurs[0].TagShort(6, 0), 0);
    EXPECT_LT(slurs[1].TagShort(5, 0), 0);
    EXPECT_GT(slurs[1].TagShort(1, 0), slurs[0].TagShort(1, 0));
    EXPECT_EQ(slurs[1].TagShort(18), slurs[0].TagShort(18));

    const std::vector<TSeen> hairpins = OfKind(staff, "hrpn");
    ASSERT_EQ(hairpins.size(), 2u);
    // The hairpin made with kind 1 is written as 2 on its start node. The end node holds 0, so the
    // kind has to be read from the start.
    EXPECT_EQ(hairpins[0].Byte(0), 2);
    EXPECT_EQ(hairpins[0].TagShort(28), 2);
    EXPECT_EQ(hairpins[1].Byte(0), 0);
    EXPECT_EQ(hairpins[1].TagShort(18), hairpins[0].TagShort(18));

    const std::vector<TSeen> octaves = OfKind(staff, "octv");
    ASSERT_EQ(octaves.size(), 2u);
    EXPECT_EQ(octaves[0].Byte(0), 1);
    EXPECT_EQ(octaves[0].Byte(1), 1);
    // As with the kind bytes, the text belongs to the start node alone; the end node stores -1 in
    // its place.
    EXPECT_EQ(octaves[0].Short(3), Offset(doc, "8va"));
    EXPECT_EQ(octaves[1].Byte(0), 0);
    EXPECT_EQ(octaves[1].Short(3), -1);
    EXPECT_EQ(octaves[1].TagShort(18), octaves[0].TagShort(18));

    // Every multi-node object of the file has an id of its own.
    std::set<int> ids { slurs[0].TagShort(18), hairpins[0].TagShort(18), octaves[0].TagShort(18) };
    // A set drops equal values, so a size of 3 proves that the three ids differ.
    EXPECT_EQ(ids.size(), 3u);
}

TEST(NiffExportSpansTest, TupletDescribesItsRatioAndNodes)
{
    ExportDocument doc(1, 1);
    for (int e = 0; e < 3; ++e)
        doc.Stem(0, 2000 + 5000 * e, 5);
    // The span from 1500 to 13000 encloses the stems at 2000, 7000 and 12000, which gives the
    // three members checked after the export.
    auto* tuplet = doc.AddSpan(new CTupletChunkData(doc.NewId()), "tup[", 0, 1500, "tup]", 0, 13000);
    const std::vector<TSeen> staff = ExportStaff(doc);
    ASSERT_EQ(tuplet->GetMembers().size(), 3u);
    const std::vector<TSeen> nodes = OfKind(staff, "tupl");
    ASSERT_EQ(nodes.size(), 2u);
    const tag* description = nodes[0].Tag(45);
    ASSERT_NE(description, nullptr);
    // Read as pairs with the high byte first, the description starts 3, 1, 2, 1: three notes in
    // the time of two. Two zero bytes close it.
    EXPECT_EQ(description->GetBytes(), std::vector<std::uint8_t>({ 0, 3, 0, 1, 0, 2, 0, 1, 0, 0 }));
    // The count is 4 although two tuplet chunks are written, so unlike the slur's it cannot be
    // read as the number of chunks.
    EXPECT_EQ(nodes[0].TagShort(28), 4);
    EXPECT_EQ(nodes[1].TagShort(18), nodes[0].TagShort(18));
}

TEST(NiffExportSpansTest, DynamicsAndTempoWords)
{
    // Indexed by the kind of the dynamic mark: kind 1 is written as 17, kind 3 as 2. The order is
    // that of the score's kinds, so the codes do not rise steadily.
    const std::uint8_t codes[] = { 0, 17, 19, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 1, 10, 20 };
    ExportDocument doc(1, 1);
    for (int kind = 0; kind < 16; ++kind) {
        auto* mark = new CDynaSymbolChunk(doc.NewId(), kind);
        // Positions rise with the kind, from 100 to 1600, so the marks are exported in the order
        // of their kinds and can be compared by index below.
        mark->SetPosition(100 + kind * 100);
        doc.At(0).AddChunk(mark);
    }
    auto* word = new CTempoSymbolChunk(doc.NewId(), 4);
    word->SetPosition(3000);
    doc.At(0).AddChunk(word);
    doc.Stem(0, 8000, 4);
    // Crescendo and decrescendo words.
    doc.AddSpan(new CCrescendoChunkData(doc.NewId(), 1), "cre[", 0, 9000, "cre]", 0, 9500);
    doc.AddSpan(new CCrescendoChunkData(doc.NewId(), 2), "cre[", 0, 10000, "cre]", 0, 10500);
    const std::vector<TSeen> staff = ExportStaff(doc);
    const std::vector<TSeen> dynamics = OfKind(staff, "dynm");
    // Sixteen marks and the two words. A crescendo word gives a single chunk, although it is a
    // span with a start and an end.
    ASSERT_EQ(dynamics.size(), 18u);
    for (int kind = 0; kind < 16; ++kind)
        EXPECT_EQ(dynamics[static_cast<std::size_t>(kind)].Byte(0), codes[kind]) << kind;
    // The words share the codes of marks 1 and 2 in the table above, so a dynamic sign and a word
    // can end up as the same code.
    EXPECT_EQ(dynamics[16].Byte(0), 17);
    EXPECT_EQ(dynamics[17].Byte(0), 19);
    const std::vector<TSeen> tempos = OfKind(staff, "tmpo");
    ASSERT_EQ(tempos.size(), 1u);
    EXPECT_EQ(tempos[0].Short(0), Offset(doc, "Andante"));
    EXPECT_EQ(tempos[0].Short(6), 0);
}

TEST(NiffExportSpansTest, ShortAndLongTrills)
{
    // The second note stands at 12000. A trill ending at 4000 stops before it, one ending at 20000
    // runs past it.
    for (bool reaching : { false, true }) {
        ExportDocument doc(1, 1);
        doc.Stem(0, 2000, 4);
        doc.Stem(0, 12000, 4);
        auto* trill = doc.AddSpan(new CTrillChunkData(doc.NewId()), "tri[", 0, 1900, "tri]", 0,
                                  reaching ? 20000 : 4000);
        trill->SetAccidental(32);
        const std::vector<TSeen> staff = ExportStaff(doc);
        const std::vector<TSeen> ornaments = OfKind(staff, "ornm");
        ASSERT_EQ(ornaments.size(), reaching ? 2u : 1u);
        // The length changes both code and form: a short trill is one chunk of code 7 without id
        // or count, a reaching one has code 10 and a second node under the same id.
        EXPECT_EQ(ornaments[0].Short(0), reaching ? 10 : 7);
        EXPECT_EQ(ornaments[0].Has(18), reaching);
        EXPECT_EQ(ornaments[0].Has(28), reaching);
        if (reaching) {
            EXPECT_EQ(ornaments[1].TagShort(18), ornaments[0].TagShort(18));
        }
        const std::vector<TSeen> accidentals = OfKind(staff, "acdl");
        // The trill's accidental appears once, even when the trill has two nodes. Value 32 is
        // written as 2, and tag 38 is expected on it.
        ASSERT_EQ(accidentals.size(), 1u);
        EXPECT_EQ(accidentals[0].Byte(0), 2);
        EXPECT_TRUE(accidentals[0].Has(38));
    }
}

TEST(NiffExportSpansTest, TextBlocksRehearsalMarksPedalsAndTempoChanges)
{
    ExportDocument doc(1, 1);
    doc.Stem(0, 2000, 4);
    doc.Stem(0, 16000, 4);
    auto* text = new CTextChunk(doc.NewId());
    CTextLines lines;
    lines.lines = { "first", "second" };
    lines.style = 2;
    text->SetLines(lines);
    CRecordingDevice device;
    // The text needs a measured height before the export, because the vertical order of its two
    // lines is compared further down.
    text->MeasureText(device, doc.Score().GetTextStyles());
    ASSERT_GT(text->GetHeight(), 0);
    text->SetPosition(5000);
    doc.At(0).AddChunk(text);
    auto* rehearsal = new CRehearsalChunk(doc.NewId(), 3);
    rehearsal->SetPosition(6000);
    doc.At(0).AddChunk(rehearsal);
    auto* pedal = new CPedalChunk(doc.NewId(), 1);
    pedal->SetPosition(7000);
    doc.At(0).AddChunk(pedal);
    doc.AddSpan(new CAccelerandoChunkData(doc.NewId(), 3), "acc[", 0, 12000, "acc]", 0, 15000);
    const std::vector<TSeen> staff = ExportStaff(doc);

    const std::vector<TSeen> texts = OfKind(staff, "text");
    ASSERT_EQ(texts.size(), 3u);  // the staff name and the two lines
    // A block is split into one text chunk per line, each with its own string. Both keep the order
    // of the lines, and the second is placed further along the vertical axis.
    EXPECT_EQ(texts[1].Short(0), Offset(doc, "first"));
    EXPECT_EQ(texts[2].Short(0), Offset(doc, "second"));
    EXPECT_EQ(texts[1].TagShort(13), 2);
    EXPECT_LT(texts[1].TagShort(1, 2), texts[2].TagShort(1, 2));

    // The rehearsal mark is exported as a fingering chunk, with kind 3 written as 4, and is
    // anchored to the time slice.
    const TSeen fingering = OfKind(staff, "fing").at(0);
    EXPECT_EQ(fingering.Byte(0), 4);
    EXPECT_EQ(fingering.Tag(3)->GetBytes(), std::vector<std::uint8_t>({ 't', 'm', 's', 'l' }));
    EXPECT_EQ(OfKind(staff, "pdlp").at(0).Byte(0), 1);

    // The tempo change word lies nearer the second event than the first: it follows that event's time slice.
    const std::vector<TSeen> tempos = OfKind(staff, "tmpo");
    ASSERT_EQ(tempos.size(), 1u);
    EXPECT_EQ(tempos[0].Short(0), Offset(doc, "accel."));
    // The ids are searched as one text, so a match means that the tempo directly follows a time
    // slice. The word starts at 12000, which is 4000 from the second event and 10000 from the
    // first.
    const std::string ids = Ids(staff);
    EXPECT_NE(ids.find("tmsl tmpo"), std::string::npos) << ids;
}

TEST(NiffExportSpansTest, GlissandoAndArpeggioAnchorToTheirNoteHead)
{
    ExportDocument doc(1, 1);
    CStemChunk* chord = doc.Stem(0, 2000, 4, 0, { 0, 4 });
    CStemChunk* target = doc.Stem(0, 12000, 4, 0, { 8 });
    // The chord's lower note has a parenthesised flat and starts the glissando.
    chord->GetNote(0)->SetAccidental(36);
    auto* gliss = new CGlissChunkData(doc.NewId());
    gliss->SetStaff(&doc.Staff());
    ASSERT_TRUE(gliss->AddNote(chord->GetNote(0)));
    ASSERT_TRUE(gliss->AddNote(target->GetNote(0)));
    // Both notes have to be in the glissando before its segments are built between them. The
    // score's counter is handed over for the ids this needs.
    gliss->BuildSegments(&doc.Score().GetIdCounter());
    // Creating the arpeggio and changing its range are both undoable steps, so they must lie
    // between Begin and End.
    doc.Transaction().Begin(44118);
    CArpeggioChunk* arpeggio = CreateArpeggioWithUndo(doc.Transaction(), chord->GetOwnerEvent(), 0);
    ASSERT_NE(arpeggio, nullptr);
    arpeggio->SetRangeWithUndo(doc.Transaction(), kOwnStaff | 0x8004, kOwnStaff | 0x8000);
    doc.Transaction().End();
    const std::vector<TSeen> staff = ExportStaff(doc);

    const std::vector<TSeen> glissandos = OfKind(staff, "glis");
    ASSERT_EQ(glissandos.size(), 2u);
    // Tag 3 names the chunk an object hangs on. The parenthesis of the accidental stands between
    // the note head and the glissando, so the anchor is that chunk; the arpeggio below in turn
    // anchors to the glissando.
    EXPECT_EQ(glissandos[0].Tag(3)->GetBytes(), std::vector<std::uint8_t>({ 'p', 'r', 'e', 'n' }));
    EXPECT_EQ(glissandos[1].TagShort(18), glissandos[0].TagShort(18));
    EXPECT_FALSE(glissandos[1].Has(3));

    // Two arpeggio nodes, at the chord's first and last note, sharing an id; the first follows the glissando.
    const std::vector<TSeen> arpeggios = OfKind(staff, "arpg");
    ASSERT_EQ(arpeggios.size(), 2u);
    EXPECT_EQ(arpeggios[0].Tag(3)->GetBytes(), std::vector<std::uint8_t>({ 'g', 'l', 'i', 's' }));
    EXPECT_EQ(arpeggios[1].TagShort(18), arpeggios[0].TagShort(18));
    EXPECT_NE(arpeggios[0].TagShort(18), glissandos[0].TagShort(18));
}
