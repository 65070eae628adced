// A stand-in for the outside CD-writer library, for the tests of the CD Writer command: it asks the program for
// every score it is handed as a MIDI file beside the score ("<score>.mid"), and writes the callback's answers, one
// line each, into "<score>.cd" so that the test sees what the program answered. Built with
// FAKE_CD_WRITER_WITHOUT_ENTRY it has no entry at all.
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
    int count = 0;
    for (; paths[count] != nullptr; ++count) {
        const std::string score = paths[count];
        const int answer = exportScore(score.c_str(), (score + ".mid").c_str());
        std::ofstream(score + ".cd") << answer << "\n";
    }
    return count;
}
#endif
