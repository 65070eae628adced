// The new-score dialog: the system types, the custom set-up and what a new score or an inserted part takes.

#include "dialogs/newscore/NewZivDlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "core/SettingsOwners.h"
#include "dialogs/pagesetup/DocumentPageSetupDialog.h"
#include "dialogs/tempo/TempoDlg.h"
#include "platform/Controls.h"
#include "platform/Strings.h"
#include "platform/Ui.h"
#include "score/Score.h"

namespace {

// The delivered list: a sign ("+" offered for inserted parts), the template's staff count, the name. The custom
// set-up stands at position 4, where the score's creation expects it; the template file is ordered alike.
constexpr const char* kDeliveredTypes[] = {
    "+01Solo / Part", "+02Piano",        "-03Vocal, Piano", "-03Solo, Piano",    "-01Custom",
    "-04SA, TB, Piano", "-04S, A, T, B", "-06S, A, T, B, Piano", "+02Duet",       "+03Organ",
    "-04Quartet",      "-05Quintet",      "-11Small Orchestra", "-16Orchestra", "-02SA, TB",
};
// With the delivered signs, + + - - -, insert-part mode keeps Solo / Part and Piano. Both
// LimitToPartTypes and MapType stop at this count, so the list rows and their mapping stay in
// agreement.
constexpr int kPartTypeEntries = 5;  // insert-part mode offers part types among the first five

// Holds the row of the last chosen system type. OnSystemTypeChanged writes it and Prepare reads it
// back.
constexpr int kLastTypeSetting = 224;
// The settings of the six custom values, in the order of CNewZivDlg::Value.
constexpr int kValueSettings[] = {225, 226, 230, 227, 228, 229};
// Both bounds are inclusive, as TakeData compares with < low and > high.
struct Range {
    int low, high;
};
// Staves per system: at most as many as a system template holds.
constexpr Range kRanges[] = {{1, CSystemTemplate::kMaxStaves}, {1, 32}, {1, 16}, {72, 720}, {120, 1200}, {18, 180}};
// This table, the labels, the ranges and the settings are all indexed by Value, so a change to
// that enumeration has to reorder all four. The control ids do not run in step with it: measures
// have 1157, staff spacing 1154.
constexpr int kValueIds[] = {1152, 1153, 1157, 1154, 1155, 1156};
constexpr const char* kValueLabels[] = {"Staves p&er System", "&Number of Systems", "&Measures in System",
                                        "S&taff Spacing",     "S&ystem Spacing",    "&Line Spacing"};

constexpr unsigned kPartCaption = 43;
constexpr unsigned kPartTypeLabel = 42;

// Letter, portrait, in page units: the page layout a new score starts from.
constexpr std::int32_t kLetterWidth = 77724;
// Both sizes use 9144 units to the inch: 8.5 x 9144 = 77724 and 11 x 9144 = 100584.
constexpr std::int32_t kLetterHeight = 100584;

}  // namespace

// The entries are stored here with their sign and staff count still in front. Prepare cuts these
// off, so it has to run before the dialog is shown, and once per dialog object: a second run would
// cut three more characters from each name.
CNewZivDlg::CNewZivDlg(QWidget* parent)
    : QDialog(parent)
{
    setProperty("dialogId", kDialogId);
    setWindowTitle(QStringLiteral("New Parlivento Document"));
    for (const char* text : kDeliveredTypes)
        m_entries.push_back({QString::fromUtf8(text), false});
    BuildControls();
}

// Creates the controls without any data. The list is filled by FillList and the edits by ShowData,
// both called from Prepare.
void CNewZivDlg::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* names = new QGridLayout;
    m_showTitle = new QCheckBox(QStringLiteral("&Title"), this);
    m_title = new QLineEdit(this);
    m_showComposer = new QCheckBox(QStringLiteral("&Composer"), this);
    m_composer = new QLineEdit(this);
    m_partName = new QLineEdit(this);
    auto* partLabel = new QLabel(QStringLiteral("&Part Name"), this);
    partLabel->setBuddy(m_partName);
    names->addWidget(m_showTitle, 0, 0);
    names->addWidget(m_title, 0, 1);
    names->addWidget(m_showComposer, 1, 0);
    names->addWidget(m_composer, 1, 1);
    names->addWidget(partLabel, 2, 0);
    names->addWidget(m_partName, 2, 1);
    layout->addLayout(names);
    platform::SetControlId(m_showTitle, 1050);
    platform::SetControlId(m_title, 1162);
    platform::SetControlId(m_showComposer, 1051);
    platform::SetControlId(m_composer, 1163);
    platform::SetControlId(m_partName, 1164);

    m_typeLabel = new QLabel(QStringLiteral("&System Type in Score"), this);
    m_type = new QComboBox(this);
    m_typeLabel->setBuddy(m_type);
    platform::SetControlId(m_typeLabel, 1088);
    platform::SetControlId(m_type, 1136);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(m_typeLabel);
    typeRow->addWidget(m_type, 1);
    layout->addLayout(typeRow);

    auto* custom = new QGroupBox(this);
    auto* form = new QFormLayout(custom);
    // Row v of the form becomes m_values[v], which lets ShowData and TakeData walk edits, ranges
    // and header fields with one index.
    for (int v = 0; v < kValueCount; ++v) {
        auto* edit = new QLineEdit(custom);
        platform::SetControlId(edit, kValueIds[v]);
        auto* label = new QLabel(QString::fromUtf8(kValueLabels[v]), custom);
        label->setBuddy(edit);
        form->addRow(label, edit);
        m_values[static_cast<std::size_t>(v)] = edit;
    }
    m_insertClefs = new QCheckBox(QStringLiteral("Insert Clef Signs &Automatically"), custom);
    platform::SetControlId(m_insertClefs, 1040);
    form->addRow(m_insertClefs);
    layout->addWidget(custom);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Buttons with the action role emit only clicked, so Page Setup and Tempo open their dialogs
    // while this one stays open.
    m_pageSetup = buttons->addButton(QStringLiteral("&Page Setup..."), QDialogButtonBox::ActionRole);
    m_tempo = buttons->addButton(QStringLiteral("Te&mpo..."), QDialogButtonBox::ActionRole);
    platform::SetControlId(m_pageSetup, 1024);
    platform::SetControlId(m_tempo, 1025);
    connect(m_tempo, &QPushButton::clicked, this, [this] { RunTempo(); });
    connect(m_pageSetup, &QPushButton::clicked, this, [this] { RunPageSetup(); });
    // accept is virtual, so OK reaches CNewZivDlg::accept with its checks even though the base
    // class function is named here.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // m_filling keeps the changes made while the list is being filled from counting as a choice by
    // the user. Qt reports index -1 when the list has no selection, and that names no type.
    connect(m_type, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling && index >= 0)
            OnSystemTypeChanged(index);
    });
}

// Returns a reference, so this one mapping from Value to header field serves loading, storing,
// showing and taking the values. kValueCount is no field; it is listed so that the switch covers
// the whole enumeration, and it ends at the line spacing like kLineSpacing.
int& CNewZivDlg::ValueField(Value value)
{
    switch (value) {
    case kStaves:
        return m_header.m_stavesPerSystem;
    case kSystems:
        return m_header.m_numberOfSystems;
    case kMeasures:
        return m_header.m_measuresPerSystem;
    case kStaffSpacing:
        return m_header.m_staffSpacing;
    case kSystemSpacing:
        return m_header.m_systemSpacing;
    case kLineSpacing:
    case kValueCount:
        break;
    }
    return m_header.m_lineSpacing;
}

int CNewZivDlg::DoModal()
{
    Prepare(false);
    return exec();
}

int CNewZivDlg::DoModalFromDocument(const CScore* score)
{
    Prepare(true, score);
    return exec();
}

// Brings the header to its starting state first and copies it to the controls last, with ShowData.
// The entries must lose their signs before FillList shows them, and LimitToPartTypes needs the
// complete list that FillList leaves.
void CNewZivDlg::Prepare(bool insertPart, const CScore* score)
{
    m_insertPart = insertPart;
    if (insertPart && score) {
        m_header.m_title = score->GetTitle();
        m_header.m_composer = score->GetComposer();
    }
    // The custom values are loaded before the type is applied; the custom branch below then leaves
    // them in place.
    m_header.m_systemType = AppProperties().GetSettingInt(kLastTypeSetting);
    if (m_header.m_systemType == CNewScoreRecord::kCustomChoice)
        LoadCustomValues();
    // The first three characters are the sign and two digits: "+02Piano" gives forParts true and
    // the text "Piano".
    for (Entry& entry : m_entries) {
        entry.forParts = entry.text.startsWith(QLatin1Char('+'));
        entry.text = entry.text.mid(3);
    }
    m_pageLayout.Reset();
    m_pageLayout.orientation = CPageLayout::kPortrait;
    m_pageLayout.width = kLetterWidth;
    m_pageLayout.height = kLetterHeight;
    m_pageLayout.paperType = CPageLayout::kNoPaper;

    const int count = static_cast<int>(m_entries.size());
    // A setting that fits no entry falls back to the first type. With the 15 delivered entries 0
    // to 14 are accepted, while -1 or 15 becomes 0.
    if (!insertPart && (m_header.m_systemType < 0 || m_header.m_systemType >= count))
        m_header.m_systemType = 0;
    if (insertPart)
        m_header.m_systemType = 0;
    FillList();
    if (insertPart)
        LimitToPartTypes();
    // Row 0 of the part list is not necessarily type 0, so it is mapped; the remembered type is
    // already a type number.
    const int t = insertPart ? MapType(0) : m_header.m_systemType;
    // For the custom set-up only m_setup is filled from the template. Applying the type without
    // force then merely enables the edits, so the six values from the settings survive in the
    // header. Other types are forced and take both set-up and header from their template.
    if (t == CNewScoreRecord::kCustomChoice) {
        m_setup.CopyFromTemplate(m_templates, t, m_pageLayout.paperType);
        ApplySystemType(t, false);
    } else {
        ApplySystemType(t, true);
    }
    // Title, composer and tempo cannot be changed while inserting a part; TakeData likewise leaves
    // the header's title and composer alone in this mode.
    if (insertPart) {
        m_title->setEnabled(false);
        m_composer->setEnabled(false);
        m_tempo->setEnabled(false);
        setWindowTitle(QString::fromStdString(platform::LoadString(kPartCaption)));
        m_typeLabel->setText(QString::fromStdString(platform::LoadString(kPartTypeLabel)));
    }
    ShowData();
}

// Lists all entries in order, so that row and type number are equal until LimitToPartTypes removes
// rows.
void CNewZivDlg::FillList()
{
    m_filling = true;
    m_type->clear();
    m_listTypes.clear();
    // The cast gives null if the combo box has a model of another class; the rows then stay
    // enabled.
    auto* model = qobject_cast<QStandardItemModel*>(m_type->model());
    for (int i = 0; i < static_cast<int>(m_entries.size()); ++i) {
        m_type->addItem(m_entries[static_cast<std::size_t>(i)].text);
        m_listTypes.push_back(i);
        // A type without its template (a missing or short template file) cannot be built: it is offered greyed.
        const bool available = i == CNewScoreRecord::kCustomChoice || i < m_templates.GetCount();
        if (model && !available)
            model->item(i)->setEnabled(false);
    }
    m_type->setCurrentIndex(std::clamp(m_header.m_systemType, 0, m_type->count() - 1));
    m_filling = false;
}

// Both loops run from the end, because removing a row shifts only those behind it: row i is still
// entry i when its sign is tested. Of the 15 delivered entries rows 14 to 5 go first, then 4, 3
// and 2. m_listTypes loses the same positions.
void CNewZivDlg::LimitToPartTypes()
{
    m_filling = true;
    for (int i = m_type->count() - 1; i >= kPartTypeEntries; --i) {
        m_type->removeItem(i);
        m_listTypes.erase(m_listTypes.begin() + i);
    }
    for (int i = std::min(kPartTypeEntries, m_type->count()) - 1; i >= 0; --i) {
        if (!m_entries[static_cast<std::size_t>(i)].forParts) {
            m_type->removeItem(i);
            m_listTypes.erase(m_listTypes.begin() + i);
        }
    }
    // std::clamp needs an upper bound not below the lower one, hence the inner maximum when no row
    // is left.
    m_type->setCurrentIndex(std::clamp(m_header.m_systemType, 0, std::max(m_type->count() - 1, 0)));
    m_filling = false;
}

// Counts the marked entries until the index is reached. With the signs + - +, index 1 would give
// position 2. An index beyond the marked entries comes back unchanged; with none marked the result
// is 0, even for the -1 of an empty list.
int CNewZivDlg::MapType(int index) const
{
    if (!m_insertPart)
        return index;
    int marked = 0;
    for (int position = 0; position < kPartTypeEntries && position < static_cast<int>(m_entries.size()); ++position) {
        if (!m_entries[static_cast<std::size_t>(position)].forParts)
            continue;
        if (marked == index)
            return position;
        ++marked;
    }
    return marked > 0 ? index : 0;
}

void CNewZivDlg::ApplySystemType(int t, bool force)
{
    const bool custom = t == CNewScoreRecord::kCustomChoice;
    if (!custom || force)
        TakeSystemTemplate(m_templates, t, m_pageLayout.paperType, m_setup, m_header);
    // Disabled edits still show the template's values, and TakeData still reads and checks them.
    for (QLineEdit* edit : m_values)
        edit->setEnabled(custom);
    m_insertClefs->setEnabled(custom);
}

void CNewZivDlg::LoadCustomValues()
{
    for (int v = 0; v < kValueCount; ++v)
        ValueField(static_cast<Value>(v)) = AppProperties().GetSettingInt(kValueSettings[v]);
}

// Called from accept alone, so cancelling leaves the remembered custom values as they were.
void CNewZivDlg::StoreCustomValues()
{
    for (int v = 0; v < kValueCount; ++v)
        AppProperties().SetSettingInt(kValueSettings[v], ValueField(static_cast<Value>(v)));
}

// Copies the header to the controls and overwrites whatever was typed, so OnSystemTypeChanged
// calls TakeData beforehand. The selection of the type list is not touched.
void CNewZivDlg::ShowData()
{
    m_filling = true;
    m_showTitle->setChecked(m_header.m_showTitle != 0);
    m_title->setText(QString::fromStdString(m_header.m_title));
    m_showComposer->setChecked(m_header.m_showComposer != 0);
    m_composer->setText(QString::fromStdString(m_header.m_composer));
    m_partName->setText(QString::fromStdString(m_header.m_partName));
    for (int v = 0; v < kValueCount; ++v)
        m_values[static_cast<std::size_t>(v)]->setText(QString::number(ValueField(static_cast<Value>(v))));
    m_insertClefs->setChecked(m_header.m_insertClefs != 0);
    m_filling = false;
}

bool CNewZivDlg::TakeData()
{
    // All six values are checked into this array before the header is written, so a refused entry
    // leaves the header entirely unchanged.
    std::array<int, kValueCount> taken{};
    for (int v = 0; v < kValueCount; ++v) {
        QLineEdit* edit = m_values[static_cast<std::size_t>(v)];
        bool number = false;
        // Empty text, other characters and numbers too large for an int all leave number false and
        // get the message without a range. "40" for the systems is a number but above 32, so its
        // message names 1 and 32.
        const int value = edit->text().trimmed().toInt(&number);
        const Range range = kRanges[v];
        if (!number || value < range.low || value > range.high) {
            platform::MessageBox(number ? QStringLiteral("Please enter an integer between %1 and %2.")
                                              .arg(range.low)
                                              .arg(range.high)
                                              .toStdString()
                                        : std::string("Please enter an integer."),
                                 platform::Buttons::Ok, platform::Icon::Warning);
            edit->setFocus();
            edit->selectAll();
            return false;
        }
        taken[static_cast<std::size_t>(v)] = value;
    }
    m_header.m_showTitle = m_showTitle->isChecked() ? 1 : 0;
    m_header.m_showComposer = m_showComposer->isChecked() ? 1 : 0;
    if (!m_insertPart) {
        m_header.m_title = m_title->text().toStdString();
        m_header.m_composer = m_composer->text().toStdString();
    }
    m_header.m_partName = m_partName->text().toStdString();
    for (int v = 0; v < kValueCount; ++v)
        ValueField(static_cast<Value>(v)) = taken[static_cast<std::size_t>(v)];
    m_header.m_insertClefs = m_insertClefs->isChecked() ? 1 : 0;
    return true;
}

void CNewZivDlg::OnSystemTypeChanged(int index)
{
    if (!TakeData())
        return;
    // In insert-part mode this is the row in the shortened list; accept replaces it by the type
    // number.
    m_header.m_systemType = index;
    AppProperties().SetSettingInt(kLastTypeSetting, index);
    // For the custom set-up this only enables the edits, and the set-up keeps the staves it had
    // from the type before. The remembered values are loaded next, replacing the previous type's
    // values in the header.
    ApplySystemType(MapType(index), false);
    if (m_header.m_systemType == CNewScoreRecord::kCustomChoice)
        LoadCustomValues();
    ShowData();
}

void CNewZivDlg::accept()
{
    if (!TakeData())
        return;
    // The two ranges overlap, so a system spacing below the staff spacing can pass TakeData. With
    // staff spacing 600 and system spacing 300 the latter becomes 600.
    m_header.m_systemSpacing = std::max(m_header.m_systemSpacing, m_header.m_staffSpacing);
    // Only the custom set-up is rebuilt from the edits; for other types m_setup stays as the
    // template gave it. TakeData has already held the staff count between 1 and kMaxStaves, which
    // bounds the loop.
    if (MapType(m_type->currentIndex()) == CNewScoreRecord::kCustomChoice) {
        const int staves = m_header.m_stavesPerSystem;
        m_setup.staffCount = static_cast<std::uint16_t>(staves);
        m_setup.numberOfSystems = static_cast<std::uint16_t>(m_header.m_numberOfSystems);
        for (int i = 0; i < staves; ++i) {
            CSystemSetupStaff& staff = m_setup.staves[static_cast<std::size_t>(i)];
            // The last staff carries the distance to the next system. Three staves with spacings
            // 144 and 240 get 144, 144, 240 and the staff numbers 0, 1, 2. The other fields of
            // each staff stay as they were.
            staff.spaceBelow = static_cast<std::uint16_t>(i + 1 < staves ? m_header.m_staffSpacing
                                                                         : m_header.m_systemSpacing);
            staff.staffNumber = static_cast<std::uint8_t>(i);
        }
        // Runs after the system spacing was raised, so the raised value is the one remembered.
        StoreCustomValues();
    }
    // From here the header holds the same type number that MakeRecord puts into the record's
    // choice.
    if (m_insertPart)
        m_header.m_systemType = MapType(m_type->currentIndex());
    QDialog::accept();
}

// The templates and the part count have to be set before Initialise, which reads both. A part
// count of 1 hides the choice for all score parts. Apply also closes that dialog, with a result of
// its own, and therefore counts like OK.
void CNewZivDlg::RunPageSetup()
{
    CDialogDocumentPageSetup pageSetup(this);
    pageSetup.SetTemplates(m_pageTemplates);
    pageSetup.SetPartCount(1);
    pageSetup.Initialise();
    const int answer = pageSetup.exec();
    if (answer == QDialog::Accepted || answer == CDialogDocumentPageSetup::kApply)
        m_pageTemplates = pageSetup.GetTemplates();
}

void CNewZivDlg::RunTempo()
{
    CTempoDlg tempo(this);
    tempo.SetTempo(m_header.m_tempoBeat, m_header.m_tempoDots, m_header.m_tempoRate);
    if (tempo.DoModal() != QDialog::Accepted)
        return;
    // The tempo appears on no control of this dialog, so ShowData is not needed afterwards.
    m_header.m_tempoBeat = tempo.GetBeatValue();
    m_header.m_tempoDots = tempo.GetDots();
    m_header.m_tempoRate = tempo.GetTempo();
}

// Meant for use after OK, when accept has finished the header and the set-up. The choice is mapped
// anew from the list's current row.
CNewScoreRecord CNewZivDlg::MakeRecord() const
{
    CNewScoreRecord record;
    record.templates = m_templates;
    record.choice = MapType(m_type->currentIndex());
    record.system = m_setup;
    record.header = m_header;
    record.pageLayout = m_pageLayout;
    record.pageTemplates = m_pageTemplates;
    return record;
}
