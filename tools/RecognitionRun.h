#pragma once

// Page images recognised as File > Recognize... recognises them (the recognition batch with one worker, a group
// entry and the page entry, the page extents measured first), under the program's factory settings; shared by
// the recognition evaluation, its benchmark and the recognition fuzz target.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "recognition/RecogOptions.h"

class CModelDocument;
class IPropertiesOwner;
class CScore;

namespace recogeval {

// The program's settings store, defined as the program defines it at start and published as the application's
// properties while the object lives (the score's page formats, voice joining and other defaults of the recognised
// score are read from there). The caller keeps the user's profile out of reach (the settings folder of a test home,
// or XDG_CONFIG_HOME pointing to a scratch folder), so that these are the factory settings. Needs a Qt
// application.
class CFactorySettings {
public:
    CFactorySettings();
    ~CFactorySettings();
    CFactorySettings(const CFactorySettings&) = delete;
    CFactorySettings& operator=(const CFactorySettings&) = delete;

private:
    std::unique_ptr<IPropertiesOwner> m_store;
};

// The recognition options of the acceptance runs: the program's factory settings (a settings store defined afresh;
// the caller keeps the user's profile out of reach, as the tests' home folders do) with Triplets, Endings and Pedals
// on, then `settings` (setting number, value) applied in order.
TRecogOptions AcceptanceOptions(const std::vector<std::pair<int, int>>& settings = {});

// One page recognised: its score (null when the page failed) and the CPU time of the run in milliseconds.
struct TPageRecognition {
    std::unique_ptr<CModelDocument> document;  // owns the score
    CScore* score = nullptr;
    double cpuMilliseconds = 0;

    TPageRecognition();
    TPageRecognition(TPageRecognition&&) noexcept;
    TPageRecognition& operator=(TPageRecognition&&) noexcept;
    ~TPageRecognition();
};

// Page `page` (from 1) of the TIFF file recognised by the batch with one worker and `options`.
TPageRecognition RecognizeTiffPage(const std::string& path, int page, const TRecogOptions& options);

// A page of an image file: the file and the page in it (from 1).
struct TPageFile {
    std::string path;
    int page = 1;
};

// The pages recognised in order into one score, as File > Recognize... recognises the pages of one group; the CPU
// time is that of the whole run. The score is null when no page was recognised.
TPageRecognition RecognizePages(const std::vector<TPageFile>& pages, const TRecogOptions& options);

}  // namespace recogeval
