/*
 * Turns a note or rest's stored properties into dialog values, lets the user edit them, and keeps
 * the result for the caller. Fill reads the chunk; the constructor builds the combo boxes and one
 * set of controls that the mark tabs share. m_tab names the tab these controls stand for, or is -1
 * while they are being refilled, and ShowTab and StoreTab move data between them and
 * m_values.tabs. OK collects what is still in the controls and stores program-wide defaults for
 * tabs ticked for future files; the chunk itself is not changed here.
 */
#include "dialogs/properties/StemPropDlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QVBoxLayout>

#include "core/SettingsOwners.h"
#include "notation/DurationChunk.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "platform/DialogControls.h"

namespace {

constexpr int kPercentLabel = 2018;

// Texts of a mark's tab: description, "Don't use", "Apply to all", tab caption.
struct MarkTexts {
    const char* description;
    const char* dontUse;
    const char* applyToAll;
    const char* caption;
};

MarkTexts TextsOf(CStemPropDlg::EMark mark)
{
    switch (mark) {
    case CStemPropDlg::kStaccato:
        return {"Shorten note duration of associated note.", "Do not shorten note duration.",
                "Apply these setting to all staccatos.", "Staccato"};
    case CStemPropDlg::kTenuto:
        return {"Lengthen note duration of associated note.", "Do not lengthen note duration.",
                "Apply these setting to all tenutos.", "Tenuto"};
    case CStemPropDlg::kAccent:
        return {"Increase velocity of associated note.", "Do not increase velocity.",
                "Apply these setting to all accents.", "Accents"};
    case CStemPropDlg::kFermata:
        // Leaves the switch for the return below, which gives the function a result for any value
        // of the enum.
        break;
    }
    return {"Reduce tempo for the duration of associated note.", "Do not reduce tempo.",
            "Apply these setting to all fermatas.", "Fermata"};
}

// Tells which marks raise a value above 100 percent. For these just the part over 100 is stored,
// so that it fits in seven bits: a tenuto of 105 to 150 is kept as 5 to 50, an accent of 110 to
// 200 as 10 to 100.
bool AddsHundred(CStemPropDlg::EMark mark)
{
    return mark == CStemPropDlg::kTenuto || mark == CStemPropDlg::kAccent;
}

QComboBox* Combo(int id, const QStringList& items, int current)
{
    auto* combo = platform::WithControlId(new QComboBox, id);
    combo->addItems(items);
    // An index outside the list is moved to its nearest end, so damaged or unexpected values still
    // select an entry. The list must not be empty, or the upper bound would fall below 0.
    combo->setCurrentIndex(std::clamp(current, 0, static_cast<int>(items.size()) - 1));
    return combo;
}

}  // namespace

// The index follows the accidental list in the constructor: none, sharp, flat, natural. Anything
// outside 1 to 3 means no accidental.
std::uint8_t CStemPropDlg::AccidentalIndexToFlag(int index)
{
    switch (index) {
    case 1: return 128;
    case 2: return 32;
    case 3: return 8;
    default: return 0;
    }
}

int CStemPropDlg::AccidentalFlagToIndex(std::int32_t flag)
{
    // Only the low byte is compared, so higher bits in the flag make no difference. A code that is
    // not one of the three shows as "None".
    switch (flag & 0xFF) {
    case 128: return 1;
    case 32: return 2;
    case 8: return 3;
    default: return 0;
    }
}

// Together with Maximum this sets the slider's range, in the percent shown to the user. Staccato
// and fermata share the default branch, and their values stay below 100.
int CStemPropDlg::Minimum(EMark mark)
{
    switch (mark) {
    case kTenuto: return 105;
    case kAccent: return 110;
    default: return 25;
    }
}

int CStemPropDlg::Maximum(EMark mark)
{
    switch (mark) {
    case kTenuto: return 150;
    case kAccent: return 200;
    default: return 90;
    }
}

// Gives the number under which a mark's program-wide default is kept; the value there has the same
// packed form that ByteOf makes.
std::int32_t CStemPropDlg::Setting(EMark mark)
{
    switch (mark) {
    case kStaccato: return 1068;
    case kTenuto: return 1064;
    case kAccent: return 1065;
    case kFermata: break;
    }
    return 1066;
}

// Values are in stored form, not as shown: 30 for a tenuto means 130 percent and 25 for an accent
// 125, while the 50 of the other two is shown as it is.
std::int32_t CStemPropDlg::FactoryValue(EMark mark)
{
    switch (mark) {
    case kTenuto: return 30;
    case kAccent: return 25;
    default: return 50;
    }
}

// Unpacks a stored value into a tab: the low seven bits are the percentage and kDontUseBit is the
// "Don't use" tick. A stored 30 becomes 130 for a tenuto but stays 30 for a staccato.
CStemPropDlg::TMarkTab CStemPropDlg::TabOf(EMark mark, bool present, std::int32_t stored)
{
    TMarkTab tab;
    tab.mark = mark;
    tab.present = present;
    tab.value = (stored & 0x7F) + (AddsHundred(mark) ? 100 : 0);
    tab.dontUse = (stored & kDontUseBit) != 0;
    return tab;
}

// The reverse of TabOf, so a tenuto shown as 130 goes back to 30. Both must agree on AddsHundred,
// or a value would shift by 100 on each trip through the dialog.
std::uint8_t CStemPropDlg::ByteOf(const TMarkTab& tab)
{
    const int percent = tab.value - (AddsHundred(tab.mark) ? 100 : 0);
    return static_cast<std::uint8_t>((percent & 0x7F) | (tab.dontUse ? kDontUseBit : 0));
}

CStemPropDlg::TValues CStemPropDlg::Fill(CDurationChunk& duration, CNoteChunk* note)
{
    TValues values;
    // Null when the object has no stem; the half-beam, ornament and first three mark tabs are then
    // left out, and the fermata tab is the only one.
    auto* stem = dynamic_cast<CStemChunk*>(&duration);
    const std::int32_t code = duration.GetDurationCode();
    values.hasStem = stem != nullptr;
    // Codes count from 1 for "Double", so 3 is a half note: the head type is offered from half
    // notes to shorter values, and only when a note was passed in.
    values.hasNote = stem && note && code >= 3;
    // A quarter has code 4 and so index 3, the entry "1/4". Codes outside the list are moved to
    // its first or last entry.
    values.durationIndex = std::clamp(code - 1, 0, 8);
    values.dots = std::clamp(duration.GetDots(), 0, 6);
    values.headType = values.hasNote ? note->GetHeadShape() : 0;
    if (stem) {
        values.halfBeam = stem->GetParam(CStemChunk::kParamHalfBeam) != 0 ? 1 : 0;
        // Code 5 is an eighth, the longest value for which the choice is shown. A grace note still
        // shows it but cannot change it.
        values.halfBeamShown = code >= 5;
        values.halfBeamEnabled = code >= 5 && !stem->IsGrace();
        const auto& bytes = stem->GetArticulations().bytes;
        // Byte 5 is the sign without a stroke, whose accidental (byte 13) stands above it; byte 6 the sign with
        // a stroke, whose accidental (byte 14) stands below. A turn has both.
        if (bytes[3] != 0)
            values.ornament = kTurn;
        else if (bytes[6] != 0)
            values.ornament = kDownOnly;
        else if (bytes[5] != 0)
            values.ornament = kUpOnly;
        values.up = AccidentalFlagToIndex(bytes[13]);
        values.down = AccidentalFlagToIndex(bytes[14]);
        // The order of these entries becomes the order of the tabs, and m_tab indexes the same
        // list.
        values.tabs.push_back(TabOf(kStaccato, bytes[0] != 0, stem->GetParam(CStemChunk::kParamStaccatoOption)));
        values.tabs.push_back(TabOf(kTenuto, bytes[4] != 0, stem->GetParam(CStemChunk::kParamTenutoOption)));
        values.tabs.push_back(
            TabOf(kAccent, bytes[1] != 0 || bytes[2] != 0, stem->GetParam(CStemChunk::kParamAccentOption)));
    }
    // Added for any duration, with or without a stem, so the list is never empty.
    values.tabs.push_back(TabOf(kFermata, duration.GetFermata() != 0, duration.GetFermataSlowdown()));
    return values;
}

CStemPropDlg::CStemPropDlg(const TValues& values, QWidget* parent) : QDialog(parent), m_values(values)
{
    setProperty("dialogId", kDialogId);
    setWindowTitle(QStringLiteral("Properties"));
    m_duration = Combo(kDuration, {"Double", "Whole", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64", "1/128"},
                       values.durationIndex);
    m_dots = Combo(kDots, {"None", "1", "2", "3", "4", "5", "6"}, values.dots);
    m_halfBeam = Combo(kHalfBeam, {"Left beam", "Right Beam"}, values.halfBeam);
    m_headType = Combo(kHeadType, {"Default", "Full triangle", "Empty Triangle", "FullDiamond", "EmptyDiamond", "X"},
                       values.headType);
    const QStringList accidentals{"None", "Sharp", "Flat", "Natural"};
    m_up = Combo(kUp, accidentals, values.up);
    m_down = Combo(kDown, accidentals, values.down);

    auto* left = new QFormLayout;
    left->addRow(QStringLiteral("Duration:"), m_duration);
    left->addRow(QStringLiteral("Dots:"), m_dots);
    auto* halfBeamLabel = new QLabel(QStringLiteral("Default half-beam direction:"));
    left->addRow(halfBeamLabel, m_halfBeam);
    auto* headLabel = new QLabel(QStringLiteral("Note head type:"));
    left->addRow(headLabel, m_headType);
    m_halfBeam->setEnabled(values.halfBeamEnabled);
    for (QWidget* widget : {static_cast<QWidget*>(halfBeamLabel), static_cast<QWidget*>(m_halfBeam)})
        widget->setVisible(values.hasStem && values.halfBeamShown);
    for (QWidget* widget : {static_cast<QWidget*>(headLabel), static_cast<QWidget*>(m_headType)})
        widget->setVisible(values.hasNote);

    m_ornaments = platform::WithControlId(
        new QGroupBox(values.ornament == kTurn ? QStringLiteral("Turn accidentals:") : QStringLiteral("Mordent accidental:")),
        kOrnamentGroup);
    auto* ornamentRows = new QFormLayout(m_ornaments);
    auto* upLabel = new QLabel(QStringLiteral("Up:"));
    auto* downLabel = new QLabel(QStringLiteral("Down:"));
    ornamentRows->addRow(upLabel, m_up);
    ornamentRows->addRow(downLabel, m_down);
    m_ornaments->setVisible(values.hasStem && values.ornament != kNoOrnament);
    for (QWidget* widget : {static_cast<QWidget*>(upLabel), static_cast<QWidget*>(m_up)})
        widget->setVisible(values.ornament == kTurn || values.ornament == kUpOnly);
    for (QWidget* widget : {static_cast<QWidget*>(downLabel), static_cast<QWidget*>(m_down)})
        widget->setVisible(values.ornament == kTurn || values.ornament == kDownOnly);
    left->addRow(m_ornaments);

    m_tabs = platform::WithControlId(new QTabBar, kTabs);
    // The tab bar makes its first tab current and signals it. The handler is connected further
    // down, so this does not reach check boxes that do not exist yet.
    for (const TMarkTab& tab : m_values.tabs)
        m_tabs->addTab(QString::fromLatin1(TextsOf(tab.mark).caption));
    m_description = platform::WithControlId(new QLabel, kDescription);
    m_description->setWordWrap(true);
    m_slider = platform::WithControlId(new QSlider(Qt::Horizontal), kSlider);
    m_value = platform::WithControlId(new QLineEdit, kValueField);
    // The field just displays the number; the value is changed with the slider or "Back to
    // default".
    m_value->setReadOnly(true);
    m_value->setFixedWidth(48);
    m_percent = platform::WithControlId(new QLabel(QStringLiteral("%")), kPercentLabel);
    m_dontUse = platform::WithControlId(new QCheckBox, kDontUse);
    m_applyToAll = platform::WithControlId(new QCheckBox, kApplyToAll);
    m_future = platform::WithControlId(new QCheckBox(QStringLiteral("Apply these settings for all future files.")), kFuture);
    m_back = platform::WithControlId(new QPushButton(QStringLiteral("Back to default")), kBackToDefault);
    m_reset = platform::WithControlId(new QPushButton(QStringLiteral("Reset defaults")), kResetDefaults);
    // Buttons in a dialog are auto-default, so Enter would press them while they have the focus.
    // Switched off here and on the next line, Enter does not change settings by accident.
    m_back->setAutoDefault(false);
    m_reset->setAutoDefault(false);
    auto* sliderRow = new QHBoxLayout;
    sliderRow->addWidget(m_slider);
    sliderRow->addWidget(m_value);
    sliderRow->addWidget(m_percent);
    auto* right = new QVBoxLayout;
    right->addWidget(m_tabs);
    right->addWidget(m_description);
    right->addLayout(sliderRow);
    right->addWidget(m_dontUse);
    right->addWidget(m_applyToAll);
    right->addWidget(m_back);
    right->addWidget(m_future);
    right->addWidget(m_reset);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(platform::OkCancelButtons(*this));

    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        // Without a current tab the move comes from ShowTab refilling the slider and must not be
        // written into a tab.
        if (m_tab < 0)
            return;
        TMarkTab& tab = m_values.tabs.at(static_cast<std::size_t>(m_tab));
        // The fermata slider runs backwards, so moving it right slows the tempo further: with a
        // range of 25 to 90, position 40 stands for 25 + 90 - 40 = 75. ShowTab uses the same
        // mirroring to place the slider.
        tab.value = tab.mark == kFermata ? Minimum(tab.mark) + Maximum(tab.mark) - position : position;
        m_value->setText(QString::number(tab.value));
    });
    connect(m_dontUse, &QCheckBox::toggled, this, [this] { EnableTabControls(); });
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        // Must run before ShowTab: m_tab still names the tab being left, and the check boxes still
        // hold its ticks.
        StoreTab();
        ShowTab(index);
    });
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (m_tab < 0)
            return;
        // Saves the "Apply to all" and future ticks first, since ShowTab refills the check boxes
        // from the tab and would lose them.
        StoreTab();
        TMarkTab& tab = m_values.tabs.at(static_cast<std::size_t>(m_tab));
        // The default comes from the program's settings, not from FactoryValue, so it may be one
        // the user stored earlier.
        const TMarkTab fallback = TabOf(tab.mark, tab.present, AppProperties().GetSettingInt(Setting(tab.mark)));
        tab.value = fallback.value;
        tab.dontUse = fallback.dontUse;
        ShowTab(m_tab);
    });
    connect(m_reset, &QPushButton::clicked, this, [this] {
        if (m_tab >= 0) {
            const EMark mark = m_values.tabs.at(static_cast<std::size_t>(m_tab)).mark;
            // Takes effect at once, and Cancel does not undo it. The tab keeps its present value;
            // "Back to default" afterwards brings in the new default, such as 130 for a tenuto.
            AppProperties().SetSettingInt(Setting(mark), FactoryValue(mark));
        }
    });

    // The first tab whose mark the object carries, else the first.
    int first = 0;
    for (std::size_t i = 0; i < m_values.tabs.size(); ++i)
        if (m_values.tabs[i].present) {
            first = static_cast<int>(i);
            break;
        }
    {
        // Blocked so that the tab change does not run StoreTab and ShowTab on its own. The
        // explicit call after it is needed anyway, because selecting the tab that is already
        // current sends no signal.
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(first);
    }
    ShowTab(first);
}

// Gives null for a mark that has no tab, as with a staccato on an object without a stem. The
// pointer leads into m_values and is valid only as long as the dialog.
const CStemPropDlg::TMarkTab* CStemPropDlg::FindTab(EMark mark) const
{
    for (const TMarkTab& tab : m_values.tabs)
        if (tab.mark == mark)
            return &tab;
    return nullptr;
}

void CStemPropDlg::StoreTab()
{
    if (m_tab < 0 || m_tab >= static_cast<int>(m_values.tabs.size()))
        return;
    // The percentage is not copied here because the slider's handler has already written it to the
    // tab.
    TMarkTab& tab = m_values.tabs.at(static_cast<std::size_t>(m_tab));
    tab.dontUse = m_dontUse->isChecked();
    tab.applyToAll = m_applyToAll->isChecked();
    tab.future = m_future->isChecked();
}

void CStemPropDlg::ShowTab(int index)
{
    if (index < 0 || index >= static_cast<int>(m_values.tabs.size()))
        return;
    m_tab = -1;  // the controls below change without moving the tab's value
    const TMarkTab& tab = m_values.tabs.at(static_cast<std::size_t>(index));
    const MarkTexts texts = TextsOf(tab.mark);
    m_description->setText(QString::fromLatin1(texts.description));
    m_dontUse->setText(QString::fromLatin1(texts.dontUse));
    m_applyToAll->setText(QString::fromLatin1(texts.applyToAll));
    // A new range can push the slider to another position and signal it: going from a staccato at
    // 50 to a tenuto moves it to 105. With m_tab at -1 that signal is ignored.
    m_slider->setRange(Minimum(tab.mark), Maximum(tab.mark));
    // A value outside the range is held at the slider's end, while the field below shows the true
    // number. The tab keeps that number until the slider is moved.
    m_slider->setValue(tab.mark == kFermata ? Minimum(tab.mark) + Maximum(tab.mark) - tab.value : tab.value);
    m_value->setText(QString::number(tab.value));
    m_dontUse->setChecked(tab.dontUse);
    m_applyToAll->setChecked(tab.applyToAll);
    m_future->setChecked(tab.future);
    m_tab = index;
    // Needed after m_tab is set: changing "Don't use" above may already have run this with no
    // current tab, which disables everything.
    EnableTabControls();
}

void CStemPropDlg::EnableTabControls()
{
    // Tabs of marks the object does not carry can be opened, but their controls stay disabled.
    const bool present = m_tab >= 0 && m_values.tabs.at(static_cast<std::size_t>(m_tab)).present;
    for (QWidget* widget : {static_cast<QWidget*>(m_dontUse), static_cast<QWidget*>(m_applyToAll),
                            static_cast<QWidget*>(m_future), static_cast<QWidget*>(m_back),
                            static_cast<QWidget*>(m_reset), static_cast<QWidget*>(m_description)})
        widget->setEnabled(present);
    // Ticking "Don't use" blocks just the percentage controls; the check box itself stays active
    // so that it can be cleared again.
    const bool usable = present && !m_dontUse->isChecked();
    for (QWidget* widget : {static_cast<QWidget*>(m_slider), static_cast<QWidget*>(m_value), static_cast<QWidget*>(m_percent)})
        widget->setEnabled(usable);
}

void CStemPropDlg::accept()
{
    // The open tab's ticks are still only in the check boxes, so they must be saved before the
    // loop below looks at them.
    StoreTab();
    // Hidden combo boxes are read as well; they still hold the index they were filled with, moved
    // into the list's range if it lay outside.
    m_values.durationIndex = m_duration->currentIndex();
    m_values.dots = m_dots->currentIndex();
    m_values.halfBeam = m_halfBeam->currentIndex();
    m_values.headType = m_headType->currentIndex();
    m_values.up = m_up->currentIndex();
    m_values.down = m_down->currentIndex();
    for (const TMarkTab& tab : m_values.tabs)
        if (tab.future)
            AppProperties().SetSettingInt(Setting(tab.mark), ByteOf(tab));
    QDialog::accept();
}
