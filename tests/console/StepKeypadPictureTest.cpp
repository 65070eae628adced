// The step-time keypad's picture: every key shows what it does, each length as its note.
#include <map>

#include <QImage>

#include <gtest/gtest.h>

#include "console/StepRecWnd.h"
#include "tests/support/KeyPictureInk.h"

namespace {

QImage KeypadPicture(CBtnBmpStatic& strip)
{
    return strip.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(StepKeypadPicture, EachLengthKeyShowsItsNote)
{
    CStepRecWnd window;
    CBtnBmpStatic& strip = *window.GetStrip();
    const QImage picture = KeypadPicture(strip);
    ASSERT_FALSE(picture.isNull());
    std::map<int, testsupport::TKeyInk> ink;
    for (const CBtnBmpStatic::TButton& button : strip.GetButtons())
        ink[button.command] = testsupport::MeasureKeyInk(picture, button.rect);
    for (const auto& [command, measured] : ink)
        EXPECT_GT(measured.pixels, 20) << "key " << command << " shows something";

    struct Note {
        int command;
        bool filled;
        bool stem;
    };
    const Note notes[] = {
        {316, false, false},  // whole
        {317, false, true},   // half
        {313, false, true},   // dotted half
        {318, true, true},    // quarter
        {314, true, true},    // dotted quarter
        {310, true, true},    // triplet quarter
        {319, true, true},    // eighth
        {320, true, true},    // sixteenth
        {322, true, true},    // sixty-fourth
    };
    for (const Note& note : notes) {
        const testsupport::TKeyInk& measured = ink[note.command];
        EXPECT_EQ(measured.solidBlock, note.filled) << "the head of key " << note.command;
        if (note.stem)
            EXPECT_GE(measured.longestStroke, 16) << "the stem of key " << note.command;
        else
            EXPECT_LT(measured.longestStroke, 10) << "key " << note.command << " has no stem";
    }
    // Each halving adds a flag; a dot or a triplet's 3 adds to the plain note.
    EXPECT_LT(ink[318].pixels, ink[319].pixels);
    EXPECT_LT(ink[319].pixels, ink[320].pixels);
    EXPECT_LT(ink[320].pixels, ink[321].pixels);
    EXPECT_LT(ink[321].pixels, ink[322].pixels);
    EXPECT_LT(ink[318].pixels, ink[314].pixels) << "the dot";
    EXPECT_LT(ink[317].pixels, ink[313].pixels) << "the dot";
    EXPECT_LT(ink[318].pixels, ink[310].pixels) << "the 3";
}

}  // namespace
