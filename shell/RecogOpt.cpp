/*
 * Builds a panel of recognition options from a table and moves their values between the controls
 * and the application settings. The panel is made at construction, filled by LoadOptions each time
 * the dialog opens and written back by StoreOptions when it ends. Controls are kept in no members:
 * every access looks them up by control id, so the ids given while building must match those used
 * later. A derived dialog can take the same panel and place it in a layout of its own.
 */
#include "shell/RecogOpt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "core/SettingsOwners.h"
#include "platform/Controls.h"
#include "platform/ModalResult.h"

namespace {

// The check boxes, their settings and texts (the second text is the Begin Recognition dialog's where it differs).
struct TOptionBox {
    int control;
    int setting;  // 0: not stored
    const char* text;
    const char* pageListText;
    bool loaded;  // false: unchecked at every opening
};

// The order here is the order on screen, two boxes to a grid row. A box with a setting but
// `loaded` false opens unchecked and is still stored, so closing the dialog overwrites its setting
// with what is checked then.
constexpr TOptionBox kBoxes[] = {
    {CRecogOpt::kTextId, 0, "&Text", nullptr, false},
    {CRecogOpt::kChordNamesId, 528, "Read chord names as fret symbols", nullptr, true},
    {CRecogOpt::kLyricsId, 516, "Recognize lyrics outside of systems", nullptr, true},
    {CRecogOpt::kTripletsId, 517, "Tri&plets", nullptr, true},
    {CRecogOpt::kImpliedId, 518, "Implied", "&Implied", true},
    {CRecogOpt::kOssiasId, 529, "Ossias", nullptr, true},
    {CRecogOpt::kEndingsId, 514, "&Endings", nullptr, true},
    {CRecogOpt::kPedalsId, 522, "Pedals", "&Pedals", true},
    {CRecogOpt::kBowingsId, 523, "Bowings", "&Bowings", true},
    {CRecogOpt::kHeavyBeamsId, 521, "Heavy &beams", nullptr, false},
    {CRecogOpt::kHymnalFontsId, 520, "&Hymnal Fonts", nullptr, false},
};

constexpr int kJoinVoicesSetting = 525;
// This choice is not read back from its setting: each opening starts at item 1, "Within 1/8 of a
// notehead", and closing stores what is selected.
constexpr int kJoinVoicesOpening = 1;
constexpr int kPartLinkingSetting = 524;
// Holds a number of strings, not a combo index; zero or less hides the choice.
constexpr int kFretboardSetting = 513;

}  // namespace

CRecogOpt::CRecogOpt(QWidget* parent) : CRecogOpt(parent, false)
{
    setProperty("dialogId", static_cast<int>(kTemplateId));
    setWindowTitle(QStringLiteral("Recognition Options"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_options);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    platform::SetControlId(buttons->button(QDialogButtonBox::Ok), platform::kIdOk);
    platform::SetControlId(buttons->button(QDialogButtonBox::Cancel), platform::kIdCancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CRecogOpt::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CRecogOpt::reject);
    layout->addWidget(buttons);
}

// Builds the panel but gives the dialog no layout, which is left to whichever constructor
// delegates here or derives from it.
CRecogOpt::CRecogOpt(QWidget* parent, bool pageListDialog) : QDialog(parent)
{
    BuildOptions(pageListDialog);
}

void CRecogOpt::BuildOptions(bool pageListDialog)
{
    m_options = new QWidget(this);
    auto* grid = new QGridLayout(m_options);
    int row = 0;
    for (const TOptionBox& box : kBoxes) {
        const char* text = pageListDialog && box.pageListText ? box.pageListText : box.text;
        auto* check = new QCheckBox(QString::fromUtf8(text), m_options);
        platform::SetControlId(check, box.control);
        grid->addWidget(check, row / 2, row % 2);
        ++row;
    }
    // Rounds up to the first free grid row: the 11 boxes fill rows 0 to 5, the last one half, and
    // (11 + 1) / 2 puts the first combo on row 6.
    row = (row + 1) / 2;
    auto addCombo = [&](int id, const char* label, const QStringList& items, int labelId) {
        auto* caption = new QLabel(QString::fromUtf8(label), m_options);
        if (labelId != 0)
            platform::SetControlId(caption, labelId);
        auto* combo = new QComboBox(m_options);
        combo->addItems(items);
        platform::SetControlId(combo, id);
        grid->addWidget(caption, row, 0);
        grid->addWidget(combo, row, 1);
        ++row;
    };
    addCombo(kJoinVoicesId, "Join Offset Voices",
             {QStringLiteral("Never"), QStringLiteral("Within 1/8 of a notehead"),
              QStringLiteral("Within 1/4 of a notehead"), QStringLiteral("Within 1/2 of a notehead"),
              QStringLiteral("Within 3/4 of a notehead")},
             0);
    addCombo(kPartLinkingId, "Part Linking",
             {QStringLiteral("Add new parts to top"), QStringLiteral("Add new parts to bottom")}, 0);
    addCombo(kFretboardId, "Fretboard Strings",
             {QStringLiteral("10 "), QStringLiteral("8"), QStringLiteral("6"), QStringLiteral("5"),
              QStringLiteral("4")},
             kFretboardLabelId);
    // These two boxes govern others, so a change by the user or by LoadOptions updates the
    // dependent boxes at once.
    for (int id : {kTextId, kTripletsId})
        connect(platform::FindControl<QCheckBox>(this, id), &QCheckBox::toggled, this,
                [this] { UpdateOptionStates(); });
}

void CRecogOpt::OnInitDialog()
{
    platform::FindControl<QCheckBox>(this, kTextId)->setEnabled(false);
    LoadOptions();
    // Needed although the boxes are connected: `toggled` is sent only on a change, so a box that
    // loads with the state it already had would leave its dependants as they were.
    UpdateOptionStates();
}

int CRecogOpt::DoModal()
{
    // The call is virtual and made here, not in the constructor, where a derived dialog's version
    // would not be reached.
    OnInitDialog();
    return platform::RunModal(*this);
}

void CRecogOpt::LoadOptions()
{
    const IPropertiesOwner& settings = AppProperties();
    // A box that is not loaded skips the lookup, which also keeps setting number 0 from being
    // read.
    for (const TOptionBox& box : kBoxes)
        platform::FindControl<QCheckBox>(this, box.control)
            ->setChecked(box.loaded && settings.GetSettingBool(box.setting));
    platform::FindControl<QComboBox>(this, kJoinVoicesId)->setCurrentIndex(kJoinVoicesOpening);
    auto* linking = platform::FindControl<QComboBox>(this, kPartLinkingId);
    // A stored index that names no item opens on the first.
    const int link = settings.GetSettingInt(kPartLinkingSetting);
    linking->setCurrentIndex(link >= 0 && link < linking->count() ? link : 0);
    auto* strings = platform::FindControl<QComboBox>(this, kFretboardId);
    const int count = settings.GetSettingInt(kFretboardSetting);
    const bool shown = count > 0;
    strings->setVisible(shown);
    platform::FindControl<QLabel>(this, kFretboardLabelId)->setVisible(shown);
    // Items are compared as numbers after trimming, so "10 " matches 10. A count of 6 selects
    // index 2; a count of 7 matches none and leaves -1, an empty choice that StoreOptions skips,
    // so the 7 survives.
    int found = -1;
    for (int i = 0; shown && i < strings->count(); ++i)
        if (strings->itemText(i).trimmed().toInt() == count)
            found = i;
    strings->setCurrentIndex(found);
}

void CRecogOpt::StoreOptions()
{
    IPropertiesOwner& settings = AppProperties();
    for (const TOptionBox& box : kBoxes)
        if (box.setting != 0)
            settings.SetSettingBool(box.setting, platform::FindControl<QCheckBox>(this, box.control)->isChecked());
    // An index of -1 means that nothing is selected; the stored value is then kept.
    const int join = platform::FindControl<QComboBox>(this, kJoinVoicesId)->currentIndex();
    if (join >= 0)
        settings.SetSettingInt(kJoinVoicesSetting, join);
    const int link = platform::FindControl<QComboBox>(this, kPartLinkingId)->currentIndex();
    if (link >= 0)
        settings.SetSettingInt(kPartLinkingSetting, link);
    // The string count is stored only while the fretboard choice is offered, and only an item that was chosen.
    auto* strings = platform::FindControl<QComboBox>(this, kFretboardId);
    if (settings.GetSettingInt(kFretboardSetting) > 0 && strings->currentIndex() >= 0) {
        static const QRegularExpression leading(QStringLiteral("^\\s*(\\d+)"));
        const QRegularExpressionMatch match = leading.match(strings->currentText());
        if (match.hasMatch())
            settings.SetSettingInt(kFretboardSetting, match.captured(1).toInt());
    }
}

void CRecogOpt::UpdateOptionStates()
{
    const bool text = platform::FindControl<QCheckBox>(this, kTextId)->isChecked();
    const bool triplets = platform::FindControl<QCheckBox>(this, kTripletsId)->isChecked();
    // Only the enabled state changes. A box that is greyed out keeps its check mark, and
    // StoreOptions writes it like the others.
    platform::FindControl<QCheckBox>(this, kImpliedId)->setEnabled(triplets);
    platform::FindControl<QCheckBox>(this, kLyricsId)->setEnabled(text);
    platform::FindControl<QCheckBox>(this, kChordNamesId)->setEnabled(text);
}

void CRecogOpt::accept()
{
    StoreOptions();
    done(platform::kIdOk);
}

// Escape and the window's close button also arrive here in Qt, so they store the options as Cancel
// does.
void CRecogOpt::reject()
{
    StoreOptions();
    done(platform::kIdCancel);
}
