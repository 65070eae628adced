/*
 * Reads metre, key, mode and tempo, and for a whole file also division and name set, into a
 * TMidiSettings, lets the user edit them in one form and hands back the result. Both dialogs share
 * that form and differ in the reader, the title, the id and the two extra fields. A metre or key
 * the lists cannot show opens without a selection, and GetSettings then keeps the opened value.
 * The code here only reads the model; a caller takes GetSettings after OK.
 */
#include "dialogs/midi/MidiSettingsDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/instruments/InstrumentNames.h"
#include "core/instruments/InstrumentTemplateTable.h"
#include "dialogs/midi/NumberScrollEdit.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSignatureEvents.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "platform/DialogControls.h"
#include "score/Score.h"

namespace {

constexpr int kNumerators = 32;
constexpr int kDenominatorPowers = 7;  // 1 to 64
// Turns a key of -7 (flats) to 7 (sharps) into a list index: -3 becomes 4, the entry with three
// flats.
constexpr int kKeyOffset = 7;
constexpr int kTempoLow = 20;
constexpr int kTempoHigh = 300;
constexpr std::int32_t kLargestDivision = 32767;

// The order is fixed, since the index minus kKeyOffset is the key value that GetSettings returns.
const char* const kKeyNames[] = {"7 flats (Cb / ab)", "6 flats (Gb / eb)", "5 flats (Db / bb)", "4 flats (Ab / f)",
                                 "3 flats (Eb / c)",  "2 flats (Bb / g)",  "1 flat (F / d)",     "none (C / a)",
                                 "1 sharp (G / e)",   "2 sharps (D / b)",  "3 sharps (A / f#)",  "4 sharps (E / c#)",
                                 "5 sharps (B / g#)", "6 sharps (F# / d#)", "7 sharps (C# / a#)"};
// Suggestions only: the box is editable, and GetSettings checks whatever number it holds.
const char* const kDivisions[] = {"48", "96", "120", "192", "240", "384", "480", "960"};

// Gives the power of two, which is also the list index: 8 gives 3. A value such as 6 or 128 gives
// -1, which leaves the combo box without a selection.
int DenominatorIndex(int denominator)
{
    for (int power = 0; power < kDenominatorPowers; ++power)
        if (denominator == 1 << power)
            return power;
    return -1;
}

// The cast gives null for a null pointer as well as for another event type, so both cases answer
// 0.
int TempoOf(const CMidiTrackEvent* event)
{
    const auto* tempo = dynamic_cast<const CMidiTempo*>(event);
    return tempo ? tempo->GetBpm() : 0;
}

// The model's default tempo event (in the first measure of its first track); null without one.
const CMidiTrackEvent* DefaultTempo(const CMidi& midi)
{
    const CMidiTrack* first = midi.GetFirstTrack();
    const CMidiMeasure* measure = first ? first->GetFirstMeasure() : nullptr;
    return measure ? measure->FindEventById(midi.GetDefaultTempoId()) : nullptr;
}

}  // namespace

TMidiSettings ReadColumnSettings(const CMidiSystem& system)
{
    TMidiSettings settings;
    settings.numerator = system.GetNumerator();
    settings.denominator = system.GetDenominator();
    const CMidiPart* part = system.GetPart();
    CMidi* midi = part ? part->GetMidi() : nullptr;
    if (midi) {
        // The tempo event standing at the column's start; the lookup answers the latest one before a time.
        const CMidiTrackEvent* tempo = midi->FindTempoEvent(system.GetStart() + 1);
        // For a column at 1920 the search runs up to 1921 and may return a tempo at 960. That one
        // is dropped, and the default tempo is used in its place.
        if (tempo && tempo->GetAbsoluteTime() != system.GetStart())
            tempo = nullptr;
        if (!tempo)
            tempo = DefaultTempo(*midi);
        settings.bpm = TempoOf(tempo);
        settings.division = midi->GetDivision();
    }
    // Without a key signature event, key and mode keep the initial values of TMidiSettings.
    if (const auto* key = dynamic_cast<const CMidiMetaKeySignature*>(system.FindKeySignatureEvent())) {
        settings.key = key->GetKey();
        settings.mode = key->GetMode();
    }
    return settings;
}

CMidiSettingsDialog::CMidiSettingsDialog(const TMidiSettings& opened, const QString& title, int dialogId,
                                         bool withDivision, QWidget* parent)
    : QDialog(parent), m_opened(opened)
{
    setWindowTitle(title);
    setProperty("dialogId", dialogId);
    auto* form = new QFormLayout;
    m_numerator = platform::WithControlId(new QComboBox, kNumerator);
    for (int n = 1; n <= kNumerators; ++n)
        m_numerator->addItem(QString::number(n));
    // The list starts at 1, so a numerator of 4 is index 3. Values outside 1 to 32 select nothing.
    m_numerator->setCurrentIndex(opened.numerator >= 1 && opened.numerator <= kNumerators ? opened.numerator - 1 : -1);
    m_denominator = platform::WithControlId(new QComboBox, kDenominator);
    for (int power = 0; power < kDenominatorPowers; ++power)
        m_denominator->addItem(QString::number(1 << power));
    m_denominator->setCurrentIndex(DenominatorIndex(opened.denominator));
    auto* metre = new QHBoxLayout;
    metre->addWidget(m_numerator);
    metre->addWidget(m_denominator);
    form->addRow(QStringLiteral("&Metre:"), metre);

    m_key = platform::WithControlId(new QComboBox, kKey);
    for (const char* name : kKeyNames)
        m_key->addItem(QString::fromUtf8(name));
    const int keyIndex = opened.key + kKeyOffset;
    m_key->setCurrentIndex(keyIndex >= 0 && keyIndex < m_key->count() ? keyIndex : -1);
    form->addRow(QStringLiteral("&Key:"), m_key);
    m_modes[0] = platform::WithControlId(new QRadioButton(QStringLiteral("Ma&jor")), kMajor);
    m_modes[1] = platform::WithControlId(new QRadioButton(QStringLiteral("M&inor")), kMinor);
    // Any mode other than 1 is shown as major, and comes back from GetSettings as 0 if the user
    // leaves it.
    m_modes[opened.mode == 1 ? 1 : 0]->setChecked(true);
    auto* modes = new QHBoxLayout;
    modes->addWidget(m_modes[0]);
    modes->addWidget(m_modes[1]);
    form->addRow(QStringLiteral("Mode:"), modes);

    auto* tempoEdit = platform::WithControlId(new QLineEdit, kTempo);
    auto* tempoScroll = platform::WithControlId(new QScrollBar(Qt::Horizontal), kTempoScroll);
    tempoScroll->setMinimumWidth(160);
    auto* tempo = new QHBoxLayout;
    tempo->addWidget(tempoEdit);
    tempo->addWidget(tempoScroll, 1);
    form->addRow(QStringLiteral("&Tempo (bpm):"), tempo);
    // This object gets both tempo controls and the limits of 20 and 300. accept and GetSettings
    // ask it for the tempo and do not read the edit themselves.
    m_tempo = new CNumberScrollEdit(tempoEdit, tempoScroll, kTempoLow, kTempoHigh, opened.bpm, this);

    // The two fields exist only on request, so GetSettings tests their pointers before reading
    // them.
    if (withDivision) {
        m_division = platform::WithControlId(new QComboBox, kDivision);
        m_division->setEditable(true);
        for (const char* division : kDivisions)
            m_division->addItem(QString::fromUtf8(division));
        m_division->setEditText(QString::number(opened.division));
        form->addRow(QStringLiteral("&Division (ticks per quarter):"), m_division);
        m_nameSet = platform::WithControlId(new QComboBox, kNameSet);
        // The loop starts at 0 and stops before the drum name sets, so a row number is the set
        // number. An opened set outside that range falls back to the first row.
        for (int set = 0; set < kFirstDrumNameSet; ++set)
            m_nameSet->addItem(QString::fromStdString(GetNameSetName(set)));
        m_nameSet->setCurrentIndex(opened.nameSet >= 0 && opened.nameSet < kFirstDrumNameSet ? opened.nameSet : 0);
        form->addRow(QStringLiteral("&Names:"), m_nameSet);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(platform::OkCancelButtons(*this));
}

// When Take refuses the tempo, the dialog stays open and the base class is not called, so the
// caller never sees an accepted result with a refused tempo.
void CMidiSettingsDialog::accept()
{
    if (!m_tempo->Take())
        return;
    QDialog::accept();
}

TMidiSettings CMidiSettingsDialog::GetSettings() const
{
    // Starting from the opened values carries through whatever has no control in this form, such
    // as the division in the measure dialog.
    TMidiSettings settings = m_opened;
    // A list left without a selection keeps the value the dialog opened with.
    if (m_numerator->currentIndex() >= 0)
        settings.numerator = m_numerator->currentIndex() + 1;
    // The reverse of DenominatorIndex: index 3 gives 1 << 3, which is 8.
    if (m_denominator->currentIndex() >= 0)
        settings.denominator = 1 << m_denominator->currentIndex();
    if (m_key->currentIndex() >= 0)
        settings.key = m_key->currentIndex() - kKeyOffset;
    settings.mode = m_modes[1]->isChecked() ? 1 : 0;
    settings.bpm = m_tempo->GetValue();
    if (m_division) {
        bool ok = false;
        // Text that is no whole number clears ok. Such an entry, or one out of range, silently
        // keeps the opened division, and the dialog still closes.
        const int division = m_division->currentText().trimmed().toInt(&ok);
        // Only a division a standard MIDI file can hold is taken.
        if (ok && division >= 1 && division <= kLargestDivision)
            settings.division = division;
    }
    if (m_nameSet)
        settings.nameSet = m_nameSet->currentIndex();
    return settings;
}

// Passes false for the extra fields, so division and name set come back from GetSettings exactly
// as ReadColumnSettings gave them.
CMidiSystemDialog::CMidiSystemDialog(const CMidiSystem& system, QWidget* parent)
    : CMidiSettingsDialog(ReadColumnSettings(system), QStringLiteral("Measure Settings"), kDialogId, false, parent)
{
}

namespace {

// Set 0 stands in when the part has no model or the model has no score.
int ScoreNameSet(const CMidiPart& part)
{
    const CScore* score = part.GetMidi() ? part.GetMidi()->GetScore() : nullptr;
    return score ? score->GetInstrumentTemplates().GetInstrumentNameSet() : 0;
}

// The part's first column supplies metre, key, mode and division. Its tempo is then replaced by
// the default one, even where another tempo event stands at the column's start.
TMidiSettings ReadFileSettings(const CMidiPart& part)
{
    if (const CMidiSystem* first = part.GetFirstSystem()) {
        TMidiSettings settings = ReadColumnSettings(*first);
        // The file's tempo is the model's default one.
        settings.bpm = part.GetMidi() ? TempoOf(DefaultTempo(*part.GetMidi())) : 0;
        settings.nameSet = ScoreNameSet(part);
        return settings;
    }
    TMidiSettings settings;
    // Without a column there is no metre or key to show. -1000 lies outside all three lists, so
    // their boxes open without a selection, and GetSettings returns -1000 for each one the user
    // leaves alone. A caller has to expect that value.
    settings.numerator = settings.denominator = settings.key = -1000;
    settings.division = part.GetMidi() ? part.GetMidi()->GetDivision() : 0;
    settings.nameSet = ScoreNameSet(part);
    return settings;
}

}  // namespace

// Passes true for the extra fields, so this form also offers division and name set.
CMidiFileDialog::CMidiFileDialog(const CMidiPart& part, QWidget* parent)
    : CMidiSettingsDialog(ReadFileSettings(part), QStringLiteral("File Settings"), kDialogId, true, parent)
{
}
