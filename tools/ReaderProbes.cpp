#include "tools/ReaderProbes.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "image/ImgBitmap.h"
#include "image/ImgFile.h"
#include "midi/Midi.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "shell/Parlivento4Doc.h"

namespace readerprobes {

namespace {

using Probe = std::function<bool(const std::string& path, std::string& summary)>;

std::string g_imageMessages;

void CollectImageMessage(const char* name, int level, const char* format, std::va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    if (level == 1)
        g_imageMessages += std::string(name ? name : "") + ": " + text + "\n";
}

bool ReadMidi(const std::string& path, std::string& summary)
{
    CParlivento4Doc document;
    auto model = std::make_unique<CMidi>();
    CMidi* midi = model.get();
    document.SetMidi(std::move(model));
    midi->SetDocument(&document);
    CMidiFileReader reader(path);
    if (!reader.Read(midi)) {
        summary = reader.FormatFailure();
        return false;
    }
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
    if (const std::string warning = reader.FormatWarning(); !warning.empty())
        summary += "; " + warning;
    return true;
}

bool ReadPages(const std::string& path, std::string& summary)
{
    g_imageMessages.clear();
    const ImgMessageHook previous = ImgSetMessageHook(&CollectImageMessage);
    std::uint16_t format = 0;
    ImgLoadReport report;
    ImgShellPtr shell(ImgLoadFile(path, &format, &report));
    ImgSetMessageHook(previous);
    if (!shell) {
        summary = g_imageMessages;
        return false;
    }
    summary = std::to_string(ImgShellGetCount(shell.get())) + " pages, format " + std::to_string(format);
    if (report.damagedPage >= 0)
        summary += ", page " + std::to_string(report.damagedPage) + " damaged after " +
                   std::to_string(report.rowsDecoded) + " rows";
    return true;
}

bool ReadPackedDib(const std::string& path, std::string& summary)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ImgBitmapPtr image(ImgFromPackedDibNew(bytes));
    if (!image) {
        summary = "not a packed DIB that can be read";
        return false;
    }
    summary = std::to_string(ImgGetWidth(image.get())) + " x " + std::to_string(ImgGetHeight(image.get()));
    return true;
}

const std::vector<std::pair<std::string, Probe>>& Probes()
{
    static const std::vector<std::pair<std::string, Probe>> probes = {
        {"midi", &ReadMidi},
        {"image", &ReadPages},
        {"dib", &ReadPackedDib},
    };
    return probes;
}

}  // namespace

std::string KnownKinds()
{
    std::string kinds;
    for (const auto& [name, probe] : Probes())
        kinds += (kinds.empty() ? "" : " ") + name;
    return kinds;
}

bool IsKnownKind(const std::string& kind)
{
    for (const auto& [name, probe] : Probes())
        if (name == kind)
            return true;
    return false;
}

bool ReadFile(const std::string& kind, const std::string& path, std::string& summary)
{
    for (const auto& [name, probe] : Probes())
        if (name == kind)
            return probe(path, summary);
    summary = "unknown kind " + kind;
    return false;
}

}  // namespace readerprobes
