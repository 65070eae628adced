/*
 * Edits the staves of the editor's current part in a table: names, abbreviations, the programs of
 * four voices, and which staves stand in the current system. LoadRows copies the part and system
 * into working rows and flags, ComputeRowFlags places them among the disabled rows of the other
 * parts, and Refresh redraws them for the chosen mode. Cell edits stay in the working rows and
 * mark the dialog as pending; inserting or removing a staff changes the score at once and reloads.
 * CommitEdit closes an open cell editor before other actions, and m_updating tells handlers that a
 * control was changed by code.
 */
#include "dialogs/document/EMFSystemDlg.h"

#include <algorithm>

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/instruments/InstrumentNames.h"
#include "core/instruments/InstrumentTemplateTable.h"
#include "dialogs/document/ScrollListBox.h"
#include "dialogs/instruments/InstrumentTemplatesCommand.h"
#include "editor/ScoreEditor.h"
#include "platform/Controls.h"
#include "platform/Strings.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "undo/OperationTransaction.h"

// True makes the next dialog constructed start with Super as its controlling system.
bool CEMFSystemDlg::s_superStart = false;

namespace {
constexpr unsigned kAddNewPart = 24607;
constexpr std::int32_t kDeleteStaffStep = 44004;
// Stops in dialog units. Rows start with a tab, so the name begins at the first stop, followed by
// the abbreviation and the four voices.
const std::vector<int> kTabStops = {12, 66, 91, 149, 208, 266, 325};
constexpr int kStripWidth = 22;

bool SameText(const std::string& a, const std::string& b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

QPushButton* MakeButton(QWidget* parent, const char* text, int id)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setAutoDefault(false);
    platform::SetControlId(button, id);
    return button;
}

QCheckBox* MakeCheckBox(QWidget* parent, const QString& text, int id)
{
    auto* box = new QCheckBox(text, parent);
    platform::SetControlId(box, id);
    return box;
}
}  // namespace

// Derives what may be edited from the two lists. With Super controlling, the first set applies;
// otherwise the second, where names are also allowed for the part, super and all targets. The
// super target rules out visibility in both cases. The braces follow the order in which
// TCapabilities declares its fields, so the two must be changed together.
CEMFSystemDlg::TCapabilities CEMFSystemDlg::CapabilitiesFor(int controlling, int applyTo)
{
    TCapabilities caps;
    if (controlling == 1) {
        caps = {false, false, true, true, true, true, true, false, true, true};
    } else {
        caps = {true, true, false, true, false, false, false, true, false, true};
        if (applyTo == kApplyPart || applyTo == kApplyAll || applyTo == kApplySuper)
            caps.names = true;
    }
    if (applyTo == kApplySuper)
        caps.visibility = false;
    return caps;
}

// The codes stand in the order of the Apply To list's entries, so a change to that list needs the
// same change here. A position outside it, such as -1 for no selection, gives 0.
int CEMFSystemDlg::ApplyToCode(int position)
{
    static constexpr int kCodes[] = {kCodeSystem, kCodeSystemOnward, kCodePart, kCodeSuper, kCodeAll};
    return position >= 0 && position < 5 ? kCodes[position] : 0;
}

// Keeps the result within the 15 characters that the abbreviation editor accepts: "Contrabass
// Clarinet" has 19 and becomes "Contrabass Cla.", its first 14 and a full stop.
std::string CEMFSystemDlg::AbbreviationOf(const std::string& name)
{
    const QString text = QString::fromStdString(name);
    if (text.size() <= 15)
        return name;
    return (text.left(14) + '.').toStdString();
}

CEMFSystemDlg::CEMFSystemDlg(QWidget* parent) : CEMFPrevNextDialog(kDialogId, parent)
{
    setWindowTitle(QStringLiteral("System Manager"));
    // The recognition summary's request is taken once.
    m_controlling = s_superStart ? 1 : 0;
    s_superStart = false;
    BuildControls();
}

void CEMFSystemDlg::BuildControls()
{
    auto* layout = new QVBoxLayout(this);

    auto* voices = new QHBoxLayout;
    voices->addStretch(1);
    for (int v = 0; v < 4; ++v) {
        m_voiceBoxes[static_cast<std::size_t>(v)] = MakeCheckBox(this, QStringLiteral("Voice %1").arg(v + 1), kFirstVoiceBox + v);
        voices->addWidget(m_voiceBoxes[static_cast<std::size_t>(v)]);
        // The toggled signal also comes when code calls setChecked, so the handlers do nothing
        // while m_updating is set. Without that check, redrawing the boxes would count as edits by
        // the user.
        connect(m_voiceBoxes[static_cast<std::size_t>(v)], &QCheckBox::toggled, this, [this, v](bool on) {
            if (!m_updating)
                OnVoiceBox(v, on);
        });
    }
    layout->addLayout(voices);

    auto* table = new QHBoxLayout;
    m_boxStrip = new QWidget(this);
    m_boxStrip->setFixedWidth(kStripWidth);
    // These eight boxes stand for the rows in view and not for fixed staves: box k belongs to the
    // list's top row plus k.
    for (int k = 0; k < 8; ++k) {
        QCheckBox* box = MakeCheckBox(m_boxStrip, QString(), kFirstStaffBox + k);
        box->hide();
        connect(box, &QCheckBox::toggled, this, [this, k](bool on) {
            if (!m_updating)
                OnStaffBox(k, on);
        });
        m_staffBoxes[static_cast<std::size_t>(k)] = box;
    }
    m_connector = new QFrame(m_boxStrip);
    m_connector->setFrameShape(QFrame::VLine);
    platform::SetControlId(m_connector, kConnector);
    m_list = new CScrollListBox(this);
    platform::SetControlId(m_list, kList);
    m_list->setMinimumSize(560, 200);
    // After a scroll the same boxes stand beside other rows, so their position, state and enabling
    // are worked out again.
    connect(m_list, &CScrollListBox::Scrolled, this, [this] {
        PlaceStaffBoxes();
        UpdateButtons();
    });
    connect(m_list, &CScrollListBox::RowClicked, this, &CEMFSystemDlg::OnListClick);
    table->addWidget(m_boxStrip);
    table->addWidget(m_list, 1);
    layout->addLayout(table, 1);

    auto* options = new QHBoxLayout;
    m_visibilityBox = MakeCheckBox(this, QStringLiteral("Visibility"), kVisibilityBox);
    m_namesBox = MakeCheckBox(this, QStringLiteral("Part names"), kNamesBox);
    m_voicesBox = MakeCheckBox(this, QStringLiteral("Voices"), kVoicesBox);
    for (QCheckBox* box : {m_visibilityBox, m_namesBox, m_voicesBox}) {
        options->addWidget(box);
        const int id = platform::ControlId(box);
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
            if (!m_updating)
                OnApplyBox(id, on);
        });
    }
    m_controllingList = new QComboBox(this);
    platform::SetControlId(m_controllingList, kControllingList);
    m_controllingList->addItems({QStringLiteral("Active"), QStringLiteral("Super")});
    m_applyToList = new QComboBox(this);
    platform::SetControlId(m_applyToList, kApplyToList);
    m_applyToList->addItems({QStringLiteral("System"), QStringLiteral("System +"), QStringLiteral("Score \\ Part"),
                             QStringLiteral("Super System"), QStringLiteral("All")});
    auto* controllingLabel = new QLabel(QStringLiteral("Controlling &System"), this);
    controllingLabel->setBuddy(m_controllingList);
    auto* applyToLabel = new QLabel(QStringLiteral("A&pply To"), this);
    applyToLabel->setBuddy(m_applyToList);
    options->addWidget(controllingLabel);
    options->addWidget(m_controllingList);
    options->addWidget(applyToLabel);
    options->addWidget(m_applyToList);
    layout->addLayout(options);
    connect(m_controllingList, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_updating)
            return;
        // An open cell editor is closed under the old setting first, because Refresh below
        // rewrites the rows and what may be edited.
        CommitEdit();
        m_controlling = index;
        Refresh();
    });
    connect(m_applyToList, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_updating)
            return;
        CommitEdit();
        m_applyTo = index;
        Refresh();
    });

    auto* staves = new QHBoxLayout;
    QPushButton* above = MakeButton(this, "Insert &Above", kInsertAbove);
    QPushButton* below = MakeButton(this, "Insert &Below", kInsertBelow);
    QPushButton* remove = MakeButton(this, "&Remove", kRemove);
    QPushButton* templates = MakeButton(this, "Open Instrument Templates", kTemplates);
    for (QPushButton* button : {above, below, remove, templates})
        staves->addWidget(button);
    connect(above, &QPushButton::clicked, this, [this] { InsertStaff(false); });
    connect(below, &QPushButton::clicked, this, [this] { InsertStaff(true); });
    connect(remove, &QPushButton::clicked, this, &CEMFSystemDlg::RemoveStaff);
    connect(templates, &QPushButton::clicked, this, [this] {
        CScore* score = m_editor ? m_editor->GetScore() : nullptr;
        COperationTransaction* transaction = m_editor ? m_editor->GetTransaction() : nullptr;
        if (score && transaction && EditScoreInstrumentTemplates(*score, *transaction, this))
            FillList();
    });
    layout->addLayout(staves);

    layout->addLayout(NavigationRow());

    auto* ends = new QHBoxLayout;
    QPushButton* apply = MakeButton(this, "App&ly", kApply);
    QPushButton* applyToNew = MakeButton(this, "Apply to &New", kApplyToNew);
    QPushButton* ok = MakeButton(this, "&OK", 1);
    QPushButton* cancel = MakeButton(this, "&Cancel", 2);
    ok->setDefault(true);
    ends->addStretch(1);
    for (QPushButton* button : {apply, applyToNew, ok, cancel})
        ends->addWidget(button);
    connect(apply, &QPushButton::clicked, this, [this] { ApplyChanges(); });
    connect(applyToNew, &QPushButton::clicked, this, &CEMFSystemDlg::OnApplyToNew);
    connect(ok, &QPushButton::clicked, this, &CEMFSystemDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CEMFSystemDlg::reject);
    layout->addLayout(ends);

    // The cell editors, placed over a cell while they are open; and two controls without a visible role.
    m_nameEditor = new QComboBox(this);
    m_nameEditor->setEditable(true);
    m_nameEditor->lineEdit()->setMaxLength(127);
    platform::SetControlId(m_nameEditor, kNameEditor);
    // EditCell puts the "add new part" text at index 0 of this list. The activated signal comes
    // from the user's choice, so filling the list by code does not start AddNewPart.
    connect(m_nameEditor, &QComboBox::activated, this, [this](int index) {
        if (index == 0 && m_editControl == kNameEditor)
            AddNewPart();
    });
    m_abbreviationEditor = new QLineEdit(this);
    m_abbreviationEditor->setMaxLength(15);
    platform::SetControlId(m_abbreviationEditor, kAbbreviationEditor);
    m_voiceEditor = new QComboBox(this);
    platform::SetControlId(m_voiceEditor, kVoiceEditor);
    for (QWidget* hidden : {static_cast<QWidget*>(m_nameEditor), static_cast<QWidget*>(m_abbreviationEditor),
                            static_cast<QWidget*>(m_voiceEditor)})
        hidden->hide();
    for (int id : {kHidden1137, kHidden1152}) {
        auto* hidden = new QLineEdit(this);
        platform::SetControlId(hidden, id);
        hidden->hide();
    }
}

// Sets the dialog up in a fixed order: LoadRows provides the row count and check marks,
// ComputeRowFlags needs them to place the part's rows, and FillList needs the total and first row
// that result. Refresh comes last, as it works on rows already in the list.
void CEMFSystemDlg::OnInitDialog()
{
    CEMFPrevNextDialog::OnInitDialog();
    const CScore* score = m_editor ? m_editor->GetScore() : nullptr;
    const int nameSet = score ? score->GetInstrumentTemplates().GetInstrumentNameSet() : 0;
    // One name for each program from 0 to 127; the voice editor's index is thereby the program
    // number itself.
    m_programNames.clear();
    for (int p = 0; p < 128; ++p)
        m_programNames.push_back(GetInstrumentName(p, nameSet));
    m_voiceEditor->hide();
    m_list->SetUpDocumentTable(kTabStops, this, 0);
    m_partIndex = m_editor ? m_editor->GetCurrentPartIndex() : 0;
    LoadRows(true);
    // Setting the two lists would otherwise run their handlers, and so Refresh, before the row
    // flags have been computed.
    m_updating = true;
    m_applyTo = kApplyAll;
    m_applyToList->setCurrentIndex(m_applyTo);
    m_controllingList->setCurrentIndex(m_controlling);
    m_updating = false;
    ComputeRowFlags();
    FillList();
    // Scrolls the current part's first staff to the top when parts before it fill the rows above.
    m_list->SetTopIndex(m_firstRow);
    std::fill(m_voiceVisible.begin(), m_voiceVisible.end(), 1);
    m_applyVisibility = m_applyNames = m_applyVoices = false;
    Refresh();
    SetInitialised();
}

// Loads the dialog's state from where the editor stands. Unapplied edits in the working rows are
// lost and the pending flag is cleared, so callers settle pending changes first.
void CEMFSystemDlg::LoadRows(bool rebuildWorking)
{
    CPart* part = m_editor ? m_editor->GetCurrentPart() : nullptr;
    if (rebuildWorking)
        m_workRows.BuildFromPart(part);
    m_systemRows.BuildFromPageSystem(m_editor ? m_editor->GetCurrentPageSystem() : nullptr);
    m_mergedRows.BuildMerged(m_systemRows);
    // The per-row arrays have kMaxRows entries; staves beyond that get no row here.
    m_rowCount = std::min(m_workRows.GetCount(), kMaxRows);
    std::fill(m_checked.begin(), m_checked.end(), 0);
    for (int i = 0; i < kMaxRows; ++i) {
        const bool loaded = i < m_rowCount;
        // Remembers which rows came from the part at loading. OnStaffBox uses it to tell a staff
        // merely taken out of the system from one the part did not have.
        m_loadedIndex[static_cast<std::size_t>(i)] = loaded ? i : -1;
        m_present[static_cast<std::size_t>(i)] = loaded && m_workRows.HasPresentMeasure(i) ? 1 : 0;
    }
    // Two marks are kept per staff: m_checked says it is in the current system, m_present that it
    // is present in the part. A staff found in the system gets both; one found elsewhere in the
    // part only the second.
    for (int r = 0; r < m_systemRows.GetCount(); ++r) {
        const int index = m_systemRows.Row(r).staff->GetNonOssiaIndex();
        if (index >= 0 && index < m_rowCount)
            m_checked[static_cast<std::size_t>(index)] = m_present[static_cast<std::size_t>(index)] = 1;
    }
    m_pending = 0;
    m_dataLoss = false;
    if (m_editor) {
        // The voice flags come in two versions, for the whole part and for the current system;
        // VoicePresent picks between them.
        m_editor->GetPartInfo(m_partVoices.data());
        m_editor->GetSystemInfo(m_systemVoices.data());
    }
}

// Translates a row of the list, which shows all parts, to a row of the current part. With
// m_firstRow 3 and m_rowCount 2, list rows 3 and 4 become 0 and 1, and rows 2 and 5 give -1, as
// does no selection.
int CEMFSystemDlg::WorkingRowOf(int listRow) const
{
    const int w = listRow - m_firstRow;
    return listRow >= 0 && w >= 0 && w < m_rowCount ? w : -1;
}

// Each staff has four consecutive flags, placed by the staff's own index and not by its row: staff
// index 2, voice 1 is entry 9. A row without a staff, or an index beyond the array, gives -1,
// which callers must check.
int CEMFSystemDlg::VoiceFlagIndex(int workingRow, int voice) const
{
    const CStaff* staff = m_workRows.Row(workingRow).staff;
    const int number = staff ? staff->GetIndex() : -1;
    return number >= 0 && number < kVoiceFlags / 4 ? number * 4 + voice : -1;
}

// Reads the part's flags in Super mode and the system's otherwise. The mode is m_super, which
// Refresh sets, so after a change of m_controlling the answer is out of date until Refresh has
// run.
bool CEMFSystemDlg::VoicePresent(int workingRow, int voice) const
{
    const int index = VoiceFlagIndex(workingRow, voice);
    if (index < 0)
        return false;
    return (m_super ? m_partVoices : m_systemVoices)[static_cast<std::size_t>(index)] != 0;
}

std::uint8_t CEMFSystemDlg::GetRowFlags(int row) const
{
    return row >= 0 && row < static_cast<int>(m_rowFlags.size()) ? m_rowFlags[static_cast<std::size_t>(row)] : 0;
}

bool CEMFSystemDlg::GetApplyFlag(int box) const
{
    return box == kVisibilityBox ? m_applyVisibility : box == kNamesBox ? m_applyNames : m_applyVoices;
}

// Lays the parts out one after another, with the current part's place taken by its working rows.
// Parts of 2, 3 and 1 staves with index 1 current give m_firstRow 2 and six rows in all.
void CEMFSystemDlg::ComputeRowFlags()
{
    m_rowFlags.clear();
    m_firstRow = 0;
    const CScore* score = m_editor ? m_editor->GetScore() : nullptr;
    for (int p = 0; score && p < score->GetPartCount(); ++p) {
        if (p == m_partIndex) {
            m_firstRow = static_cast<int>(m_rowFlags.size());
            for (int w = 0; w < m_rowCount; ++w)
                m_rowFlags.push_back(m_checked[static_cast<std::size_t>(w)] ? kRowChecked : 0);
            continue;
        }
        const CSystemManager* grid = score->GetPart(p)->GetSystemManager();
        for (int n = 0; grid && n < grid->GetNonOssiaStaffCount(); ++n)
            m_rowFlags.push_back(kRowOtherPart);
    }
    m_totalRows = static_cast<int>(m_rowFlags.size());
}

// Builds the tab-separated text of a row: an empty first column beside the check boxes, the name,
// the abbreviation and four voices. A voice that is not present keeps its tab but stays blank, so
// later columns do not shift.
QString CEMFSystemDlg::FormatRow(int row)
{
    if (const int w = WorkingRowOf(row); w >= 0) {
        const CStaffRow& staffRow = m_workRows.Row(w);
        QString text = QStringLiteral("\t%1\t%2").arg(QString::fromStdString(staffRow.name),
                                                        QString::fromStdString(staffRow.abbreviation));
        for (int v = 0; v < 4; ++v) {
            // Clamped so that a program outside 0 to 127 still finds a name in the table.
            const int program = std::clamp(staffRow.programs[static_cast<std::size_t>(v)], 0, 127);
            text += '\t';
            if (VoicePresent(w, v) && program < static_cast<int>(m_programNames.size()))
                text += QString::fromStdString(m_programNames[static_cast<std::size_t>(program)]);
        }
        return text;
    }
    // A row of another part: its staff's names, no voices.
    const CScore* score = m_editor ? m_editor->GetScore() : nullptr;
    int seen = 0;
    for (int p = 0; score && p < score->GetPartCount(); ++p) {
        const CSystemManager* grid = score->GetPart(p)->GetSystemManager();
        // Counts rows exactly as ComputeRowFlags does, with m_rowCount for the current part and
        // the grid's staves for the others. If the two differed, names would appear beside the
        // wrong rows.
        const int count = p == m_partIndex ? m_rowCount : (grid ? grid->GetNonOssiaStaffCount() : 0);
        if (row < seen + count && p != m_partIndex) {
            const CStaff* staff = grid->GetNonOssiaStaff(row - seen);
            return QStringLiteral("\t%1\t%2\t\t\t\t").arg(QString::fromStdString(staff->GetName()),
                                                         QString::fromStdString(staff->GetAbbreviation()));
        }
        seen += count;
    }
    return QStringLiteral("\t\t\t\t\t\t");
}

// Rebuilds the whole list. Its signals are held back meanwhile, so the handlers do not place check
// boxes against a half-filled list. Rows of other parts are shown but disabled.
void CEMFSystemDlg::FillList()
{
    const QSignalBlocker block(m_list);
    m_list->ResetContent();
    for (int row = 0; row < m_totalRows; ++row) {
        m_list->AddString(FormatRow(row));
        m_list->SetItemEnabled(row, WorkingRowOf(row) >= 0);
    }
}

// Brings rows, flags and controls in line with the two lists. It expects the list to hold
// m_totalRows rows already and replaces texts in place.
void CEMFSystemDlg::Refresh()
{
    m_super = m_controlling == 1;
    for (int row = 0; row < m_totalRows; ++row) {
        std::uint8_t& flags = m_rowFlags[static_cast<std::size_t>(row)];
        flags &= static_cast<std::uint8_t>(~kRowChecked);
        const int w = WorkingRowOf(row);
        // In Super mode a box shows whether the staff is present in the part, otherwise whether it
        // is in the current system. Rows of other parts count as checked in both modes.
        const auto& source = m_super ? m_present : m_checked;
        if (w < 0 || source[static_cast<std::size_t>(w)])
            flags |= kRowChecked;
    }
    // Only the current part's rows are written again, since the texts of the others do not depend
    // on the mode.
    for (int w = 0; w < m_rowCount; ++w) {
        const int row = m_firstRow + w;
        m_list->ReplaceString(row, FormatRow(row));
        m_list->SetItemEnabled(row, !m_workRows.Row(w).ossia);
    }
    ApplyCapabilities();
}

void CEMFSystemDlg::ApplyCapabilities()
{
    m_caps = CapabilitiesFor(m_controlling, m_applyTo);
    // The fixed mark has to be set before PlaceStaffBoxes, which reads it to disable the boxes
    // when visibility may not be changed.
    for (int w = 0; w < m_rowCount; ++w) {
        std::uint8_t& flags = m_rowFlags[static_cast<std::size_t>(m_firstRow + w)];
        flags = m_caps.visibility ? static_cast<std::uint8_t>(flags & ~kRowFixed) : static_cast<std::uint8_t>(flags | kRowFixed);
    }
    PlaceStaffBoxes();
    // Columns 0 and 1 follow the names capability, the rest stay enabled. EditCell checks the
    // capabilities itself, so an enabled column does not promise that its cell opens.
    for (int column = 0; column <= m_list->GetTabCount(); ++column)
        m_list->SetColumnEnabled(column, column >= 2 || m_caps.names);
    ShowApplyBoxes();
    UpdateButtons();
}

// Lines the eight boxes up with the rows in view and hides the spare ones: with 12 rows and top
// row 7, five boxes are used. Must run after scrolling and whenever flags or marks change.
void CEMFSystemDlg::PlaceStaffBoxes()
{
    m_updating = true;
    const int top = m_list->GetTopIndex();
    const int shown = std::min(m_totalRows - top, 8);
    int lastBottom = -1;
    int firstTop = 0;
    for (int k = 0; k < 8; ++k) {
        QCheckBox* box = m_staffBoxes[static_cast<std::size_t>(k)];
        const int row = top + k;
        if (k >= shown) {
            box->hide();
            continue;
        }
        const QRect cell = m_list->CellRect(row, 0);
        // The cell's position goes from the list's viewport to the dialog and from there into the
        // strip, because the boxes are children of the strip.
        const QPoint at = m_boxStrip->mapFrom(this, m_list->viewport()->mapTo(this, cell.topLeft()));
        box->setGeometry(0, at.y(), kStripWidth, std::max(cell.height(), 12));
        if (k == 0)
            firstTop = at.y();
        lastBottom = at.y() + box->height();
        const int w = WorkingRowOf(row);
        const auto& source = m_super ? m_present : m_checked;
        box->setChecked(w >= 0 && source[static_cast<std::size_t>(w)] != 0);
        box->setEnabled(!(GetRowFlags(row) & (kRowOtherPart | kRowFixed)));
        box->show();
    }
    // The connecting line starts 4 pixels below the last box in use and runs to the strip's
    // bottom; its height is kept from going below 0 when the boxes fill the strip.
    const int lineTop = (lastBottom >= 0 ? lastBottom : firstTop) + 4;
    m_connector->setGeometry(kStripWidth / 2, lineTop, 2, std::max(0, m_boxStrip->height() - lineTop));
    // m_updating is a plain flag and not a counter, so it is cleared before UpdateVoiceBoxes sets
    // and clears it for itself.
    m_updating = false;
    UpdateVoiceBoxes();
}

// The four boxes show the voices of the selected staff. They work when that staff belongs to the
// current part, is checked, and neither the controlling system nor the target is Super; otherwise
// they are unchecked and disabled, while the stored flags stay as they are.
void CEMFSystemDlg::UpdateVoiceBoxes()
{
    m_updating = true;
    const int row = m_list->GetCurSel();
    const int w = WorkingRowOf(row);
    const bool usable = m_caps.visibility && w >= 0 && m_caps.voiceBoxes && (GetRowFlags(row) & kRowChecked) &&
                        m_applyTo != kApplySuper && !m_super;
    for (int v = 0; v < 4; ++v) {
        QCheckBox* box = m_voiceBoxes[static_cast<std::size_t>(v)];
        const int index = usable ? VoiceFlagIndex(w, v) : -1;
        box->setChecked(index >= 0 && m_voiceVisible[static_cast<std::size_t>(index)] != 0);
        box->setEnabled(index >= 0);
    }
    m_updating = false;
}

// Shows the three apply choices. Visibility and names are switched off when their box is disabled,
// so a choice made under another target is not carried along unseen; the voices choice is kept
// even then.
void CEMFSystemDlg::ShowApplyBoxes()
{
    m_updating = true;
    m_visibilityBox->setEnabled(m_caps.visibilityBox && m_caps.visibility);
    m_namesBox->setEnabled(m_caps.names);
    m_voicesBox->setEnabled(m_caps.voicesBox);
    m_applyVisibility = m_applyVisibility && m_visibilityBox->isEnabled();
    m_applyNames = m_applyNames && m_namesBox->isEnabled();
    m_visibilityBox->setChecked(m_applyVisibility);
    m_namesBox->setChecked(m_applyNames);
    m_voicesBox->setChecked(m_applyVoices);
    m_updating = false;
}

void CEMFSystemDlg::ReadApplyBoxes()
{
    m_applyVisibility = m_visibilityBox->isChecked();
    m_applyNames = m_namesBox->isChecked();
    m_applyVoices = m_voicesBox->isChecked();
}

// Enables the buttons from the apply choices, the pending flag, an open cell editor and the
// selected row. Call it after any of these changes.
void CEMFSystemDlg::UpdateButtons()
{
    const bool any = m_applyVisibility || m_applyNames || m_applyVoices || m_pending;
    const bool editing = m_editControl != 0;
    auto enable = [this](int id, bool on) {
        if (QWidget* control = platform::FindControl(this, id))
            control->setEnabled(on);
    };
    enable(kApply, any && !editing);
    // Offered for the part and all targets, with something to apply, no editor open and the
    // controlling system not Super.
    enable(kApplyToNew, any && !editing && (m_applyTo == kApplyPart || m_applyTo == kApplyAll) && m_controlling != 1);
    // OK stays enabled during a cell edit, because accept then closes the editor.
    enable(1, any || editing);
    const int row = m_list->GetCurSel();
    const int w = WorkingRowOf(row);
    const bool usable = !editing && row >= 0 && m_list->IsItemEnabled(row) == 1;
    enable(kInsertAbove, usable && m_caps.insertAbove);
    enable(kInsertBelow, usable && m_caps.insertBelow);
    // Remove needs another present staff besides the selected one, so the last present staff
    // cannot be taken away.
    bool otherPresent = false;
    for (int i = 0; i < m_rowCount; ++i)
        otherPresent = otherPresent || (i != w && m_present[static_cast<std::size_t>(i)]);
    enable(kRemove, usable && w >= 0 && m_caps.remove && m_workRows.CanRemoveStaff() && otherPresent);
}

// Puts the staff beside box k into the current system or takes it out, in the dialog's rows only.
// The score is not touched here.
void CEMFSystemDlg::OnStaffBox(int k, bool checked)
{
    const int row = m_list->GetTopIndex() + k;
    const int w = WorkingRowOf(row);
    if (w < 0)
        return;
    CommitEdit();
    const auto index = static_cast<std::size_t>(w);
    if (checked) {
        // A staff that the system did not hold has no row there yet, so one is inserted for it;
        // unchecking only marks an existing row and keeps it.
        const int position = m_systemRows.FindOrInsertStaff(w);
        if (position >= 0)
            m_systemRows.Row(position).inSystem = true;
        m_checked[index] = m_present[index] = 1;
    } else {
        const int position = m_systemRows.IndexOfStaff(w);
        if (position >= 0)
            m_systemRows.Row(position).inSystem = false;
        m_checked[index] = 0;
        m_dataLoss = true;
        // Unchecking takes a staff out of this system, not out of the part: one that was there at
        // loading stays present.
        m_present[index] = m_loadedIndex[index] >= 0 ? 1 : 0;
    }
    // This overwrites all marks of the row, the fixed one included; ApplyCapabilities below sets
    // that one again.
    m_rowFlags[static_cast<std::size_t>(row)] = checked ? kRowChecked : 0;
    {
        const QSignalBlocker block(m_list);
        m_list->SetCurSel(row);
    }
    m_list->ReplaceString(row, FormatRow(row));
    ApplyCapabilities();
}

void CEMFSystemDlg::OnVoiceBox(int voice, bool checked)
{
    // An open cell editor leaves the list without a selection, and closing it selects the row
    // again. The selection read next depends on that.
    CommitEdit();
    const int w = WorkingRowOf(m_list->GetCurSel());
    const int index = w >= 0 ? VoiceFlagIndex(w, voice) : -1;
    if (index < 0)
        return;
    m_voiceVisible[static_cast<std::size_t>(index)] = checked ? 1 : 0;
    if (!checked)
        m_dataLoss = true;
}

// Ticking or clearing the names box does the same to the voices box, while the voices box can be
// changed alone. UpdateButtons follows because Apply and OK depend on these choices.
void CEMFSystemDlg::OnApplyBox(int box, bool checked)
{
    if (box == kVisibilityBox) {
        m_applyVisibility = checked;
    } else if (box == kNamesBox) {
        m_applyNames = m_applyVoices = checked;
        m_updating = true;
        m_voicesBox->setChecked(checked);
        m_updating = false;
    } else {
        m_applyVoices = checked;
    }
    UpdateButtons();
}

void CEMFSystemDlg::OnListClick(int row, QPoint point)
{
    if (m_editControl)
        CommitEdit();
    // Committing an edit selects the edited row, so this is checked afterwards. HitTestCell
    // measures the selected row, and a click on another row must not open a cell in it.
    if (row < 0 || m_list->GetCurSel() != row)
        return;
    QRect cell;
    const int column = HitTestCell(m_list, point, cell);
    if (column < 0)
        return;
    EditCell(row, column);
}

// Opens the fitting editor over a cell and answers whether it did. The row must belong to the
// current part and be enabled, and outside Super mode it must also be checked; the column must be
// allowed by the capabilities.
bool CEMFSystemDlg::EditCell(int row, int column)
{
    if (row < 0 || row >= m_totalRows || m_list->IsItemEnabled(row) != 1)
        return false;
    if (!m_super && !(GetRowFlags(row) & kRowChecked))
        return false;
    const int w = WorkingRowOf(row);
    if (w < 0)
        return false;
    {
        const QSignalBlocker block(m_list);
        m_list->SetCurSel(row);
    }
    const CStaffRow& staffRow = m_workRows.Row(w);
    int control = 0;
    if (column == 1 && m_caps.names) {
        control = kNameEditor;
        m_nameEditor->clear();
        m_nameEditor->addItem(QString::fromStdString(platform::LoadString(kAddNewPart)));
        // Offers each name once, comparing without case and keeping the first: Violin, violin,
        // Cello gives Violin and Cello. The names from the template table follow.
        for (int i = 0; i < m_workRows.GetCount(); ++i) {
            bool repeated = false;
            for (int j = 0; j < i && !repeated; ++j)
                repeated = SameText(m_workRows.Row(j).name, m_workRows.Row(i).name);
            if (!repeated)
                m_nameEditor->addItem(QString::fromStdString(m_workRows.Row(i).name));
        }
        if (const CScore* score = m_editor ? m_editor->GetScore() : nullptr) {
            const CInstrumentTemplateTable& table = score->GetInstrumentTemplates();
            for (int t = 0; t < table.GetCount(); ++t)
                m_nameEditor->addItem(QString::fromStdString(table.GetName(t)));
        }
        // No entry is chosen, so the text field can show the staff's present name without index 0
        // appearing selected.
        m_nameEditor->setCurrentIndex(-1);
        m_nameEditor->setEditText(QString::fromStdString(staffRow.name));
    } else if (column == 2 && m_caps.names) {
        control = kAbbreviationEditor;
        m_abbreviationEditor->setText(QString::fromStdString(staffRow.abbreviation));
    } else if (column >= 3 && column <= 6 && m_caps.instruments && VoicePresent(w, column - 3)) {
        control = kVoiceEditor;
        m_voiceEditor->clear();
        for (const std::string& name : m_programNames)
            m_voiceEditor->addItem(QString::fromStdString(name));
        // Columns 3 to 6 are voices 0 to 3, hence the column less 3.
        m_voiceEditor->setCurrentIndex(std::clamp(staffRow.programs[static_cast<std::size_t>(column - 3)], 0, 127));
    }
    if (!control)
        return false;
    QRect cell = m_list->CellRect(row, column);
    cell.moveTopLeft(m_list->viewport()->mapTo(this, cell.topLeft()));
    // The same margins as in HitTestCell, needed here because the cell is measured anew from its
    // row and column.
    cell.adjust(-2, -2, -3, 2);
    // The name editor is widened by the distance between the second and third stops, 91 - 66 = 25
    // dialog units.
    if (column == 1)
        cell.setRight(cell.right() + DlgUnitsToPixelsX(kTabStops[2] - kTabStops[1]));
    // Set before the editor opens, since CommitEdit relies on them. The row is kept as a working
    // row, not as a row of the list.
    m_editColumn = column;
    m_editRow = w;
    BeginCellEdit(m_list, control, cell);
    return true;
}

// The open control is recorded first, so that UpdateButtons and later calls know that a cell is
// being edited.
void CEMFSystemDlg::BeginCellEdit(CScrollListBox* list, int controlId, const QRect& cell)
{
    m_editControl = controlId;
    CEMFPrevNextDialog::BeginCellEdit(list, controlId, cell);
    UpdateButtons();
    PlaceStaffBoxes();
}

// Lets the user pick a template for the staff whose name is being edited, then commits it through
// the normal path, where the picked name is looked up.
void CEMFSystemDlg::AddNewPart()
{
    if (m_editControl != kNameEditor || m_editRow < 0 || m_editRow >= m_workRows.GetCount())
        return;
    CScore* score = m_editor ? m_editor->GetScore() : nullptr;
    COperationTransaction* transaction = m_editor ? m_editor->GetTransaction() : nullptr;
    std::string picked;
    if (!score || !transaction || !PickScoreInstrumentTemplate(*score, *transaction, this, picked)) {
        // Without a pick the staff's old name goes back into the field; otherwise the "add new
        // part" text would be committed as a name.
        m_nameEditor->setEditText(QString::fromStdString(m_workRows.Row(m_editRow).name));
        return;
    }
    m_nameEditor->setItemText(0, QString::fromStdString(picked));
    m_nameEditor->setEditText(QString::fromStdString(picked));
    CommitEdit();
}

// Takes the open editor's value into the working row and closes the editor. With none open it
// returns at once, so other actions can call it without checking.
void CEMFSystemDlg::CommitEdit()
{
    if (!m_editControl || m_editRow < 0 || m_editRow >= m_workRows.GetCount())
        return;
    CStaffRow& row = m_workRows.Row(m_editRow);
    if (m_editControl == kVoiceEditor) {
        const int voice = m_editColumn - 3;
        const int program = m_voiceEditor->currentIndex();
        // Choosing the program the voice already has changes nothing and leaves the pending flag
        // alone. Names and abbreviations, in contrast, count as pending on every commit.
        if (program >= 0 && program != row.programs[static_cast<std::size_t>(voice)]) {
            row.programs[static_cast<std::size_t>(voice)] = program;
            m_pending = 1;
            m_applyVoices = true;
        }
    } else if (m_editControl == kAbbreviationEditor) {
        row.abbreviation = m_abbreviationEditor->text().trimmed().toStdString();
        m_pending = 1;
        m_applyNames = true;
    } else if (m_editControl == kNameEditor) {
        const std::string text = m_nameEditor->currentText().trimmed().toStdString();
        // A typed name is looked up first among the working rows, then in the templates, without
        // regard to case. A match in another row copies that row, a template match fills the row
        // from the template, and a new name is stored with an abbreviation made from it.
        int workingMatch = -1;
        for (int i = 0; i < m_workRows.GetCount() && workingMatch < 0; ++i)
            if (SameText(m_workRows.Row(i).name, text))
                workingMatch = i;
        int templateMatch = -1;
        if (const CScore* score = m_editor ? m_editor->GetScore() : nullptr) {
            const CInstrumentTemplateTable& table = score->GetInstrumentTemplates();
            for (int t = 0; t < table.GetCount() && templateMatch < 0; ++t)
                if (SameText(table.GetName(t), text))
                    templateMatch = t;
            if (workingMatch >= 0) {
                // When the first match is the edited row itself there is nothing to copy.
                if (workingMatch != m_editRow)
                    m_workRows.CopyFrom(m_editRow, m_workRows.Row(workingMatch));
            } else if (templateMatch >= 0) {
                m_workRows.SetFromTemplate(m_editRow, templateMatch, table);
            }
        }
        if (workingMatch < 0 && templateMatch < 0) {
            row.name = text;
            row.abbreviation = AbbreviationOf(text);
        }
        m_pending = 1;
        m_applyNames = m_applyVoices = true;
    }
    // The edit's state is saved and cleared before EndCellEdit, so a CommitEdit called while the
    // editor closes finds nothing open.
    const int control = m_editControl;
    const int listRow = m_firstRow + m_editRow;
    const int top = m_list->GetTopIndex();
    m_editControl = 0;
    m_editRow = -1;
    EndCellEdit(m_list, control, listRow);
    m_list->SetItemEnabled(listRow, true);
    // Replacing and selecting the row may scroll the list, so the top row noted before is
    // restored; the check boxes are placed after that.
    m_list->SetTopIndex(top);
    ShowApplyBoxes();
    UpdateButtons();
    PlaceStaffBoxes();
}

// Closes the editor without reading it. EndCellEdit formats the row from the working rows, which
// brings the old text back.
void CEMFSystemDlg::CancelEdit()
{
    if (!m_editControl)
        return;
    const int control = m_editControl;
    const int listRow = m_firstRow + m_editRow;
    m_editControl = 0;
    m_editRow = -1;
    EndCellEdit(m_list, control, listRow);
    UpdateButtons();
    PlaceStaffBoxes();
}

bool CEMFSystemDlg::CanLeave()
{
    // Committing first lets a half-finished cell edit count as pending, so that the question
    // covers it too.
    CommitEdit();
    return ConfirmPendingChanges();
}

// Loads the place the editor now stands at, in the same order as OnInitDialog, but keeps the
// chosen controlling system and target. InsertStaff and RemoveStaff use it as their reload as
// well.
void CEMFSystemDlg::OnNavigated()
{
    m_partIndex = m_editor ? m_editor->GetCurrentPartIndex() : 0;
    LoadRows(true);
    ComputeRowFlags();
    FillList();
    m_list->SetTopIndex(m_firstRow);
    Refresh();
}

bool CEMFSystemDlg::ApplyChanges()
{
    return Apply(false, nullptr);
}

void CEMFSystemDlg::InsertStaff(bool below)
{
    CommitEdit();
    // Pending edits are applied or dropped by the user's choice first: reloading after the insertion would lose
    // them silently.
    if (!ConfirmPendingChanges())
        return;
    CPart* part = m_editor ? m_editor->GetCurrentPart() : nullptr;
    COperationTransaction* transaction = m_editor ? m_editor->GetTransaction() : nullptr;
    if (!part || !transaction || !part->GetSystemManager())
        return;
    const int row = m_list->GetCurSel();
    const int w = WorkingRowOf(row);
    // A selected row of another part gives no place in the current part.
    if (row >= 0 && w < 0)
        return;
    // With staff 1 selected, above gives position 1 and below gives 2. Without a selection, above
    // means before the first staff and below after the last.
    const int position = row < 0 ? (below ? m_rowCount : 0) : w + (below ? 1 : 0);
    const CSystemManager& grid = *part->GetSystemManager();
    // Positions count main staves, while this index counts ossia staves too. It starts at the end
    // of the grid and keeps that value when the position lies past the last main staff.
    int index = grid.GetStaffCount();
    if (position < grid.GetNonOssiaStaffCount()) {
        grid.GetNonOssiaStaff(position, &index);
        // Above a staff means above the ossia staves that belong to it.
        while (index > 0 && grid.GetStaff(index - 1)->GetOssiaKind() == CStaff::kOssiaAbove)
            --index;
    }
    part->InsertStaffWithUndo(*transaction, CStaff::kMainStaff, index);
    m_editor->SyncWithScore();
    InvalidateEditorView();
    OnNavigated();
}

// Deletes the selected staff together with the ossia staves that belong to it, after pending
// changes have been settled.
void CEMFSystemDlg::RemoveStaff()
{
    CommitEdit();
    if (!ConfirmPendingChanges())
        return;
    CPart* part = m_editor ? m_editor->GetCurrentPart() : nullptr;
    COperationTransaction* transaction = m_editor ? m_editor->GetTransaction() : nullptr;
    const int w = WorkingRowOf(m_list->GetCurSel());
    if (!part || !transaction || !part->GetSystemManager() || w < 0)
        return;
    const CSystemManager& grid = *part->GetSystemManager();
    if (!grid.CanRemoveStaff())
        return;
    int index = 0;
    CStaff* staff = grid.GetNonOssiaStaff(w, &index);
    if (!staff)
        return;
    // All staves are collected before the first is deleted, so both loops read an unchanged grid.
    // For a grid of ossia above, main, ossia below, main, removing the first main staff collects
    // indices 2, 0 and 1.
    std::vector<CStaff*> doomed;
    for (int s = index + 1; s < grid.GetStaffCount() && grid.GetStaff(s)->GetOssiaKind() == CStaff::kOssiaBelow; ++s)
        doomed.push_back(grid.GetStaff(s));
    for (int s = index - 1; s >= 0 && grid.GetStaff(s)->GetOssiaKind() == CStaff::kOssiaAbove; --s)
        doomed.push_back(grid.GetStaff(s));
    doomed.push_back(staff);
    // Begin and End put all the deletions into one undo step, so a single undo brings back the
    // staff with its ossias.
    transaction->Begin(kDeleteStaffStep);
    for (CStaff* gone : doomed)
        gone->DeleteWithUndo(*transaction);
    transaction->End();
    m_editor->SyncWithScore();
    InvalidateEditorView();
    OnNavigated();
}

// Closes the dialog with its own result code, which tells the opener to apply to new. Names are
// always included, whatever their box says.
void CEMFSystemDlg::OnApplyToNew()
{
    ReadApplyBoxes();
    m_applyNames = true;
    done(kApplyToNewAnswer);
}

void CEMFSystemDlg::accept()
{
    // While a cell editor is open, OK or Enter only closes it and keeps its value; a second OK
    // applies and closes the dialog.
    if (m_editControl) {
        CommitEdit();
        return;
    }
    int answer = QDialog::Accepted;
    // A failed apply leaves the dialog open. Through the pointer the call can also ask for the
    // apply-to-new ending instead of the ordinary one.
    if (!Apply(true, &answer))
        return;
    if (answer == kApplyToNewAnswer)
        OnApplyToNew();
    else
        QDialog::accept();
}

void CEMFSystemDlg::reject()
{
    // Cancel or Escape during a cell edit drops only that edit and leaves the dialog open.
    if (m_editControl) {
        CancelEdit();
        return;
    }
    QDialog::reject();
}
