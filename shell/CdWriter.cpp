#include "shell/CdWriter.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/Document.h"
#include "platform/Folders.h"
#include "platform/Strings.h"
#include "platform/Ui.h"
#include "shell/MainFrame.h"
#include "shell/MultiExtDocTemplate.h"
#include "shell/Parlivento4App.h"
#include "shell/Parlivento4Doc.h"

namespace {

constexpr unsigned kLibraryMissing = 34104;    // "%1 is missing.\nPlease install Parlivento CD writer."
constexpr unsigned kLibraryCorrupted = 34105;  // "%1 is corrupted.\nPlease reinstall Parlivento CD writer."

// The library's entry: the main window, the export callback and the score paths ending with a null.
using ExportCallback = int (*)(const char* scorePath, const char* outputPath);
using RunEntry = int (*)(void* mainWindow, ExportCallback callback, const char* const* paths);

void Say(unsigned id, const std::string& path)
{
    std::string text = platform::LoadString(id);
    if (const auto at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, path);
    platform::MessageBox(text, platform::Buttons::Ok, platform::Icon::Error);
}

// Exports the score of `scorePath` as a standard MIDI file of format 1, asking nothing: the open score document of
// that path, or else the file opened for the export and closed again. 1 when it was written, else 0.
int ExportForCd(const char* scorePath, const char* outputPath)
{
    CParlivento4App* app = GetApp();
    if (app == nullptr || scorePath == nullptr || outputPath == nullptr)
        return 0;
    CMultiExtDocTemplate* scores = app->GetTemplateByMask(1);
    if (scores == nullptr)
        return 0;
    int result = 0;
    app->SetFlags(CParlivento4App::kFlagQuietExport);
    bool found = false;
    for (const auto& document : scores->GetDocuments()) {
        auto* score = dynamic_cast<CParlivento4Doc*>(document.get());
        if (score && score->GetPathName() == scorePath) {
            result = score->ExportMidiFormat1(outputPath) ? 1 : 0;
            found = true;
            break;
        }
    }
    CMultiExtDocTemplate* holder = found ? nullptr : app->FindTemplateForPath(scorePath);
    if (holder != nullptr) {
        // A document open under another spelling of the path is the user's: it is exported but stays open.
        std::vector<const platform::Document*> before;
        for (const auto& document : holder->GetDocuments())
            before.push_back(document.get());
        if (platform::Document* opened = app->OpenDocumentFile(scorePath)) {
            if (auto* score = dynamic_cast<CParlivento4Doc*>(opened))
                result = score->ExportMidiFormat1(outputPath) ? 1 : 0;
            if (std::find(before.begin(), before.end(), opened) == before.end())
                holder->CloseDocument(*opened);
        }
    }
    app->ClearFlags(CParlivento4App::kFlagQuietExport);
    return result;
}

}  // namespace

std::string CCdWriter::LibraryPath()
{
    return (std::filesystem::path(platform::ProgramFolder()) / kLibraryName).string();
}

void CCdWriter::Run(CParlivento4App& app)
{
    CMultiExtDocTemplate* scores = app.GetTemplateByMask(1);
    std::vector<std::string> paths;
    if (scores) {
        for (const auto& document : scores->GetDocuments())
            if (!document->SaveModified())
                return;
        for (const auto& document : scores->GetDocuments())
            if (!document->GetPathName().empty())
                paths.push_back(document->GetPathName());
    }
    // Only the program folder's own file: a bare name would let the loader search the library path.
    const std::string library = LibraryPath();
    std::error_code error;
    if (!std::filesystem::is_regular_file(library, error)) {
        Say(kLibraryMissing, library);
        return;
    }
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        Say(kLibraryMissing, library);
        return;
    }
    auto run = reinterpret_cast<RunEntry>(::dlsym(handle, "PVCD_Run"));
    if (run == nullptr) {
        Say(kLibraryCorrupted, library);
    } else {
        std::vector<const char*> array;
        for (const std::string& path : paths)
            array.push_back(path.c_str());
        array.push_back(nullptr);
        run(app.GetMainFrame(), &ExportForCd, array.data());
    }
    ::dlclose(handle);
}
