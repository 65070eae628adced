/*
 * Checks how the platform layer picks the program's own folder and the user's data folder, and how
 * a data file is looked up across the two. PARLIVENTO_DATA and XDG_DATA_HOME steer the lookups, so
 * the tests set them through ScopedEnvironment and lay out small folder trees of their own.
 * Results follow the variables and the disk at the time of the call, which lets one test change
 * the tree and ask again.
 */
#include "platform/Folders.h"

#include <cstdlib>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestFolders.h"

namespace {

namespace fs = std::filesystem;

using testsupport::ScopedEnvironment;

TEST(Folders, ProgramFolderIsBesideTheExecutableUnlessSet)
{
    ::unsetenv("PARLIVENTO_DATA");
    EXPECT_TRUE(fs::equivalent(platform::ProgramFolder(), PARLIVENTO_BUILD_PROGRAM_FOLDER));
    EXPECT_TRUE(fs::exists(fs::path(platform::ProgramFolder()) / "fonts" / "bravura" / "bravura.otf"));

    // The variable's value comes back as it stands; the folder need not exist or hold any fonts.
    ScopedEnvironment data("PARLIVENTO_DATA", "/opt/elsewhere");
    EXPECT_EQ(platform::ProgramFolder(), "/opt/elsewhere");
}

TEST(Folders, TheProgramFolderIsTheFirstPlaceThatHoldsTheFonts)
{
    const fs::path root = testsupport::FreshOutputFolder("FoldersCandidates");
    const fs::path bin = root / "bin";
    fs::create_directories(bin);
    const std::vector<std::string> candidates = platform::ProgramFolderCandidates(bin.string());
    ASSERT_EQ(candidates.size(), 4u);
    EXPECT_EQ(candidates[0], (root / "share" / "parlivento").string());
    EXPECT_EQ(candidates[1], (bin / "share" / "parlivento").string());
    EXPECT_EQ(candidates[2], bin.string());
    EXPECT_EQ(fs::path(candidates[3]).filename(), "parlivento") << "the install prefix's share folder";

    // Nothing holds the fonts (unless the install prefix does): the usual place, where the music font's failure
    // to load then names it.
    const std::string none = platform::FindProgramFolder(bin.string());
    // An installed copy on the test machine may already hold the fonts under candidate 3, so
    // either answer is accepted. Otherwise candidate 0 is returned although it does not exist yet.
    EXPECT_TRUE(none == candidates[0] || none == candidates[3]) << none;
    // Beside the executable.
    fs::create_directories(bin / "fonts");
    // The fonts folders appear in reverse order of preference: bin, then bin/share/parlivento,
    // then root/share/parlivento. Each new one has to win over those already there; created the
    // other way round, the later checks would prove nothing.
    EXPECT_EQ(platform::FindProgramFolder(bin.string()), candidates[2]);
    fs::create_directories(bin / "share" / "parlivento" / "fonts");
    EXPECT_EQ(platform::FindProgramFolder(bin.string()), candidates[1]);
    fs::create_directories(root / "share" / "parlivento" / "fonts");
    EXPECT_EQ(platform::FindProgramFolder(bin.string()), candidates[0]);
}

TEST(Folders, UserDataFolderLiesUnderTheXdgDataHome)
{
    const auto home = testsupport::FreshOutputFolder("FoldersXdg");
    ScopedEnvironment xdg("XDG_DATA_HOME", home.string());
    EXPECT_EQ(fs::path(platform::UserDataFolder()), home / "Koranel" / "Parlivento");
}

TEST(Folders, DataFilesAreFoundInTheUsersFolderFirst)
{
    const auto root = testsupport::FreshOutputFolder("FoldersLocate");
    ScopedEnvironment xdg("XDG_DATA_HOME", (root / "user").string());
    ScopedEnvironment program("PARLIVENTO_DATA", (root / "program").string());
    const auto user = fs::path(platform::UserDataFolder());
    fs::create_directories(user / "Style");
    fs::create_directories(root / "program" / "Style");
    std::ofstream(root / "program" / "Style" / "rock.pvd") << "factory";
    std::ofstream(root / "program" / "SysTempl.dat") << "factory";
    // rock.pvd now exists in both folders and SysTempl.dat only in the program's, so the first
    // lookup tests precedence and the second the fall-back.
    std::ofstream(user / "Style" / "rock.pvd") << "user";

    EXPECT_EQ(fs::path(platform::LocateDataFile("Style/rock.pvd")), user / "Style" / "rock.pvd");
    EXPECT_EQ(fs::path(platform::LocateDataFile("SysTempl.dat")), root / "program" / "SysTempl.dat");
    EXPECT_EQ(platform::LocateDataFile("missing.dat"), "");
    EXPECT_EQ(platform::LocateDataFile("Style"), "") << "a folder is not a data file";
}

}  // namespace
