#pragma once

// The user's guide and README of the checkout, and the pictures they name, for the tests that keep the guide true to
// the program (its pictures, its table of keys, the PDF manual made of it).
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "tests/support/FileBytes.h"
#include "tests/support/TestFolders.h"

namespace testsupport {

// A file of the checkout by its path from the checkout's root ("docs/manual.md").
inline std::filesystem::path SourceFile(const std::string& relativePath)
{
    return TestDataFile().parent_path().parent_path().parent_path() / relativePath;
}

// The pictures a Markdown file names ("![text](path)"), as paths relative to the file's folder.
inline std::set<std::string> PicturesNamedIn(const std::filesystem::path& markdown)
{
    const std::string text = FileText(markdown);
    static const std::regex picture(R"(!\[[^\]]*\]\(([^)\s]+)\))");
    std::set<std::string> named;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), picture); match != std::sregex_iterator(); ++match)
        named.insert((*match)[1].str());
    return named;
}

}  // namespace testsupport
