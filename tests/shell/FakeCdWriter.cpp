// A stand-in for the outside CD-writer library, for the tests of the CD Writer command: it asks the program for
// every score it is handed as a MIDI file beside the score ("<score>.mid"), and writes the callback's answers, one
// line each, into "<score>.cd" so that the test sees what the program answered; it asks as well for the scores
// named in the environment variable PVCD_ALSO_ASK (paths separated by ":"), as a disc of scores not open would.
// Built with FAKE_CD_WRITER_WITHOUT_ENTRY it has no entry at all.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#ifdef FAKE_CD_WRITER_WITHOUT_ENTRY
// Built this way the library lacks its entry, as a damaged installation would.
extern "C" __attribute__((visibility("default"))) int PVCD_Other()
{
    return 0;
}
#else
extern "C" __attribute__((visibility("default"))) int PVCD_Run(void* mainWindow,
                                                                int (*exportScore)(const char*, const char*),
                                                                const char* const* paths)
{
    if (mainWindow == nullptr || exportScore == nullptr || paths == nullptr)
        return 0;
    const auto ask = [&](const std::string& score) {
        const int answer = exportScore(score.c_str(), (score + ".mid").c_str());
        std::ofstream(score + ".cd") << answer << "\n";
    };
    int count = 0;
    for (; paths[count] != nullptr; ++count)
        ask(paths[count]);
    // Scores of a disc that are not open: the paths of PVCD_ALSO_ASK, separated by ":".
    if (const char* also = std::getenv("PVCD_ALSO_ASK")) {
        std::string list = also;
        for (std::size_t start = 0; start < list.size();) {
            const std::size_t end = std::min(list.find(':', start), list.size());
            if (end > start)
                ask(list.substr(start, end - start));
            start = end + 1;
        }
    }
    return count;
}
#endif
