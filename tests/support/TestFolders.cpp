/*
 * Joins relative names onto two folders fixed when the tests are built: one read for test data,
 * one emptied and remade for output.
 */
#include "tests/support/TestFolders.h"

namespace testsupport {

std::filesystem::path TestDataFile(const std::string& relativePath)
{
    return std::filesystem::path(PARLIVENTO_TESTDATA_DIR) / relativePath;
}

std::filesystem::path FreshOutputFolder(const std::string& name)
{
    const auto folder = std::filesystem::path(PARLIVENTO_TEST_OUTPUT_DIR) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace testsupport
