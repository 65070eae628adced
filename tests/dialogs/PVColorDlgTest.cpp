// The shared custom colours of the program's colour dialog.

#include <QApplication>
#include <QColorDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include "dialogs/PVColorDlg.h"
#include "render/PaintDevice.h"

namespace {

// The table holds this colour from the start, in slot 0, so opening a dialog with it adds no
// entry.
constexpr std::uint32_t kPaleYellow = MakeColorRef(255, 255, 240);
constexpr std::uint32_t kRed = MakeColorRef(255, 0, 0);

TEST(PVColorDlg, ColoursJoinTheSharedTableOnceFillingFreeSlotsThenSlotZero)
{
    CPVColorDlg::ResetSharedColors();
    // This is a copy, not a reference, so it keeps the starting colours while the shared table
    // changes.
    const CPVColorDlg::Table start = CPVColorDlg::SharedColors();
    CPVColorDlg yellow(kPaleYellow);
    EXPECT_EQ(CPVColorDlg::SharedColors(), start) << "a colour the table holds adds nothing";
    // The constructor itself adds the colour. Slots 0 to 6 are taken at the start, which makes 7
    // the first free one.
    CPVColorDlg red(kRed | 0xFF000000u);
    EXPECT_EQ(red.GetColor(), kRed) << "the top byte is dropped";
    EXPECT_EQ(CPVColorDlg::SharedColors()[7], kRed);
    // Eight further colours fill slots 8 to 15, so the last, with red 8, lands in 15.
    for (int i = 1; i <= 8; ++i)
        CPVColorDlg::AddSharedColor(MakeColorRef(i, 0, 0));
    EXPECT_EQ(CPVColorDlg::SharedColors()[15], MakeColorRef(8, 0, 0)) << "all slots used";
    // With no slot free, a new colour replaces slot 0, and the next one does so again; slot 1
    // keeps its starting colour.
    CPVColorDlg::AddSharedColor(MakeColorRef(0, 10, 0));
    EXPECT_EQ(CPVColorDlg::SharedColors()[0], MakeColorRef(0, 10, 0));
    CPVColorDlg::AddSharedColor(MakeColorRef(0, 11, 0));
    EXPECT_EQ(CPVColorDlg::SharedColors()[0], MakeColorRef(0, 11, 0)) << "slot 0 again";
    EXPECT_EQ(CPVColorDlg::SharedColors()[1], MakeColorRef(240, 240, 255));
    // The table is static and outlives the test, so it is put back for whatever runs next.
    CPVColorDlg::ResetSharedColors();
}

TEST(PVColorDlg, TheChosenColourAndTheUsersCustomColoursComeBack)
{
    CPVColorDlg::ResetSharedColors();
    CPVColorDlg dialog(kPaleYellow);
    // While the dialog runs, the user sets custom colour 9 and picks pure blue.
    QTimer::singleShot(0, [] {
        // The zero timer fires once DoModal runs its event loop, so the dialog is already the
        // active modal widget here.
        auto* shown = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(QColorDialog::customColor(0), QColor(255, 255, 240)) << "the shared table went in";
        // Qt keeps its custom colours globally, so the dialog has to copy them back into the
        // shared table after it closes.
        QColorDialog::setCustomColor(9, QColor(1, 2, 3));
        shown->setCurrentColor(QColor(0, 0, 255));
        shown->accept();
    });
    ASSERT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetColor(), MakeColorRef(0, 0, 255));
    const CPVColorDlg::Table& table = CPVColorDlg::SharedColors();
    EXPECT_EQ(table[9], MakeColorRef(1, 2, 3));
    EXPECT_EQ(table[7], MakeColorRef(0, 0, 255)) << "the chosen colour joined the first free slot";
    EXPECT_EQ(table[8], CPVColorDlg::kFree) << "a slot the user left alone stays free";
    CPVColorDlg::ResetSharedColors();
}

}  // namespace
