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

    ScopedEnvironment data("PARLIVENTO_DATA", "/opt/elsewhere");
    EXPECT_EQ(platform::ProgramFolder(), "/opt/elsewhere");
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
    std::ofstream(user / "Style" / "rock.pvd") << "user";

    EXPECT_EQ(fs::path(platform::LocateDataFile("Style/rock.pvd")), user / "Style" / "rock.pvd");
    EXPECT_EQ(fs::path(platform::LocateDataFile("SysTempl.dat")), root / "program" / "SysTempl.dat");
    EXPECT_EQ(platform::LocateDataFile("missing.dat"), "");
    EXPECT_EQ(platform::LocateDataFile("Style"), "") << "a folder is not a data file";
}

}  // namespace
