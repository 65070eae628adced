/*
 * Shows and edits the vertical spacing of the editor's current line, with the score following each
 * change. A click in the list opens a cell editor through EditCell; typed text and spin arrows
 * both end in OnTextChanged, which calls ApplySpacing. That takes back the open undo step and
 * records the whole line anew, so a step holds one set of values however many keys were pressed.
 * The costly layout waits for FlushLayout, which a zero timer or the next method needing a current
 * layout runs. CanLeave and accept end the step, reject aborts it, and OnNavigated opens the next
 * one.
 */
#include "dialogs/document/ENFSpacingDlg.h"

#include <algorithm>
#include <cmath>

#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "core/SettingsOwners.h"
#include "dialogs/document/ScrollListBox.h"
#include "editor/ScoreEditor.h"
#include "platform/Controls.h"
#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "undo/OperationTransaction.h"

namespace {
const std::vector<int> kTabStops = {15, 66, 94, 143, 200, 255};
// Both scales rest on the same unit: 25.4 mm at 360 units make 9144 units to the inch, so a tenth
// of an inch is 914.4.
constexpr double kUnitsPerTenthInch = 914.4;
constexpr double kUnitsPerMillimetre = 360.0;

double Round(double value, double step)
{
    return std::floor(value / step + 0.5) * step;
}

// The spacing a staff row of the line stands for: the values its first measure stores (the row itself may show
// them shrunk to fit the page).
struct TStaffSpacing {
    // The order of the fields matters: SpacingOf and ApplySpacing fill them by position.
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    std::int32_t line = 0;
};

// Falls back to the values of the row itself when it has no measures or its first one is null.
TStaffSpacing SpacingOf(const CPageStaff& entry)
{
    if (!entry.GetMeasures().empty() && entry.GetMeasures().front()) {
        const CMeasure& measure = *entry.GetMeasures().front();
        return {measure.GetParam(CMeasure::kSpaceAbove), measure.GetParam(CMeasure::kSpaceBelow),
                measure.GetParam(CMeasure::kStaffSpacing)};
    }
    return {entry.GetSpaceAbove(), entry.GetSpaceBelow(), entry.GetLineSpacing()};
}

// The ids form two runs, the three cell editors and the two line values, each in the same order
// for spins and edits. Spin 2062 gives edit 1153, and spin 2065 gives edit 1156. SpinOfEdit is the
// inverse, so a new id must keep both runs in step.
int EditOfSpin(int spinId)
{
    return spinId <= CENFSpacingDlg::kLineSpin ? spinId - CENFSpacingDlg::kTopSpin + CENFSpacingDlg::kTopEdit
                                               : spinId - CENFSpacingDlg::kSystemSpacingSpin +
                                                     CENFSpacingDlg::kSystemSpacingEdit;
}

int SpinOfEdit(int editId)
{
    return editId <= CENFSpacingDlg::kLineEdit ? editId - CENFSpacingDlg::kTopEdit + CENFSpacingDlg::kTopSpin
                                               : editId - CENFSpacingDlg::kSystemSpacingEdit +
                                                     CENFSpacingDlg::kSystemSpacingSpin;
}
}  // namespace

double CENFSpacingDlg::ToShown(std::int32_t units, bool metric)
{
    return units / (metric ? kUnitsPerMillimetre : kUnitsPerTenthInch);
}

// Truncation loses less than one unit: 1.1 tenths of an inch is 1005.84 and becomes 1005, which
// reads back as 1.099 and is rounded to 1.1 for display.
std::int32_t CENFSpacingDlg::FromShown(double value, bool metric)
{
    return static_cast<std::int32_t>(value * (metric ? kUnitsPerMillimetre : kUnitsPerTenthInch));
}

// The limits are spin positions, not shown values; SpinScale converts them. Staff spaces run from
// 0.1 to 100.0, the line distance from 0.01 to 10.00, the system spacing from 0.1 to 10.0 and the
// top offset from -3200 to 3200.
void CENFSpacingDlg::SpinRange(int spinId, int& low, int& high)
{
    low = 1;
    high = 1000;
    if (spinId == kSystemSpacingSpin)
        high = 100;
    else if (spinId == kTopOffsetSpin)
        low = -3200, high = 3200;
}

// Must agree with the decimals in SpinText and the factors in SetSpinPositions, or arrows and
// typed text would give different lengths.
double CENFSpacingDlg::SpinScale(int spinId)
{
    return spinId == kTopOffsetSpin ? 1.0 : spinId == kLineSpin ? 0.01 : 0.1;
}

QString CENFSpacingDlg::SpinText(int spinId, int position)
{
    if (spinId == kTopOffsetSpin)
        return QString::asprintf("%.0lf", static_cast<double>(position));
    if (spinId == kLineSpin)
        return QString::asprintf("%.02f", position * 0.01);
    return QString::asprintf("%.1lf", position * 0.1);
}

CENFSpacingDlg::CENFSpacingDlg(QWidget* parent) : CEMFPrevNextDialog(kDialogId, parent)
{
    setWindowTitle(QStringLiteral("Spacing"));
    auto* layout = new QVBoxLayout(this);
    m_list = new CScrollListBox(this);
    platform::SetControlId(m_list, kList);
    m_list->setMinimumSize(460, 160);
    connect(m_list, &CScrollListBox::RowClicked, this, &CENFSpacingDlg::OnListClick);
    layout->addWidget(m_list, 1);

    auto makeEdit = [this](int editId, int spinId) {
        auto* edit = new QLineEdit(this);
        platform::SetControlId(edit, editId);
        auto* spin = new QSpinBox(this);
        platform::SetControlId(spin, spinId);
        int low = 0, high = 0;
        SpinRange(spinId, low, high);
        // Set before the signals are connected: a spin box starts at 0, and a range from 1 moves
        // it to 1, which would otherwise call OnSpin while the dialog is being built.
        spin->setRange(low, high);
        // Only the arrows of the spin control show: the edit beside it holds the value.
        spin->setFixedWidth(18);
        connect(edit, &QLineEdit::textChanged, this, [this, editId] { OnTextChanged(editId); });
        connect(spin, &QSpinBox::valueChanged, this, [this, spinId](int position) { OnSpin(spinId, position); });
        return std::make_pair(edit, spin);
    };
    for (int k = 0; k < 3; ++k) {
        auto [edit, spin] = makeEdit(kTopEdit + k, kTopSpin + k);
        // The cell editors stay out of the layout, as EditCell places them over a cell. Being
        // hidden is also the sign that no cell is open, which OnTextChanged, EndEdit and accept
        // rely on.
        edit->hide();
        spin->hide();
    }
    auto* system = new QFormLayout;
    const char* const labels[2] = {"System Spacing:", "System Top offset:"};
    for (int k = 0; k < 2; ++k) {
        auto [edit, spin] = makeEdit(kSystemSpacingEdit + k, kSystemSpacingSpin + k);
        auto* row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(spin);
        system->addRow(new QLabel(QString::fromUtf8(labels[k]), this), row);
    }
    layout->addLayout(system);

    auto* copyGroup = new QGroupBox(QStringLiteral("Copy settings to:"), this);
    auto* copyRow = new QHBoxLayout(copyGroup);
    m_copyTarget = new QComboBox(copyGroup);
    platform::SetControlId(m_copyTarget, kCopyTarget);
    // OnCopy tells the targets apart by index, 1 being "All systems", so the order of the items
    // counts.
    m_copyTarget->addItems({QStringLiteral("Next systems"), QStringLiteral("All systems")});
    m_copyTarget->setCurrentIndex(1);
    auto* copy = new QPushButton(QStringLiteral("Copy"), copyGroup);
    copy->setAutoDefault(false);
    platform::SetControlId(copy, kCopy);
    connect(copy, &QPushButton::clicked, this, &CENFSpacingDlg::OnCopy);
    copyRow->addWidget(m_copyTarget);
    copyRow->addWidget(copy);
    layout->addWidget(copyGroup);

    layout->addLayout(NavigationRow());
    auto* ends = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    platform::SetControlId(ok, 1);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setAutoDefault(false);
    platform::SetControlId(cancel, 2);
    connect(ok, &QPushButton::clicked, this, &CENFSpacingDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CENFSpacingDlg::reject);
    ends->addStretch(1);
    ends->addWidget(ok);
    ends->addWidget(cancel);
    layout->addLayout(ends);
}

CENFSpacingDlg::~CENFSpacingDlg()
{
    // A dialog ended from outside its buttons leaves no step open behind it.
    if (m_stepOpen && m_transaction)
        m_transaction->End();
}

QLineEdit* CENFSpacingDlg::Edit(int id) const
{
    return platform::FindControl<QLineEdit>(this, id);
}

QSpinBox* CENFSpacingDlg::Spin(int id) const
{
    return platform::FindControl<QSpinBox>(this, id);
}

CPageSystem* CENFSpacingDlg::System() const
{
    return m_editor ? m_editor->GetCurrentPageSystem() : nullptr;
}

bool CENFSpacingDlg::Metric() const
{
    return AppProperties().GetOptionInt(kDisplayUnitsOption) == 1;
}

void CENFSpacingDlg::OnInitDialog()
{
    CEMFPrevNextDialog::OnInitDialog();
    m_list->SetUpDocumentTable(kTabStops, this, -1);
    FillList();
    // Set before OnNavigated, which opens the first undo step only if there is a transaction.
    // SetInitialised comes last, since OnTextChanged ignores text changes until then.
    m_transaction = m_editor ? m_editor->GetTransaction() : nullptr;
    OnNavigated();
    SetInitialised();
}

// Rebuilds the rows from the score. Row j is staff j of the page system, an equality EditCell and
// ApplySpacing depend on. A waiting layout is done first, so that the rows come from the line as
// it now stands.
void CENFSpacingDlg::FillList()
{
    FlushLayout();
    const QSignalBlocker block(m_list);
    m_list->ResetContent();
    const CPageSystem* system = System();
    const bool metric = Metric();
    for (int j = 0; system && j < system->GetStaffCount(); ++j) {
        const CPageStaff* entry = system->GetStaff(j);
        const CStaff* staff = entry->GetStaff();
        const TStaffSpacing spacing = SpacingOf(*entry);
        // Columns 3 to 5 are the three lengths EditCell can open. Staff numbers count from 1; a
        // row without a staff shows 0 and empty names.
        m_list->AddString(QString::asprintf("%i.\t%s\t%s\t%.1lf\t%.1lf\t%.2lf", staff ? staff->GetIndex() + 1 : 0,
                                            staff ? staff->GetName().c_str() : "",
                                            staff ? staff->GetAbbreviation().c_str() : "",
                                            ToShown(spacing.top, metric), ToShown(spacing.bottom, metric),
                                            ToShown(spacing.line, metric)));
    }
}

void CENFSpacingDlg::OnNavigated()
{
    // A step that is still open is kept, so Begin is not called twice for one End.
    if (m_transaction && !m_stepOpen) {
        m_transaction->Begin(kSpacingStep);
        m_stepOpen = true;
    }
    const bool metric = Metric();
    if (const CPageSystem* system = System()) {
        m_systemSpacing = Round(ToShown(system->GetSpaceAround(), metric), 0.1);
        m_topOffset = Round(ToShown(system->GetExtraSpaceAbove(), metric), 1.0);
    }
    FillList();
    UpdateControls();
    SetSpinPositions();
}

void CENFSpacingDlg::UpdateControls()
{
    // setText emits textChanged, and without this flag filling the edits would record a change as
    // if the user had typed it.
    m_updating = true;
    Edit(kTopEdit)->setText(QString::asprintf("%.1lf", m_top));
    Edit(kBottomEdit)->setText(QString::asprintf("%.1lf", m_bottom));
    Edit(kLineEdit)->setText(QString::asprintf("%.2lf", m_line));
    Edit(kSystemSpacingEdit)->setText(QString::asprintf("%.1lf", m_systemSpacing));
    Edit(kTopOffsetEdit)->setText(QString::asprintf("%.0lf", m_topOffset));
    m_updating = false;
}

void CENFSpacingDlg::SetSpinPositions()
{
    // Keeps OnSpin from writing its formatted text back into the edit: a typed "2." would turn
    // into "2.0" under the cursor. A value outside a spin's range moves just the arrows to the
    // nearest end; the member keeps it.
    m_updating = true;
    Spin(kTopSpin)->setValue(static_cast<int>(m_top * 10));
    Spin(kBottomSpin)->setValue(static_cast<int>(m_bottom * 10));
    Spin(kLineSpin)->setValue(static_cast<int>(m_line * 100));
    Spin(kSystemSpacingSpin)->setValue(static_cast<int>(m_systemSpacing * 10));
    Spin(kTopOffsetSpin)->setValue(static_cast<int>(m_topOffset));
    m_updating = false;
}

// Text that is no finite number, such as an empty edit or "2,5" with a comma, gives the fallback,
// which is clamped too. "250" in the top edit gives 100.0, from position 1000 times 0.1. The text
// itself stays as typed.
double CENFSpacingDlg::TypedValue(int editId, double fallback) const
{
    bool ok = false;
    const double typed = Edit(editId)->text().trimmed().toDouble(&ok);
    const int spinId = SpinOfEdit(editId);
    int low = 0, high = 0;
    SpinRange(spinId, low, high);
    const double scale = SpinScale(spinId);
    // A typed value is kept within the range the arrows keep, so no negative or huge length reaches the score.
    return std::clamp(ok && std::isfinite(typed) ? typed : fallback, low * scale, high * scale);
}

void CENFSpacingDlg::OnSpin(int spinId, int position)
{
    if (m_updating)
        return;
    // Changing the text is enough: its textChanged signal applies the value, so arrows and keys
    // share one path. Position 25 of the top spin writes "2.5".
    Edit(EditOfSpin(spinId))->setText(SpinText(spinId, position));
}

void CENFSpacingDlg::OnTextChanged(int editId)
{
    if (m_updating || !IsInitialised())
        return;
    // The three cell editors count just while one is open over a row; the two line values, with
    // higher ids, pass at any time.
    if (editId <= kLineEdit && (m_editedRow < 0 || Edit(editId)->isHidden()))
        return;
    ApplySpacing(false);
    // The spins alone are updated. Rewriting the edits here would disturb the text being typed.
    SetSpinPositions();
}

// Records all values of the line as the sole content of the undo step, replacing what it held.
void CENFSpacingDlg::ApplySpacing(bool onward)
{
    if (m_editedRow >= 0) {
        m_top = TypedValue(kTopEdit, m_top);
        m_bottom = TypedValue(kBottomEdit, m_bottom);
        m_line = TypedValue(kLineEdit, m_line);
    }
    m_systemSpacing = TypedValue(kSystemSpacingEdit, m_systemSpacing);
    m_topOffset = TypedValue(kTopOffsetEdit, m_topOffset);
    CPageSystem* system = System();
    if (!system || !m_transaction)
        return;
    const bool metric = Metric();
    // Collected before the Abort below, which takes back what the step recorded. Changes made
    // earlier in this step to other rows would be lost if they were read afterwards.
    std::vector<TStaffSpacing> values;
    for (int j = 0; j < system->GetStaffCount(); ++j)
        values.push_back(j == m_editedRow ? TStaffSpacing{FromShown(m_top, metric), FromShown(m_bottom, metric),
                                                          FromShown(m_line, metric)}
                                          : SpacingOf(*system->GetStaff(j)));
    // The line is kept by its first column: a change of its height may move it to another page.
    const CSystem* anchor = system->GetFirstSystem();
    const int anchorColumn = anchor ? anchor->GetIndex() : -1;
    if (m_stepOpen)
        m_transaction->Abort();
    m_transaction->Begin(kSpacingStep);
    // Marked open before the next early return, so that a later End or Abort still closes the
    // step.
    m_stepOpen = true;
    system = System();
    if (!system)
        return;
    // The line is fetched again after the Abort and may hold another number of staves, so both
    // counts limit the loop.
    for (int j = 0; j < static_cast<int>(values.size()) && j < system->GetStaffCount(); ++j) {
        const TStaffSpacing& v = values[static_cast<std::size_t>(j)];
        system->SetStaffSpacingWithUndo(*m_transaction, j, v.top, v.bottom, v.line, onward);
    }
    system->SetSpaceAroundWithUndo(*m_transaction, FromShown(m_systemSpacing, metric), onward);
    // The top offset has no `onward`: it stays with this line even when the rest is copied to the
    // following ones.
    system->SetExtraSpaceAboveWithUndo(*m_transaction, FromShown(m_topOffset, metric));
    // Laying the part out again takes far longer than recording the change: it runs once the keystrokes that
    // came together are taken, not once for each of them.
    if (!m_layoutPending) {
        // While a layout waits, later changes leave the anchor alone, so it still names the line
        // as it was at the first of them. With `this` as the timer's context, a destroyed dialog
        // gets no late call.
        m_layoutPending = true;
        m_anchor = anchor;
        m_anchorColumn = anchorColumn;
        QTimer::singleShot(0, this, &CENFSpacingDlg::FlushLayout);
    }
}

// May be called at any time: the first call does the waiting work, and the timer then finds the
// flag cleared and returns.
void CENFSpacingDlg::FlushLayout()
{
    if (!m_layoutPending || !m_editor)
        return;
    m_layoutPending = false;
    m_editor->SyncWithScore();
    // The editor's place is a page and a line on it; when the line went to another page, the editor follows it
    // there, so that the next change goes to the same line.
    if (CPageSystem* now = System(); now && m_anchorColumn >= 0 && now->GetFirstSystem() != m_anchor)
        m_editor->GoTo(CScoreEditor::kGoToMeasure, m_anchorColumn);
    InvalidateEditorView();
}

void CENFSpacingDlg::OnListClick(int row, QPoint point)
{
    EndEdit();
    // Closing an open cell puts the selection back on its row, so a click reported for another row
    // ends the edit without opening a new one.
    if (row < 0 || m_list->GetCurSel() != row)
        return;
    QRect cell;
    const int column = HitTestCell(m_list, point, cell);
    EditCell(row, column);
}

bool CENFSpacingDlg::EditCell(int row, int column)
{
    // The layout may move the line to another page, so it is done before the line and its rows are
    // looked up.
    FlushLayout();
    if (column < 3 || column > 5 || row < 0 || row >= m_list->GetCount() || m_list->IsItemEnabled(row) != 1)
        return false;
    const CPageSystem* system = System();
    if (!system || row >= system->GetStaffCount())
        return false;
    {
        const QSignalBlocker block(m_list);
        m_list->SetCurSel(row);
    }
    m_editedRow = row;
    const bool metric = Metric();
    const TStaffSpacing spacing = SpacingOf(*system->GetStaff(row));
    m_top = Round(ToShown(spacing.top, metric), 0.1);
    m_bottom = Round(ToShown(spacing.bottom, metric), 0.1);
    m_line = Round(ToShown(spacing.line, metric), 0.01);
    // All three edits are filled though one is shown, because ApplySpacing and EndEdit read all
    // three for the edited row.
    UpdateControls();
    // Column 4, for example, gives 1152 + 4 - 3 = 1153, the bottom edit.
    const int editId = kTopEdit + column - 3;
    QRect cell = m_list->CellRect(row, column);
    // The cell comes in the list's viewport coordinates, while the spin placed beside it is a
    // child of the dialog.
    cell.moveTopLeft(m_list->viewport()->mapTo(this, cell.topLeft()));
    cell.adjust(-2, -2, -3, 2);
    BeginCellEdit(m_list, editId, cell);
    QSpinBox* spin = Spin(SpinOfEdit(editId));
    spin->setGeometry(cell.right() + 1, cell.top(), 18, cell.height());
    spin->show();
    spin->raise();
    SetSpinPositions();
    return true;
}

// Closes an open cell and shows the stored values in the list. m_editedRow stays set, so a later
// change of the system spacing still records this row from its members; CanLeave resets it.
void CENFSpacingDlg::EndEdit()
{
    if (m_editedRow >= 0) {
        m_top = TypedValue(kTopEdit, m_top);
        m_bottom = TypedValue(kBottomEdit, m_bottom);
        m_line = TypedValue(kLineEdit, m_line);
    }
    bool wasOpen = false;
    for (int k = 0; k < 3; ++k) {
        if (!Edit(kTopEdit + k)->isHidden()) {
            wasOpen = true;
            Edit(kTopEdit + k)->hide();
            Spin(kTopSpin + k)->hide();
        }
    }
    if (!wasOpen)
        return;
    FillList();
    // FillList emptied the list, so the selection has to be set again.
    m_list->SetCurSel(m_editedRow);
    m_list->setEnabled(true);
}

// Makes the changes to this line final and puts no veto on leaving. The edited row is forgotten,
// as its number and values would otherwise be applied to a row of the next line.
bool CENFSpacingDlg::CanLeave()
{
    FlushLayout();
    EndEdit();
    m_editedRow = -1;
    if (m_stepOpen && m_transaction) {
        m_transaction->End();
        m_stepOpen = false;
    }
    return true;
}

void CENFSpacingDlg::OnCopy()
{
    if (!m_editor || !m_transaction)
        return;
    if (m_copyTarget->currentIndex() == 1) {
        // Recorded and laid out first, so that SpacingOf below reads the values just typed. The
        // wider changes that follow go into the same open step.
        ApplySpacing(false);
        FlushLayout();
        if (CPart* part = m_editor->GetCurrentPart())
            part->SetLineMarginForAll(*m_transaction, FromShown(m_systemSpacing, Metric()));
        // Every staff of the line takes its spacing in all its measures.
        if (CPageSystem* system = System()) {
            for (int j = 0; j < system->GetStaffCount(); ++j) {
                CPageStaff* entry = system->GetStaff(j);
                const TStaffSpacing spacing = SpacingOf(*entry);
                if (CStaff* staff = entry->GetStaff())
                    staff->SetMeasureParamsWithUndo(*m_transaction, spacing.top, spacing.bottom, spacing.line);
            }
        }
    } else {
        ApplySpacing(true);
    }
    FlushLayout();
    // Ends the step holding the copy, and OnNavigated opens a new one, so a later Cancel does not
    // take the copy back.
    CanLeave();
    OnNavigated();
    // Needed for "All systems": its changes to the whole part come after the flush and set no
    // waiting layout, so this sync is what lays them out.
    m_editor->SyncWithScore();
    InvalidateEditorView();
}

void CENFSpacingDlg::accept()
{
    bool editing = false;
    for (int k = 0; k < 3; ++k)
        editing = editing || !Edit(kTopEdit + k)->isHidden();
    // With a cell open, OK or Enter just closes the cell; a second one closes the dialog.
    if (editing) {
        EndEdit();
        return;
    }
    FlushLayout();
    if (m_stepOpen && m_transaction) {
        m_transaction->End();
        m_stepOpen = false;
    }
    QDialog::accept();
}

void CENFSpacingDlg::reject()
{
    // The waiting layout belongs to changes about to be taken back, so it is dropped, and a timer
    // still queued finds nothing to do. Steps already ended by a move or Copy stay in the score.
    m_layoutPending = false;
    if (m_stepOpen && m_transaction) {
        m_transaction->Abort();
        m_stepOpen = false;
    }
    if (m_editor) {
        m_editor->SyncWithScore();
        InvalidateEditorView();
    }
    QDialog::reject();
}
