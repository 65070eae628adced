// The instrument templates dialog: in-place editing of the rows, drum templates, adding, name sets, colours,
// the user's defaults, and the document command that records the result as one undoable step.

#include <filesystem>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include "core/instruments/InstrumentNames.h"
#include "dialogs/instruments/InstrumentTemplatesCommand.h"
#include "dialogs/instruments/InstrumentTemplatesDialog.h"
#include "platform/Controls.h"
#include "render/PaintDevice.h"
#include "score/Score.h"
#include "shell/Parlivento4Doc.h"
#include "tests/dialogs/FileHelpers.h"
#include "undo/OperationStack.h"

namespace {

using Dialog = CInstrumentTemplatesDialog;

// A flute transposing down two half-tones and a drum template on key 38 (a snare in General MIDI).
CInstrumentTemplateTable FluteAndSnare()
{
    CInstrumentTemplateTable table = CInstrumentTemplateTable::Empty();
    table.SetInstrumentNameSet(0);
    table.SetDrumNameSet(7);
    const int flute = table.Add();
    table.SetName(flute, "Flute");
    table.GetEntry(flute).program = 73;
    table.GetEntry(flute).transposition = -2;
    table.GetEntry(flute).colour = static_cast<std::int32_t>(MakeColorRef(0, 0, 200));
    const int snare = table.Add();
    table.SetName(snare, "Snare");
    table.GetEntry(snare).program = 38;
    table.GetEntry(snare).percussion = 1;
    return table;
}

QTableWidgetItem* Cell(const Dialog& dialog, int row, Dialog::Column column)
{
    // The widget has one more column in front, so each Dialog::Column value is shifted by one. For
    // a cell without an item Qt returns null, so callers must name a row that exists.
    return platform::FindControl<QTableWidget>(&dialog, 1120)->item(row, static_cast<int>(column) + 1);
}

template <class T>
T* Control(const Dialog& dialog, int id)
{
    return platform::FindControl<T>(&dialog, id);
}

TEST(InstrumentTemplatesDialog, CellsAreEditedInPlaceAndDrumTemplatesUseTheDrumNames)
{
    Dialog dialog(FluteAndSnare());
    dialog.Initialise();
    EXPECT_EQ(Cell(dialog, 0, Dialog::kTransposition)->text(), "-2");
    // The drum row's program 38 is looked up as a key in drum name set 7, and its name is drawn in
    // red.
    EXPECT_EQ(Cell(dialog, 1, Dialog::kInstrument)->text().toStdString(), GetInstrumentOrDrumName(38, 7));
    EXPECT_EQ(Cell(dialog, 1, Dialog::kInstrument)->foreground().color(), QColor(255, 0, 0));
    EXPECT_TRUE(Cell(dialog, 1, Dialog::kTransposition)->text().isEmpty());

    // The transposition list runs from 24 down: item 24 - transposition.
    ASSERT_TRUE(dialog.StartEdit(0, Dialog::kTransposition));
    auto* transposition = Control<QComboBox>(dialog, 1142);
    // Transposition -2 is item 24 + 2 = 26. Choosing item 19 below must therefore store 24 - 19 =
    // 5.
    EXPECT_EQ(transposition->currentIndex(), 26);
    EXPECT_FALSE(Control<QPushButton>(dialog, 1025)->isEnabled()) << "no adding while a cell is edited";
    transposition->setCurrentIndex(19);
    ASSERT_TRUE(dialog.CommitEdit());
    EXPECT_EQ(dialog.GetTable().GetEntry(0).transposition, 5);
    EXPECT_EQ(Cell(dialog, 0, Dialog::kTransposition)->text(), "5");

    EXPECT_FALSE(dialog.StartEdit(1, Dialog::kTransposition)) << "a drum has no transposition";
    ASSERT_TRUE(dialog.StartEdit(1, Dialog::kInstrument));
    // isHidden reports whether the control itself was hidden. isVisible would not help, because
    // the dialog is never shown here and its children count as invisible for that reason alone.
    EXPECT_FALSE(Control<QComboBox>(dialog, 1144)->isHidden());
    EXPECT_TRUE(Control<QComboBox>(dialog, 1137)->isHidden()) << "not the instrument names";
    EXPECT_EQ(Control<QComboBox>(dialog, 1144)->currentIndex(), 38);
    Control<QComboBox>(dialog, 1144)->setCurrentIndex(42);
    dialog.accept();
    EXPECT_EQ(dialog.result(), 0) << "OK while editing stores the edit and stays open";
    EXPECT_EQ(dialog.GetTable().GetEntry(1).program, 42);

    ASSERT_TRUE(dialog.StartEdit(0, Dialog::kName));
    Control<QLineEdit>(dialog, 1153)->setText("Piccolo");
    dialog.reject();
    EXPECT_EQ(dialog.GetTable().GetName(0), "Flute") << "Escape ends the edit without storing";
    EXPECT_FALSE(dialog.IsEditing());
}

TEST(InstrumentTemplatesDialog, AddAppendsAPianoUntilTheTableIsFull)
{
    CInstrumentTemplateTable table = FluteAndSnare();
    Dialog dialog(table);
    dialog.Initialise();
    dialog.OnAdd();
    ASSERT_EQ(dialog.GetTable().GetCount(), 3);
    EXPECT_EQ(dialog.GetTable().GetName(2), "Piano");
    // OnAdd sets the short form "Pia" itself; the table's own Add leaves "Piano" as the
    // abbreviation.
    EXPECT_EQ(dialog.GetTable().GetAbbreviation(2), "Pia");
    EXPECT_TRUE(dialog.IsEditing()) << "the new name is edited at once";
    Control<QLineEdit>(dialog, 1153)->setText("Celesta");
    dialog.CommitEdit();
    EXPECT_EQ(dialog.GetTable().GetName(2), "Celesta");

    while (table.GetCount() < CInstrumentTemplateTable::kCapacity)
        table.Add();
    Dialog full(table);
    full.Initialise();
    EXPECT_FALSE(Control<QPushButton>(full, 1025)->isEnabled());
    // The handler is called directly because a disabled button delivers no click. It has to
    // respect the capacity on its own.
    full.OnAdd();
    EXPECT_EQ(full.GetTable().GetCount(), CInstrumentTemplateTable::kCapacity);
}

TEST(InstrumentTemplatesDialog, ColoursLiveInTheRowsUntilOkAndANameSetChangeShowsTheTablesAgain)
{
    Dialog dialog(FluteAndSnare());
    dialog.Initialise();
    // A chosen colour stays in the row and reaches the table only through accept. Changing the
    // name set fills the rows from the table again, so the stored blue returns and the red has to
    // be chosen a second time further down.
    dialog.SetRowColour(0, MakeColorRef(255, 0, 0));
    EXPECT_EQ(dialog.GetTable().GetEntry(0).colour, static_cast<std::int32_t>(MakeColorRef(0, 0, 200)));
    Control<QComboBox>(dialog, 1138)->setCurrentIndex(2);
    EXPECT_EQ(dialog.GetTable().GetInstrumentNameSet(), 2);
    EXPECT_EQ(dialog.GetRowColour(0), MakeColorRef(0, 0, 200)) << "the unconfirmed colour is gone";
    EXPECT_EQ(Cell(dialog, 0, Dialog::kInstrument)->text().toStdString(), GetInstrumentName(73, 2));

    dialog.SetRowColour(0, MakeColorRef(255, 0, 0));
    // The selection is made before accept, so that GetSelectedName has a row to report once the
    // dialog is closed.
    platform::FindControl<QTableWidget>(&dialog, 1120)->selectRow(0);
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetTable().GetEntry(0).colour, static_cast<std::int32_t>(MakeColorRef(255, 0, 0)));
    std::string name;
    ASSERT_TRUE(dialog.GetSelectedName(name));
    EXPECT_EQ(name, "Flute");
}

TEST(InstrumentTemplatesDialog, DefaultWithoutTheUsersFileTakesTheFactoryFileAndWritesIt)
{
    // Declared first, so that the path asked for below and everything the dialogs write fall
    // within its lifetime.
    dialogstest::ScopedUserDataFolder user;
    const std::filesystem::path written = CInstrumentTemplateTable::UserFileWritePath();
    ASSERT_FALSE(std::filesystem::exists(written));
    CInstrumentTemplateTable factory = CInstrumentTemplateTable::Empty();
    ASSERT_TRUE(factory.LoadFactoryFile());

    Dialog dialog(FluteAndSnare());
    dialog.Initialise();
    dialog.OnDefault();
    EXPECT_EQ(dialog.GetTable().GetCount(), factory.GetCount());
    EXPECT_EQ(dialog.GetTable().GetName(0), factory.GetName(0));
    EXPECT_TRUE(std::filesystem::exists(written));

    // OK with "for all future files" writes the working table as the user's defaults.
    Dialog again(FluteAndSnare());
    again.Initialise();
    Control<QCheckBox>(again, 1168)->setChecked(true);
    again.accept();
    // OnDefault left a file with the factory templates, so finding two entries proves that accept
    // replaced it. LoadUserFile is called explicitly because the default constructor could fall
    // back on the factory file and hide a missing one.
    CInstrumentTemplateTable reread = CInstrumentTemplateTable::Empty();
    ASSERT_TRUE(reread.LoadUserFile());
    EXPECT_EQ(reread.GetCount(), 2);
    EXPECT_EQ(reread.GetName(0), "Flute");
}

TEST(InstrumentTemplatesDialog, TheDocumentCommandIsOneStepThatUndoReverts)
{
    CParlivento4Doc document;
    document.SetScore(std::make_unique<CScore>());
    // The templates are then put into the score directly, which adds no undo step. The single step
    // counted at the end therefore belongs to the command alone.
    document.CreateTransaction();
    document.GetScore()->SetInstrumentTemplates(FluteAndSnare());
    // The user renames the flute and confirms.
    QTimer::singleShot(0, [] {
        auto* shown = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        shown->StartEdit(0, Dialog::kName);
        platform::FindControl<QLineEdit>(shown, 1153)->setText("Alto Flute");
        // The edit is committed before accept, because accept during an open edit only stores it
        // and leaves the dialog open, and the command would not return.
        shown->CommitEdit();
        shown->accept();
    });
    ASSERT_TRUE(EditInstrumentTemplates(document));
    EXPECT_EQ(document.GetScore()->GetInstrumentTemplates().GetName(0), "Alto Flute");
    ASSERT_EQ(document.GetUndoStack().GetUndoCount(), 1u);
    ASSERT_TRUE(document.GetUndoStack().Undo());
    EXPECT_EQ(document.GetScore()->GetInstrumentTemplates().GetName(0), "Flute");
}

}  // namespace
