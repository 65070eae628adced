/*
 * Opens a score file by choosing a reader from the file's extension and filling the caller's
 * document with the result. ENF and NIFF files are loaded straight into a new score owned by that
 * document. A MIDI file passes through two temporary documents, one for the MIDI data and one for
 * the converted score, and the saved result then goes through the same ENF loader. A step that
 * fails sets the message and returns false, and the systems are updated only after a success.
 */
#include "tools/ScoreFromFile.h"

#include <cctype>
#include <memory>

#include "midi/Midi.h"
#include "midi/MidiFileReader.h"
#include "midi/convert/MidiToScoreOptions.h"
#include "midi/convert/MidiToScoreSession.h"
#include "score/Score.h"
#include "core/EnfStream.h"
#include "shell/Parlivento4Doc.h"
#include "undo/OperationTransaction.h"

namespace scorefiles {

namespace {

std::string Lower(std::string text)
{
    // The cast to unsigned char matters because tolower is undefined for negative values, which
    // bytes outside ASCII can have where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool ReadEnf(const std::filesystem::path& path, CParlivento4Doc& document, std::string& message)
{
    // The score must be in place before loading, since LoadEnf is called on the document's own
    // score; a failure takes it out again, so no half-read score stays behind.
    document.SetScore(std::make_unique<CScore>());
    CEnfReader reader(path.string(), &document);
    if (!reader.ReadFile() || !document.GetScore()->LoadEnf(&document, reader)) {
        document.SetScore(nullptr);
        message = path.filename().string() + ": the score file cannot be read";
        return false;
    }
    return true;
}

bool ConvertMidi(const std::filesystem::path& path, const std::filesystem::path& scratch, CParlivento4Doc& document,
                 std::string& message)
{
    // The MIDI-only document the program would open the file into.
    CParlivento4Doc read;
    read.SetMidi(std::make_unique<CMidi>());
    CMidi& midi = *read.GetMidi();
    midi.SetDocument(&read);
    CMidiFileReader reader(path.string());
    if (!reader.Read(&midi)) {
        message = path.filename().string() + ": " + reader.FormatFailure();
        return false;
    }
    CMidiToScoreSession session(midi, CMidiToScoreOptions());
    if (!session.IsReady()) {
        message = path.filename().string() + ": nothing to convert";
        return false;
    }
    CParlivento4Doc converted;
    converted.SetScore(std::make_unique<CScore>());
    if (session.Run(*converted.GetScore(), nullptr) != 1 || converted.GetScore()->GetPartCount() == 0) {
        message = path.filename().string() + ": the conversion made no part";
        return false;
    }
    std::filesystem::create_directories(scratch);
    // The name keeps only the stem, so song.mid is saved as song.enf in the scratch folder, and
    // the file is left there afterwards.
    const std::filesystem::path saved = scratch / (path.stem().string() + ".enf");
    if (!converted.GetScore()->SaveEnfFile(saved.string())) {
        message = saved.string() + ": the converted score cannot be saved";
        return false;
    }
    // The caller's document is first touched here, so an earlier failure leaves it as it was. A
    // failure in this step names the saved ENF file, not the MIDI file.
    return ReadEnf(saved, document, message);
}

bool ImportNiff(const std::filesystem::path& path, CParlivento4Doc& document, std::string& message)
{
    document.SetScore(std::make_unique<CScore>());
    // The transaction takes the id counter of the document's score, so the new score has to be set
    // first.
    COperationTransaction transaction(&document, nullptr, &document.GetScore()->GetIdCounter());
    if (!document.GetScore()->ImportNiff(transaction, path.string()) || document.GetScore()->GetPartCount() == 0) {
        document.SetScore(nullptr);
        message = path.filename().string() + ": the NIFF file cannot be imported";
        return false;
    }
    return true;
}

}  // namespace

bool OpenScore(const std::filesystem::path& path, const std::filesystem::path& scratch, CParlivento4Doc& document,
               std::string& message)
{
    // The extension keeps its dot and is lowered, so "Song.MID" matches ".mid"; a name without an
    // extension falls through to the message.
    const std::string extension = Lower(path.extension().string());
    bool opened = false;
    if (extension == ".mid" || extension == ".midi" || extension == ".rmi")
        opened = ConvertMidi(path, scratch, document, message);
    else if (extension == ".nif")
        opened = ImportNiff(path, document, message);
    else if (extension == ".enf")
        opened = ReadEnf(path, document, message);
    else
        message = path.filename().string() + ": not a score, NIFF or MIDI file";
    if (opened)
        document.GetScore()->UpdateAllSystems();
    return opened;
}

}  // namespace scorefiles
