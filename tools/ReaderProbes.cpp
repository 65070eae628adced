/*
 * Looks up a kind name in one table and runs the probe listed there, which drives one reader over
 * the file and turns the outcome into a bool and a line of text. ReadFile, KnownKinds and
 * IsKnownKind all walk the table that Probes returns, so a new kind needs a probe and a row and
 * nothing else. A probe sets up the objects its reader needs, checks each stage before starting
 * the next, and puts either counts or a reason into the summary. The text gathered from the image
 * loader is the one piece of state the probes share here, and ReadPages resets it on entry.
 */
#include "tools/ReaderProbes.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "core/DataFiles.h"
#include "core/drums/DrumData.h"
#include "core/instruments/InstrumentNames.h"
#include "core/instruments/InstrumentTemplateTable.h"
#include "core/newscore/SystemTemplates.h"
#include "core/textstyles/ExpressionTexts.h"
#include "core/textstyles/TextStyles.h"
#include "exchange/NiffImport.h"
#include "image/ImgBitmap.h"
#include "image/ImgFile.h"
#include "midi/Midi.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midi/convert/MidiToScoreSession.h"
#include "platform/ScriptedUi.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/SystemManager.h"
#include "score/EnfRecordFactory.h"
#include "core/EnfStream.h"
#include "shell/Parlivento4Doc.h"
#include "undo/OperationTransaction.h"
#include "score/ScoreObject.h"

namespace readerprobes {

namespace {

using Probe = std::function<bool(const std::string& path, std::string& summary)>;

// The message hook gets no context argument, so the text has to be collected at namespace level.
// Calls of ReadPages must not overlap, or their messages would mix.
std::string g_imageMessages;

// Only messages of level 1 are kept, one per line as "name: text". A null name leaves the part
// before the colon empty, and vsnprintf cuts text longer than 511 characters to fit the buffer.
void CollectImageMessage(const char* name, int level, const char* format, std::va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    if (level == 1)
        g_imageMessages += std::string(name ? name : "") + ": " + text + "\n";
}

// The model alone, as the reader fills it before the document takes it over.
bool ReadMidi(const std::string& path, std::string& summary)
{
    // The unique_ptr keeps ownership for the whole function; the raw pointer is only for filling
    // and reading the model.
    auto model = std::make_unique<CMidi>();
    CMidi* midi = model.get();
    CMidiFileReader reader(path);
    if (!reader.Read(midi)) {
        summary = reader.FormatFailure();
        return false;
    }
    // Measures are added up over all tracks, not taken once per piece: two tracks of 10 measures
    // each are reported as 20 measures.
    int tracks = 0;
    int measures = 0;
    for (int p = 0; p < midi->GetPartCount(); ++p) {
        const CMidiPart* part = midi->GetPart(p);
        tracks += part->GetTrackCount();
        for (int t = 0; t < part->GetTrackCount(); ++t)
            measures += part->GetTrack(t)->GetMeasureCount();
    }
    summary = std::to_string(midi->GetPartCount()) + " parts, " + std::to_string(tracks) + " tracks, " +
              std::to_string(measures) + " measures";
    // A file can be accepted and still carry a warning, so the warning joins the summary and the
    // result stays true.
    if (const std::string warning = reader.FormatWarning(); !warning.empty())
        summary += "; " + warning;
    return true;
}

// A file that can't be opened gives an empty vector, the same as an empty file, so it is left to
// the reader behind it to refuse the input. Binary mode keeps line-end translation from changing
// bytes.
std::vector<std::uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A stream reader over the bytes of a file that hold no file header, as the score file's records and sets do
// after it.
std::unique_ptr<CEnfReader> StreamOver(const std::string& path, CParlivento4Doc* document)
{
    // `document` may be null: ReadSettingSets passes none, while ReadRecordStream passes its own.
    return std::make_unique<CEnfReader>(FileBytes(path), document);
}

// A MIDI file read and converted into notation in a new score, as the conversion command does it.
bool ConvertMidi(const std::string& path, std::string& summary)
{
    // The source document is declared before the reader and the session, so it and the model it
    // takes over outlive both. The raw pointer is fetched before the move because `model` is empty
    // afterwards.
    CParlivento4Doc source;
    auto model = std::make_unique<CMidi>();
    CMidi* midi = model.get();
    source.SetMidi(std::move(model));
    midi->SetDocument(&source);
    CMidiFileReader reader(path);
    if (!reader.Read(midi)) {
        summary = reader.FormatFailure();
        return false;
    }
    CMidiToScoreSession session(*midi, CMidiToScoreOptions());
    CParlivento4Doc target;
    // The session writes into a score that already exists, so the target needs one before Run is
    // called.
    target.SetScore(std::make_unique<CScore>());
    // IsReady is tested first, so a session that isn't ready is not run. Any result of Run other
    // than 1 counts as not finished.
    if (!session.IsReady() || session.Run(*target.GetScore(), nullptr) != 1) {
        summary = "the conversion did not finish";
        return false;
    }
    // The columns of every part are summed: two parts with 40 systems each give 80.
    int columns = 0;
    for (int p = 0; p < target.GetScore()->GetPartCount(); ++p)
        columns += target.GetScore()->GetPart(p)->GetSystemManager()->GetSystemCount();
    summary = std::to_string(target.GetScore()->GetPartCount()) + " parts, " + std::to_string(columns) + " columns";
    return true;
}

// A score file of either layout loaded and laid out as the document opens it; its messages are collected.
bool LoadScoreDocument(const std::string& path, std::string& summary)
{
    // The override sends user-interface requests to `ui` while this function runs, which is where
    // the failure text below comes from. Both objects are declared before the document and so are
    // still there when it is destroyed.
    platform::ScriptedUi ui;
    platform::UiOverride uiOverride(ui);
    CParlivento4Doc document;
    document.SetScore(std::make_unique<CScore>());
    CEnfReader reader(path, &document);
    if (!reader.ReadFile() || !document.GetScore()->LoadEnf(&document, reader)) {
        // The last request holds the message to report. A refusal without any request gets a fixed
        // text, since calling back() on an empty list would be undefined.
        summary = ui.Requests().empty() ? std::string("not a score file") : ui.Requests().back().message.text;
        return false;
    }
    // Laying out the systems is part of the probe, so a score that loads but upsets the layout
    // shows up here and not under the "enf" kind.
    document.GetScore()->UpdateAllSystems();
    summary = std::to_string(document.GetScore()->GetPartCount()) + " parts";
    return true;
}

// Takes the narrower path through a score file: header and records only, with no layout and no
// user-interface override, unlike LoadScoreDocument.
bool ReadScoreFile(const std::string& path, std::string& summary)
{
    CParlivento4Doc document;
    document.SetScore(std::make_unique<CScore>());
    CEnfReader reader(path, &document);
    if (!reader.ReadFile() || !reader.ReadFileHeader()) {
        summary = "not a score file";
        return false;
    }
    // ReadRecords gets the summary itself, so after a failure the text stays as that call left it.
    if (!document.GetScore()->ReadRecords(reader, &summary))
        return false;
    summary = std::to_string(document.GetScore()->GetPartCount()) + " parts";
    return true;
}

// Two stages must succeed: building the objects from the stream, then building the id map over
// them. Each has its own status, and the summary describes the one that failed.
bool ReadRecordStream(const std::string& path, std::string& summary)
{
    CParlivento4Doc document;
    const std::unique_ptr<CEnfReader> reader = StreamOver(path, &document);
    CLoadedList list;
    const CEnfRecordStatus status = CreateEnfObjects(list, *reader);
    if (!status.Ok()) {
        summary = status.Describe();
        return false;
    }
    CEnfIdMap ids;
    if (const CEnfRecordStatus mapped = BuildEnfIdMap(list, ids); !mapped.Ok()) {
        summary = mapped.Describe();
        return false;
    }
    summary = std::to_string(list.size()) + " records";
    return true;
}

// The sets are read into a document that lives only for this call, and the reader itself is given
// none.
bool ReadSettingSets(const std::string& path, std::string& summary)
{
    CParlivento4Doc document;
    const std::unique_ptr<CEnfReader> reader = StreamOver(path, nullptr);
    const bool read = document.ReadSets(*reader);
    summary = read ? "options and settings read" : "damaged setting sets";
    return read;
}

// Only a bool comes back from the reader, so the summary can't say how many names were read.
bool ReadCustomInstruments(const std::string& path, std::string& summary)
{
    const bool read = ReadCustomInstrumentFile(path);
    summary = read ? "custom instrument names read" : "not a custom instrument file";
    return read;
}

// The string_view doesn't own its characters, so `bytes` has to stay alive and unchanged until
// FromFileBytes returns.
bool ReadDrumPattern(const std::string& path, std::string& summary)
{
    const std::vector<std::uint8_t> bytes = FileBytes(path);
    CDrumData pattern;
    const bool read =
        pattern.FromFileBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), true);
    summary = read ? std::to_string(pattern.GetEvents().size()) + " events" : "not a drum pattern file";
    return read;
}

// The size of the array is reported only when the reader accepts the bytes; whatever a refused
// library left in it is ignored.
bool ReadTextStyleLibrary(const std::string& path, std::string& summary)
{
    const std::vector<std::uint8_t> bytes = FileBytes(path);
    CETextStyleArray styles;
    const bool read =
        CETextStyleLib::ReadLibraryBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), styles);
    summary = read ? std::to_string(styles.GetSize()) + " styles" : "not a whole text-style library";
    return read;
}

// The file is read into a local table made for this call, and its count is used only after a
// successful read.
bool ReadInstrumentTemplates(const std::string& path, std::string& summary)
{
    CInstrumentTemplateTable table = CInstrumentTemplateTable::Empty();
    const bool read = table.ReadTextFile(path);
    summary = read ? std::to_string(table.GetCount()) + " templates" : "not an instrument template file";
    return read;
}

// The constructor does the reading and gives no verdict, so this probe returns true for any path,
// and the count is the only sign of what was found.
bool ReadSystemTemplates(const std::string& path, std::string& summary)
{
    CSystemTemplateTable table(path);
    summary = std::to_string(table.GetCount()) + " templates";
    return true;
}

bool ReadExpressions(const std::string& path, std::string& summary)
{
    CExpressionList list;
    const bool read = list.ReadExpressionFile(path);
    summary = read ? std::to_string(list.GetEntries().size()) + " expressions" : "not readable";
    return read;
}

// The order matters: clear the text, install the hook, load, put the previous hook back, and only
// then look at the result. Without the clearing, a refusal would repeat messages from an earlier
// load.
bool ReadPages(const std::string& path, std::string& summary)
{
    g_imageMessages.clear();
    const ImgMessageHook previous = ImgSetMessageHook(&CollectImageMessage);
    std::uint16_t format = 0;
    ImgLoadReport report;
    ImgShellPtr shell(ImgLoadFile(path, &format, &report));
    // Restored before either return, so a refused file leaves the same hook in place as an
    // accepted one.
    ImgSetMessageHook(previous);
    if (!shell) {
        summary = g_imageMessages;
        return false;
    }
    summary = std::to_string(ImgShellGetCount(shell.get())) + " pages, format " + std::to_string(format);
    // A file with a damaged page is still accepted. A negative damagedPage means there is none;
    // otherwise the page and the rows decoded are added, as in "3 pages, format 4, page 1 damaged
    // after 120 rows".
    if (report.damagedPage >= 0)
        summary += ", page " + std::to_string(report.damagedPage) + " damaged after " +
                   std::to_string(report.rowsDecoded) + " rows";
    return true;
}

// The reader gives no image in both cases of refusal; the `compressed` flag tells a compressed BMP
// from one that can't be read at all.
bool ReadBmp(const std::string& path, std::string& summary)
{
    bool compressed = false;
    ImgBitmapPtr image(ImgReadBmp(path, &compressed));
    if (!image) {
        summary = compressed ? "a compressed BMP" : "not a readable BMP";
        return false;
    }
    summary = std::to_string(ImgGetWidth(image.get())) + " x " + std::to_string(ImgGetHeight(image.get()));
    return true;
}

bool ReadPackedDib(const std::string& path, std::string& summary)
{
    const std::vector<std::uint8_t> bytes = FileBytes(path);
    ImgBitmapPtr image(ImgFromPackedDibNew(bytes));
    if (!image) {
        summary = "not a packed DIB that can be read";
        return false;
    }
    summary = std::to_string(ImgGetWidth(image.get())) + " x " + std::to_string(ImgGetHeight(image.get()));
    return true;
}

// A NIFF file imported into a new score, as the document opens it.
bool ReadNiff(const std::string& path, std::string& summary)
{
    CScore score;
    COperationTransaction transaction(nullptr, nullptr, &score.GetIdCounter());
    CNiffImport import(score);
    // The result is kept in a variable because Finish has to run after a failed import as well as
    // a good one, before the message or the part is asked for.
    const int result = import.Import(transaction, path);
    import.Finish();
    if (!result) {
        summary = import.GetLastMessage();
        return false;
    }
    // The part is dereferenced only on this path, after the import has reported success.
    const CSystemManager& grid = *import.GetPart()->GetSystemManager();
    summary = std::to_string(grid.GetStaffCount()) + " staves, " + std::to_string(grid.GetSystemCount()) + " columns";
    return true;
}

// Built once, on the first call, and shared afterwards. The order of the rows is the order
// KnownKinds prints, and names must be unique because the lookup stops at the first match.
const std::vector<std::pair<std::string, Probe>>& Probes()
{
    static const std::vector<std::pair<std::string, Probe>> probes = {
        {"midi", &ReadMidi},
        {"tiff", &ReadPages},
        {"bmp", &ReadBmp},
        {"dib", &ReadPackedDib},
        {"enf", &ReadScoreFile},
        {"score", &LoadScoreDocument},
        {"miditoscore", &ConvertMidi},
        {"records", &ReadRecordStream},
        {"sets", &ReadSettingSets},
        {"cif", &ReadCustomInstruments},
        {"pvd", &ReadDrumPattern},
        {"tsl", &ReadTextStyleLibrary},
        {"instemp", &ReadInstrumentTemplates},
        {"systempl", &ReadSystemTemplates},
        {"expressions", &ReadExpressions},
        {"niff", &ReadNiff},
    };
    return probes;
}

}  // namespace

// The separator goes before every name but the first, so the text has no space at either end:
// "midi tiff bmp ...".
std::string KnownKinds()
{
    std::string kinds;
    for (const auto& [name, probe] : Probes())
        kinds += (kinds.empty() ? "" : " ") + name;
    return kinds;
}

// The comparison is exact, so "MIDI" is not a known kind.
bool IsKnownKind(const std::string& kind)
{
    for (const auto& [name, probe] : Probes())
        if (name == kind)
            return true;
    return false;
}

// An unknown kind returns false just as a refused file does. A caller that has to tell the two
// apart asks IsKnownKind first.
bool ReadFile(const std::string& kind, const std::string& path, std::string& summary)
{
    for (const auto& [name, probe] : Probes())
        if (name == kind)
            return probe(path, summary);
    summary = "unknown kind " + kind;
    return false;
}

}  // namespace readerprobes
