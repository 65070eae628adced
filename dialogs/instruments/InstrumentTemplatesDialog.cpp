// The instrument templates dialog: rows of templates edited in place, their colours, name sets and defaults.

#include "dialogs/instruments/InstrumentTemplatesDialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "console/InstrumentSettingsDialog.h"
#include "core/instruments/InstrumentNames.h"
#include "dialogs/PVColorDlg.h"
#include "platform/Controls.h"
#include "platform/Ui.h"
#include "playback/engine/MidiPortManager.h"
#include "render/QPainterDevice.h"

namespace {

constexpr int kColourColumn = 0;  // the table's first column shows the colours; the template columns follow
constexpr int kNameLimit = 25;
constexpr int kAbbreviationLimit = 11;
// Distance between a row of the drum set box and the number stored in the table: row 0 is set 6,
// row 2 is set 8.
constexpr int kDrumSetBase = 6;
constexpr int kMaxTransposition = 24;
constexpr const char* kInstrumentSets[] = {"GM", "MT32", "RolandGS", "YamahaXG", "Numeric", "Custom"};
constexpr const char* kDrumSets[] = {"None", "GM", "RolandGS", "YamahaXG", "Numeric", "Custom"};

// The template columns start at 0 but stand behind the colour column, so kName (0) is table column
// 1. kNoColumn would give 0, the colour column, and must not be passed.
int TableColumn(CInstrumentTemplatesDialog::Column column)
{
    return static_cast<int>(column) + 1;
}

QComboBox* MakeCombo(QWidget* parent, int id)
{
    auto* combo = new QComboBox(parent);
    platform::SetControlId(combo, id);
    return combo;
}

}  // namespace

// Builds the controls and connects them, but shows no data yet; Initialise fills them and has to
// follow before the dialog runs.
CInstrumentTemplatesDialog::CInstrumentTemplatesDialog(const CInstrumentTemplateTable& table, QWidget* parent)
    : QDialog(parent), m_table(table)
{
    setProperty("dialogId", kDialogId);
    setWindowTitle(QStringLiteral("Instrument Templates"));
    auto* layout = new QVBoxLayout(this);

    m_rows = new QTableWidget(0, 5, this);
    platform::SetControlId(m_rows, 1120);
    m_rows->setHorizontalHeaderLabels({QString(), QStringLiteral("Name"), QStringLiteral("Abbr"),
                                       QStringLiteral("Instrument"), QStringLiteral("Transpose")});
    m_rows->verticalHeader()->hide();
    m_rows->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rows->setSelectionMode(QAbstractItemView::SingleSelection);
    // The table's own cell editing is switched off, because StartEdit lays the dialog's editors
    // over the cells instead.
    m_rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rows->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_rows->setColumnWidth(kColourColumn, 28);
    m_rows->setColumnWidth(TableColumn(kName), 170);
    m_rows->setColumnWidth(TableColumn(kInstrument), 170);
    m_rows->horizontalHeader()->setStretchLastSection(true);
    m_rows->setMinimumSize(520, 260);
    layout->addWidget(m_rows);

    // The in-place editors keep their control ids; they stand over the cell being edited.
    m_textEditor = new QLineEdit(m_rows->viewport());
    platform::SetControlId(m_textEditor, 1153);
    m_programEditor = MakeCombo(m_rows->viewport(), 1137);
    m_drumEditor = MakeCombo(m_rows->viewport(), 1144);
    m_transpositionEditor = MakeCombo(m_rows->viewport(), 1142);
    // Highest value first, so item i stands for 24 - i: 24 is item 0, 0 is item 24 and -24 is item
    // 48. StartEdit and CommitEdit both calculate with this order.
    for (int t = kMaxTransposition; t >= -kMaxTransposition; --t)
        m_transpositionEditor->addItem(QString::number(t));
    for (QWidget* editor : std::initializer_list<QWidget*>{m_textEditor, m_programEditor, m_drumEditor,
                                                            m_transpositionEditor}) {
        // The filter lets the dialog see Escape and Enter before the editor does.
        editor->hide();
        editor->installEventFilter(this);
    }
    connect(m_textEditor, &QLineEdit::returnPressed, this, [this] { CommitEdit(); });
    // The activated signal comes only from a choice by the user, so StartEdit can set the current
    // item without ending the edit it is opening.
    for (QComboBox* combo : {m_programEditor, m_drumEditor, m_transpositionEditor})
        connect(combo, &QComboBox::activated, this, [this] { CommitEdit(); });

    auto* sets = new QGridLayout;
    m_instrumentSet = MakeCombo(this, 1138);
    for (const char* name : kInstrumentSets)
        m_instrumentSet->addItem(QString::fromUtf8(name));
    m_drumSet = MakeCombo(this, 1143);
    for (const char* name : kDrumSets)
        m_drumSet->addItem(QString::fromUtf8(name));
    auto* drumLabel = new QLabel(QStringLiteral("&Drum Set"), this);
    platform::SetControlId(drumLabel, 1089);
    drumLabel->setBuddy(m_drumSet);
    drumLabel->setStyleSheet(QStringLiteral("color: red"));
    sets->addWidget(new QLabel(QStringLiteral("Instrument names"), this), 0, 0);
    sets->addWidget(m_instrumentSet, 0, 1);
    sets->addWidget(drumLabel, 1, 0);
    sets->addWidget(m_drumSet, 1, 1);
    layout->addLayout(sets);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_add = buttons->addButton(QStringLiteral("&Add"), QDialogButtonBox::ActionRole);
    auto* byDefault = buttons->addButton(QStringLiteral("&Default"), QDialogButtonBox::ActionRole);
    auto* reset = buttons->addButton(QStringLiteral("&Reset Default"), QDialogButtonBox::ActionRole);
    auto* settings = buttons->addButton(QStringLiteral("&Instrument Settings"), QDialogButtonBox::ActionRole);
    platform::SetControlId(m_add, 1025);
    platform::SetControlId(byDefault, 1026);
    platform::SetControlId(reset, 1027);
    platform::SetControlId(settings, 1035);
    // Keeps Enter from pressing one of these buttons when it has the focus.
    for (QPushButton* button : {m_add, byDefault, reset, settings})
        button->setAutoDefault(false);
    m_applyForAll = new QCheckBox(QStringLiteral("Apply these settings in for all future files"), this);
    platform::SetControlId(m_applyForAll, 1168);
    layout->addWidget(m_applyForAll);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(byDefault, &QPushButton::clicked, this, [this] { OnDefault(); });
    connect(reset, &QPushButton::clicked, this, [this] { OnResetDefault(); });
    connect(settings, &QPushButton::clicked, this, [this] {
        if (CMidiPortManager* ports = GetMidiPortManager())
            EditInstrumentSettings(*ports, this);
    });
    // This signal also comes when the program sets the index, so m_filling holds it back while
    // Initialise does so. An index of -1 means no item and is ignored.
    connect(m_instrumentSet, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling && index >= 0)
            OnInstrumentNameSet(index);
    });
    connect(m_drumSet, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling && index >= 0)
            OnDrumNameSet(index);
    });
    // An open edit is stored first, since CommitEdit selects the row it edited; only afterwards is
    // the clicked row selected. Table column 2 becomes Column 1, kAbbreviation.
    connect(m_rows, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (IsEditing())
            CommitEdit();
        SelectRow(row);
        if (column != kColourColumn)
            StartEdit(row, static_cast<Column>(column - 1));
    });
    connect(m_rows, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column == kColourColumn)
            PickRowColour(row);
    });
}

// The set boxes are placed under m_filling, otherwise each would call its handler and write the
// set back into the table. An unknown start row selects nothing.
void CInstrumentTemplatesDialog::Initialise()
{
    m_filling = true;
    m_instrumentSet->setCurrentIndex(std::clamp(m_table.GetInstrumentNameSet(), 0, m_instrumentSet->count() - 1));
    // A stored drum set 8 shows row 2. Numbers outside the list show the nearest row, while the
    // table keeps its own number.
    m_drumSet->setCurrentIndex(std::clamp(m_table.GetDrumNameSet() - kDrumSetBase, 0, m_drumSet->count() - 1));
    m_filling = false;
    FillNameCombos();
    FillRows();
    SelectRow(m_startRow);
    UpdateAddButton();
    // Queued, so the add runs from the event loop after exec has started, when the dialog is laid
    // out and the editor can be placed and focused. Without an event loop no template is added.
    if (m_startWithAdd)
        QMetaObject::invokeMethod(this, [this] { OnAdd(); }, Qt::QueuedConnection);
}

// Each item's position is the program number, 0 to 127, which CommitEdit stores directly, so no
// name may be left out or sorted. Clearing loses the current item, which is why the callers end an
// open edit first.
void CInstrumentTemplatesDialog::FillNameCombos()
{
    m_programEditor->clear();
    m_drumEditor->clear();
    for (int n = 0; n < 128; ++n) {
        m_programEditor->addItem(QString::fromStdString(GetInstrumentName(n, m_table.GetInstrumentNameSet())));
        m_drumEditor->addItem(QString::fromStdString(GetInstrumentOrDrumName(n, m_table.GetDrumNameSet())));
    }
}

void CInstrumentTemplatesDialog::FillRows()
{
    // Read before the row count changes, because removing rows can remove the selection with them.
    const int selected = SelectedRow();
    m_rows->setRowCount(m_table.GetCount());
    m_rowColours.assign(static_cast<std::size_t>(m_table.GetCount()), 0);
    for (int row = 0; row < m_table.GetCount(); ++row) {
        m_rowColours[static_cast<std::size_t>(row)] = static_cast<std::uint32_t>(m_table.GetEntry(row).colour);
        FillRow(row);
    }
    if (selected >= 0 && selected < m_table.GetCount())
        SelectRow(selected);
}

// Shows one row from the table and m_rowColours, which must already have an element for it. A
// percussion template takes its name from the drum set, in red, and has an empty transposition
// cell.
void CInstrumentTemplatesDialog::FillRow(int row)
{
    const CInstrumentTemplate& entry = m_table.GetEntry(row);
    const bool drum = entry.percussion != 0;
    auto set = [this, row](int column, const QString& text) {
        QTableWidgetItem* item = m_rows->item(row, column);
        // Cells get their item on first use and keep it, so later calls only change its content.
        if (item == nullptr) {
            item = new QTableWidgetItem;
            m_rows->setItem(row, column, item);
        }
        item->setText(text);
        return item;
    };
    set(kColourColumn, QString())->setBackground(ToQColor(m_rowColours[static_cast<std::size_t>(row)]));
    set(TableColumn(kName), QString::fromStdString(m_table.GetName(row)));
    set(TableColumn(kAbbreviation), QString::fromStdString(m_table.GetAbbreviation(row)));
    QTableWidgetItem* instrument =
        set(TableColumn(kInstrument), QString::fromStdString(drum ? m_table.GetDrumName(row) : m_table.GetProgramName(row)));
    // The normal colour is set explicitly because the item is reused and may have shown a drum
    // template before, for example before other defaults were loaded.
    instrument->setForeground(drum ? QColor(255, 0, 0) : palette().color(QPalette::Text));
    set(TableColumn(kTransposition), drum ? QString() : QString::number(entry.transposition));
}

void CInstrumentTemplatesDialog::SelectRow(int row)
{
    if (row >= 0 && row < m_rows->rowCount())
        m_rows->selectRow(row);
}

// Selection goes by whole rows and one at a time, so the first selected cell is enough to tell the
// row. Returns -1 without a selection, which includes the time a cell is being edited.
int CInstrumentTemplatesDialog::SelectedRow() const
{
    const QList<QTableWidgetItem*> selected = m_rows->selectedItems();
    return selected.isEmpty() ? -1 : selected.front()->row();
}

// Has to be called after each change of the edit state or the number of templates, as both decide
// whether Add is available.
void CInstrumentTemplatesDialog::UpdateAddButton()
{
    m_add->setEnabled(!IsEditing() && m_table.GetCount() < CInstrumentTemplateTable::kCapacity);
}

// Only one edit is open at a time, so an earlier one is stored first, even if this call then opens
// none. The chosen editor is loaded from the table, laid over the cell and focused.
bool CInstrumentTemplatesDialog::StartEdit(int row, Column column)
{
    if (IsEditing())
        CommitEdit();
    if (row < 0 || row >= m_table.GetCount())
        return false;
    const CInstrumentTemplate& entry = m_table.GetEntry(row);
    const bool drum = entry.percussion != 0;
    QWidget* editor = nullptr;
    switch (column) {
    case kName:
    case kAbbreviation:
        // One line edit serves both columns, so the limit is set before the text; otherwise the 11
        // left by an abbreviation would cut a name of up to 25 characters.
        m_textEditor->setMaxLength(column == kName ? kNameLimit : kAbbreviationLimit);
        m_textEditor->setText(QString::fromStdString(column == kName ? m_table.GetName(row)
                                                                     : m_table.GetAbbreviation(row)));
        m_textEditor->selectAll();
        editor = m_textEditor;
        break;
    case kInstrument: {
        QComboBox* combo = drum ? m_drumEditor : m_programEditor;
        combo->setCurrentIndex(std::clamp<int>(entry.program, 0, 127));
        editor = combo;
        break;
    }
    // Leaves before any edit state is set, so the refused cell needs no cleaning up.
    case kTransposition:
        if (drum)
            return false;
        // Turns the value into its place in the descending list: -12 gives 24 + 12 = item 36.
        // Values beyond 24 either way show the end of the list.
        m_transpositionEditor->setCurrentIndex(
            std::clamp(kMaxTransposition - entry.transposition, 0, 2 * kMaxTransposition));
        editor = m_transpositionEditor;
        break;
    case kNoColumn:
        return false;
    }
    // From here on IsEditing is true. Row and column are set together and cleared together in
    // CancelEdit.
    m_editRow = row;
    m_editColumn = column;
    // No row counts as selected during an edit; ending the edit selects the row again.
    m_rows->clearSelection();
    // The editors are children of the viewport, so the cell's rectangle, given in viewport
    // coordinates, can be used as it is. It is made slightly taller to give the editor room.
    editor->setGeometry(m_rows->visualItemRect(m_rows->item(row, TableColumn(column))).adjusted(0, -2, -1, 2));
    editor->show();
    editor->raise();
    editor->setFocus();
    UpdateAddButton();
    return true;
}

// Writes the editor's value into the table, then lets CancelEdit close the editor and redraw the
// row from the table. The result tells accept whether its OK was used up by an edit.
bool CInstrumentTemplatesDialog::CommitEdit()
{
    if (!IsEditing())
        return false;
    CInstrumentTemplate& entry = m_table.GetEntry(m_editRow);
    switch (m_editColumn) {
    case kName:
        m_table.SetName(m_editRow, m_textEditor->text().toStdString());
        break;
    case kAbbreviation:
        m_table.SetAbbreviation(m_editRow, m_textEditor->text().toStdString());
        break;
    case kInstrument:
        // The percussion flag picks the same box that StartEdit opened, and the item's position is
        // the program number.
        entry.program = static_cast<std::int16_t>((entry.percussion ? m_drumEditor : m_programEditor)->currentIndex());
        break;
    case kTransposition:
        // The reverse of StartEdit's calculation: item 36 gives 24 - 36 = -12.
        entry.transposition = static_cast<std::int16_t>(kMaxTransposition - m_transpositionEditor->currentIndex());
        break;
    case kNoColumn:
        break;
    }
    // Kept aside because CancelEdit sets m_editRow to -1.
    const int row = m_editRow;
    CancelEdit();
    SelectRow(row);
    return true;
}

// The common end of every edit, stored or not: CommitEdit has already changed the table when it
// calls this, so redrawing the row shows the new value there and the old one after Escape.
void CInstrumentTemplatesDialog::CancelEdit()
{
    if (!IsEditing())
        return;
    const int row = m_editRow;
    for (QWidget* editor : std::initializer_list<QWidget*>{m_textEditor, m_programEditor, m_drumEditor,
                                                            m_transpositionEditor})
        editor->hide();
    // Cleared before UpdateAddButton, which asks IsEditing and would otherwise leave Add disabled.
    m_editRow = -1;
    m_editColumn = kNoColumn;
    FillRow(row);
    SelectRow(row);
    UpdateAddButton();
    m_rows->setFocus();
}

// Adds a template, gives it neutral values and opens its name for editing. Escape then ends only
// that edit; the new template stays in the table.
void CInstrumentTemplatesDialog::OnAdd()
{
    if (IsEditing())
        CommitEdit();
    const int row = m_table.Add();
    // A negative row means that nothing was added, so the rows stay as they are.
    if (row < 0)
        return;
    // The first three characters of the new name serve as abbreviation: "Piano" would give "Pia".
    m_table.SetAbbreviation(row, m_table.GetName(row).substr(0, 3));
    m_table.GetEntry(row).percussion = 0;
    m_table.GetEntry(row).colour = 0;
    m_rows->setRowCount(m_table.GetCount());
    // The colours must grow with the rows before FillRow, which reads the new row's element
    // without a range check.
    m_rowColours.push_back(0);
    FillRow(row);
    SelectRow(row);
    StartEdit(row, kName);
}

// The open edit is stored first, because refilling the boxes would lose the item chosen in it.
// Program numbers stay the same; only the names shown for them change.
void CInstrumentTemplatesDialog::OnInstrumentNameSet(int set)
{
    CommitEdit();
    m_table.SetInstrumentNameSet(set);
    FillRows();
    FillNameCombos();
}

void CInstrumentTemplatesDialog::OnDrumNameSet(int index)
{
    CommitEdit();
    // The box counts from 0 and the table from 6, so row 1 is stored as set 7.
    m_table.SetDrumNameSet(index + kDrumSetBase);
    FillRows();
    FillNameCombos();
}

// The loaded table may be shorter than the old one. With three templates, a selected row 2 stays
// selected but row 5 falls back to row 0.
void CInstrumentTemplatesDialog::RefillKeepingSelection()
{
    const int selected = SelectedRow();
    FillRows();
    SelectRow(selected > 0 && selected < m_table.GetCount() ? selected : 0);
    UpdateAddButton();
}

// Replaces the working table with the user's stored defaults. If they cannot be loaded, the
// factory templates are taken and stored as the user's, so that the next load can find them.
void CInstrumentTemplatesDialog::OnDefault()
{
    // The edit is dropped rather than stored, as its table is about to be replaced and its row may
    // no longer exist.
    CancelEdit();
    if (!m_table.LoadUserFile()) {
        m_table.LoadFactoryFile();
        WriteDefaults();
    }
    RefillKeepingSelection();
}

// The user's defaults are overwritten at once, so cancelling the dialog afterwards does not bring
// them back.
void CInstrumentTemplatesDialog::OnResetDefault()
{
    CancelEdit();
    m_table.LoadFactoryFile();
    WriteDefaults();
    RefillKeepingSelection();
}

// Writes m_table alone, so colours still held in m_rowColours have to be copied into it first, as
// accept does. After a failure the warning is shown and the caller carries on.
void CInstrumentTemplatesDialog::WriteDefaults() const
{
    std::string error;
    if (!m_table.WriteUserFile(&error))
        platform::MessageBox("The instrument templates could not be stored as defaults in \"" +
                                 CInstrumentTemplateTable::UserFileWritePath() + "\": " + error,
                             platform::Buttons::Ok, platform::Icon::Warning);
}

// Changes the row's pending colour and redraws it; the table receives the colour in accept.
void CInstrumentTemplatesDialog::SetRowColour(int row, std::uint32_t colour)
{
    if (row < 0 || row >= static_cast<int>(m_rowColours.size()))
        return;
    m_rowColours[static_cast<std::size_t>(row)] = colour;
    FillRow(row);
}

void CInstrumentTemplatesDialog::PickRowColour(int row)
{
    if (row < 0 || row >= static_cast<int>(m_rowColours.size()))
        return;
    CPVColorDlg colours(m_rowColours[static_cast<std::size_t>(row)], this);
    if (colours.DoModal() == QDialog::Accepted)
        SetRowColour(row, colours.GetColor());
}

// The values are set by accept, so before OK the result is false and the name is emptied.
bool CInstrumentTemplatesDialog::GetSelectedName(std::string& name) const
{
    name = m_selectedName;
    return m_hasSelectedName;
}

void CInstrumentTemplatesDialog::accept()
{
    // Enter or OK while a cell is edited stores the edit and keeps the dialog open.
    if (CommitEdit())
        return;
    // Done before WriteDefaults, so that the stored defaults contain the colours picked in this
    // run.
    for (int row = 0; row < m_table.GetCount(); ++row)
        m_table.GetEntry(row).colour = static_cast<std::int32_t>(m_rowColours[static_cast<std::size_t>(row)]);
    // Reliable here because no edit is open any more; during one the selection is cleared.
    const int selected = SelectedRow();
    m_hasSelectedName = selected >= 0;
    m_selectedName = m_hasSelectedName ? m_table.GetName(selected) : std::string();
    if (m_applyForAll->isChecked())
        WriteDefaults();
    QDialog::accept();
}

void CInstrumentTemplatesDialog::reject()
{
    // Escape while a cell is edited ends the edit without storing it.
    if (IsEditing()) {
        CancelEdit();
        return;
    }
    QDialog::reject();
}

// Returning true keeps the key from the dialog, where Escape would cancel and Enter would press
// OK.
bool CInstrumentTemplatesDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && IsEditing()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            CancelEdit();
            return true;
        }
        // The line edit is left out because its returnPressed signal already stores the edit.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && watched != m_textEditor) {
            CommitEdit();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
