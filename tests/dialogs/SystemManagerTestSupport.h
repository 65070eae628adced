/*
 * Lets a test work the dialog without a user: Open makes it, gives it the fixture's editor and
 * initialises it, and the small helpers then reach its controls and its list of rows. Open has to
 * come first, since those helpers go through `dialog`, which is null until then. StaffName and
 * StaffCount read the score itself, so they tell what the dialog has really changed there.
 */
#pragma once

// The System Manager over the editor fixture's score, opened at the editor's place, with its controls by id.

#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/document/EMFSystemDlg.h"
#include "dialogs/document/ScrollListBox.h"
#include "platform/Controls.h"
#include "tests/dialogs/DocumentDialogTestSupport.h"

namespace dialogtest {

class SystemManagerTest : public DocumentDialogTest {
protected:
    // The dialog was given a bare pointer to the editor, so it is destroyed before the base class
    // takes its fixture down.
    void TearDown() override
    {
        dialog.reset();
        DocumentDialogTest::TearDown();
    }
    // The editor is set before OnInitDialog, which can then fill the controls from it. The
    // reference is good until the next Open or the teardown, as both destroy the dialog.
    CEMFSystemDlg& Open()
    {
        dialog = std::make_unique<CEMFSystemDlg>();
        dialog->SetEditor(editor.get());
        dialog->OnInitDialog();
        return *dialog;
    }
    QCheckBox* Box(int id) const { return platform::FindControl<QCheckBox>(dialog.get(), id); }
    QComboBox* Combo(int id) const { return platform::FindControl<QComboBox>(dialog.get(), id); }
    // The control is used without a null check, so the id must be one the dialog has.
    bool Enabled(int id) const { return platform::FindControl(dialog.get(), id)->isEnabled(); }
    // Takes a position in the list, not an id. Choosing the entry already shown emits no
    // currentIndexChanged.
    void ApplyTo(int position) { Combo(CEMFSystemDlg::kApplyToList)->setCurrentIndex(position); }
    void Controlling(int position) { Combo(CEMFSystemDlg::kControllingList)->setCurrentIndex(position); }
    void Select(int row) { dialog->GetList()->SetCurSel(row); }
    std::string StaffName(int staff) { return Part(0).GetSystemManager()->GetStaff(staff)->GetName(); }
    int StaffCount() { return Part(0).GetSystemManager()->GetStaffCount(); }

    std::unique_ptr<CEMFSystemDlg> dialog;
};

}  // namespace dialogtest
