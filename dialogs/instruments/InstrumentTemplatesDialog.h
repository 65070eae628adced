#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QDialog>

#include "core/instruments/InstrumentTemplateTable.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The "Instrument Templates" dialog: a working copy of a score's instrument templates as rows of name,
// abbreviation, instrument (a program, or a drum name for a drum template) and transposition, each cell edited in
// place, with the template's colour in a column of its own (a double click picks another). The name sets in which
// programs are named can be changed, the user's defaults loaded, reset or written. Colours stay in the rows until
// OK writes them into the table. The caller copies its table in, runs the dialog and takes the table after OK.
class CInstrumentTemplatesDialog : public QDialog {
public:
    static constexpr int kDialogId = 137;
    enum Column { kName = 0, kAbbreviation = 1, kInstrument = 2, kTransposition = 3, kNoColumn = -1 };

    explicit CInstrumentTemplatesDialog(const CInstrumentTemplateTable& table, QWidget* parent = nullptr);

    // Before running: the row selected at start, and whether the dialog begins by adding a template.
    void SetStartRow(int row) { m_startRow = row; }
    void SetStartWithAdd(bool add) { m_startWithAdd = add; }
    // Fills the rows and selects the start row (the dialog's opening; tests call it without running).
    void Initialise();

    const CInstrumentTemplateTable& GetTable() const { return m_table; }
    // True with the name of the row selected at OK; false when none was.
    bool GetSelectedName(std::string& name) const;

    // The editing, as the user's presses, keys and buttons run it.
    // Opens the editor of a cell (none for the transposition of a drum template); false when none opened.
    bool StartEdit(int row, Column column);
    bool IsEditing() const { return m_editColumn != kNoColumn; }
    // Stores the open editor's value into the table and ends the edit; true when an edit was open.
    bool CommitEdit();
    // Ends the edit without storing.
    void CancelEdit();
    void OnAdd();
    void OnInstrumentNameSet(int set);
    void OnDrumNameSet(int index);
    void OnDefault();
    void OnResetDefault();
    // Picks the colour of a row with the colour dialog (the double click on the colour column).
    void PickRowColour(int row);
    std::uint32_t GetRowColour(int row) const { return m_rowColours.at(static_cast<std::size_t>(row)); }
    void SetRowColour(int row, std::uint32_t colour);

    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillRows();
    void FillRow(int row);
    void FillNameCombos();
    void SelectRow(int row);
    // After Default and Reset Default: the selection stays unless it was the first row or past the last.
    void RefillKeepingSelection();
    void UpdateAddButton();
    // Writes the table as the user's defaults; a failure is said with the file and the reason.
    void WriteDefaults() const;
    int SelectedRow() const;

    CInstrumentTemplateTable m_table;
    std::vector<std::uint32_t> m_rowColours;
    int m_startRow = 0;
    bool m_startWithAdd = false;
    bool m_hasSelectedName = false;
    std::string m_selectedName;
    int m_editRow = -1;
    Column m_editColumn = kNoColumn;
    bool m_filling = false;

    QTableWidget* m_rows = nullptr;
    QComboBox* m_instrumentSet = nullptr;
    QComboBox* m_drumSet = nullptr;
    QLineEdit* m_textEditor = nullptr;
    QComboBox* m_programEditor = nullptr;
    QComboBox* m_drumEditor = nullptr;
    QComboBox* m_transpositionEditor = nullptr;
    QPushButton* m_add = nullptr;
    QCheckBox* m_applyForAll = nullptr;
};
