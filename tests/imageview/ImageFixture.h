#pragma once

// Small page images and files for the page-image document and view tests, and a fixture with a fresh profile, a
// scripted user interface and a folder of the test's own.
#include <filesystem>
#include <string>
#include <vector>

#include <QRect>

#include <gtest/gtest.h>

#include "core/SettingsOwners.h"
#include "image/ImgBitmap.h"
#include "image/ImgFile.h"
#include "platform/ScriptedUi.h"
#include "tests/shell/SettingsTestSupport.h"
#include "tests/support/TestFolders.h"

namespace imagetest {

// A blank bilevel page (no ink) or a grey page of one level, at `dpi` dots per inch.
inline ImgBitmapPtr Bilevel(int width, int height, int dpi = 300)
{
    ImgBitmapPtr page(ImgNewBilevel(height, width));
    ImgSetXDpi(page.get(), dpi);
    ImgSetYDpi(page.get(), dpi);
    return page;
}

inline ImgBitmapPtr Grey(int width, int height, int level = 255, int dpi = 300)
{
    ImgBitmapPtr page(ImgNewEmpty());
    EXPECT_EQ(ImgAlloc(page.get(), height, width, IMG_KIND_GREY), IMG_OK);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ImgGetRow(page.get(), y)[x] = static_cast<std::uint8_t>(level);
    ImgSetXDpi(page.get(), dpi);
    ImgSetYDpi(page.get(), dpi);
    return page;
}

// Ink of a pixel: a set bit of a bilevel page, a level below 128 of a grey one.
inline bool Ink(const ImgBitmap* page, int x, int y)
{
    const std::uint8_t* row = ImgGetRow(page, y);
    if (ImgGetKind(page) == IMG_KIND_BILEVEL)
        return (row[x >> 3] & (0x80 >> (x & 7))) != 0;
    return row[x] < 128;
}

inline void Paint(ImgBitmap* page, const QRect& rect, bool ink = true)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        std::uint8_t* row = ImgGetRow(page, y);
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (ImgGetKind(page) == IMG_KIND_BILEVEL) {
                const auto bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
                row[x >> 3] = ink ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
            } else {
                row[x] = ink ? 0 : 255;
            }
        }
    }
}

inline int CountInk(const ImgBitmap* page, const QRect& rect)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += Ink(page, x, y) ? 1 : 0;
    return count;
}

inline int CountInk(const ImgBitmap* page)
{
    return CountInk(page, QRect(0, 0, ImgGetWidth(page), ImgGetHeight(page)));
}

// Two images hold the same pixels and size.
inline bool SamePixels(const ImgBitmap* a, const ImgBitmap* b)
{
    if (ImgGetKind(a) != ImgGetKind(b) || ImgGetWidth(a) != ImgGetWidth(b) || ImgGetHeight(a) != ImgGetHeight(b))
        return false;
    for (int y = 0; y < ImgGetHeight(a); ++y)
        for (int x = 0; x < ImgGetWidth(a); ++x)
            if (Ink(a, x, y) != Ink(b, x, y))
                return false;
    return true;
}

class ImageFolderTest : public settingstest::FreshProfileTest {
protected:
    void SetUp() override
    {
        FreshProfileTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = testsupport::FreshOutputFolder(std::string("imageview/") + info->test_suite_name() + "." + info->name());
        settings.DefineSets();
        SetAppProperties(&settings);
    }

    void TearDown() override { SetAppProperties(nullptr); }

    std::string Path(const std::string& name) const { return (folder / name).string(); }

    std::string WritePages(const std::string& name, const std::vector<const ImgBitmap*>& pages,
                           std::uint32_t code = IMG_SAVE_TIFF_G4)
    {
        const std::string path = Path(name);
        EXPECT_EQ(ImgSaveImages(path, pages.data(), static_cast<int>(pages.size()), code), 0) << name;
        return path;
    }

    // The message texts shown so far.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& request : ui.Requests())
            if (request.kind == platform::ScriptedUi::RequestKind::Message)
                texts.push_back(request.message.text);
        return texts;
    }

    std::filesystem::path folder;
    CAppSettingsOwner settings;
    platform::ScriptedUi ui;
    platform::UiOverride installUi{ui};
};

}  // namespace imagetest
