/*
 * Turns the percussion notes in a range of measures into a named drum pattern and saves it.
 * Opening the dialog fills the track and style lists, and each change of track, begin or length
 * passes through one handler that forces the range back into the score's limits. A flag shared by
 * the filling code and that handler keeps their own writes from starting it again. On accept the
 * name is checked, the notes are collected from the chosen track or from all tracks, and the
 * pattern is saved; a refusal at any step leaves the dialog open.
 */
#include "dialogs/drums/DrumTrackCreateDialog.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiIterator.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTrackEvent.h"
#include "platform/DialogControls.h"
#include "platform/QtStrings.h"
#include "platform/Ui.h"

namespace {

constexpr unsigned kAllTracks = 61478;
constexpr unsigned kEnterName = 61467;
constexpr unsigned kOverwriteQuestion = 61468;
constexpr unsigned kNoDrumEvents = 61469;
constexpr unsigned kNotAFileName = 61590;
constexpr unsigned kNotSaved = 61591;

std::string Filled(unsigned id, const std::string& value)
{
    // Every "%s" in the loaded text is replaced by the value.
    return platform::LoadQString(id).replace(QStringLiteral("%s"), QString::fromStdString(value)).toStdString();
}

// The last column of the part that starts at or before the tick; the first column when none does.
CMidiSystem* ColumnAt(const CMidiPart& part, std::int32_t tick)
{
    CMidiSystem* found = part.GetFirstSystem();
    for (int i = 0; i < part.GetSystemCount(); ++i) {
        CMidiSystem* column = part.GetSystem(i);
        // Stopping here relies on the columns being in ascending order of start. With starts 0,
        // 1920 and 3840, tick 2000 gives the column at 1920.
        if (column->GetStart() > tick)
            break;
        found = column;
    }
    return found;
}

}  // namespace

bool PercussionInUse(CMidi& midi)
{
    const CMidiInstrumentList& instruments = midi.GetInstrumentList();
    int uses = 0;
    // A percussion instrument that is merely listed does not count; at least one must have events
    // using it.
    for (int i = 0; i < instruments.GetCount(); ++i)
        if (instruments.GetAt(i)->IsPercussion())
            uses += instruments.GetAt(i)->GetEventUses();
    return uses > 0;
}

CDrumTrackCreateDialog::CDrumTrackCreateDialog(CMidi& midi, QWidget* parent) : QDialog(parent), m_midi(midi)
{
    setWindowTitle(QStringLiteral("Generate Automatic Drumtrack Pattern"));
    setProperty("dialogId", kDialogId);
    m_name = platform::WithControlId(new QLineEdit, kName);
    m_style = platform::WithControlId(new QComboBox, kStyle);
    m_track = platform::WithControlId(new QComboBox, kTrack);
    const platform::TEditWithSpin begin = platform::EditWithSpin(kBegin, kBeginSpin, 1, 1);
    const platform::TEditWithSpin length = platform::EditWithSpin(kLength, kLengthSpin, 1, 1);
    m_begin = begin.edit;
    m_length = length.edit;
    m_beginSpin = begin.spin;
    m_lengthSpin = length.spin;

    auto* beginRow = new QHBoxLayout;
    beginRow->addWidget(m_begin);
    beginRow->addWidget(m_beginSpin);
    auto* lengthRow = new QHBoxLayout;
    lengthRow->addWidget(m_length);
    lengthRow->addWidget(m_lengthSpin);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), m_name);
    form->addRow(QStringLiteral("Style:"), m_style);
    form->addRow(QStringLiteral("Track:"), m_track);
    form->addRow(QStringLiteral("Begining measure:"), beginRow);
    form->addRow(QStringLiteral("Length (in measures):"), lengthRow);
    auto* buttons = new QDialogButtonBox;
    auto* generate = platform::WithControlId(buttons->addButton(QStringLiteral("Generate >>>"), QDialogButtonBox::AcceptRole),
                                             QDialog::Accepted);
    generate->setDefault(true);
    platform::WithControlId(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), QDialog::Rejected);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // These also fire when the code itself writes to the controls, which is why the handler is
    // guarded by m_initialised.
    connect(m_begin, &QLineEdit::textChanged, this, [this] { OnRangeChanged(); });
    connect(m_length, &QLineEdit::textChanged, this, [this] { OnRangeChanged(); });
    connect(m_track, &QComboBox::currentIndexChanged, this, [this] { OnRangeChanged(); });
}

void CDrumTrackCreateDialog::OnInitDialog()
{
    // Clearing and filling the lists below sends change signals; with the flag off they are
    // ignored until all controls have their values.
    m_initialised = false;
    // Both lists are sorted; each item carries its track or style.
    struct Line {
        QString text;
        CMidiTrack* track;
    };
    std::vector<Line> tracks;
    for (int p = 0; p < m_midi.GetPartCount(); ++p) {
        CMidiPart* part = m_midi.GetPart(p);
        for (int t = 0; t < part->GetTrackCount(); ++t)
            tracks.push_back({QString::fromStdString(part->GetTrack(t)->GetDisplayName(false)), part->GetTrack(t)});
    }
    // A null track stands for all tracks, both here and in CollectPattern.
    tracks.push_back({platform::LoadQString(kAllTracks), nullptr});
    // The stable sort keeps tracks of the same name in part and track order.
    std::stable_sort(tracks.begin(), tracks.end(), [](const Line& a, const Line& b) {
        return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
    });
    m_track->clear();
    // Runs parallel to the lines of the combo box, so the two must be filled in the same order.
    m_trackOfLine.clear();
    for (const Line& line : tracks) {
        m_track->addItem(line.text);
        m_trackOfLine.push_back(line.track);
    }
    // The entry for all tracks can land anywhere after sorting, so it is looked up by its null
    // pointer.
    m_track->setCurrentIndex(static_cast<int>(std::find(m_trackOfLine.begin(), m_trackOfLine.end(), nullptr) -
                                              m_trackOfLine.begin()));

    std::vector<std::pair<QString, int>> styles;
    for (int style = 0; style < kDrumStyleCount; ++style)
        styles.emplace_back(QString::fromStdString(DrumStyleName(style)), style);
    std::sort(styles.begin(), styles.end(),
              [](const auto& a, const auto& b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
    m_style->clear();
    // The style number travels as item data, because sorting separates it from the line number.
    for (const auto& [name, style] : styles)
        m_style->addItem(name, style);
    m_style->setCurrentIndex(m_style->findData(0));

    m_begin->setText(QStringLiteral("1"));
    m_length->setText(QStringLiteral("1"));
    m_initialised = true;
    // Called by hand, since the signals of the two setText calls were suppressed; it sets the spin
    // ranges for the first time.
    OnRangeChanged();
}

int CDrumTrackCreateDialog::DoModal()
{
    OnInitDialog();
    return exec();
}

CMidiTrack* CDrumTrackCreateDialog::ChosenTrack() const
{
    const int line = m_track->currentIndex();
    // Null is returned for the line of all tracks and also when no line is selected.
    return line >= 0 && line < static_cast<int>(m_trackOfLine.size()) ? m_trackOfLine[static_cast<std::size_t>(line)]
                                                                       : nullptr;
}

int CDrumTrackCreateDialog::CountMeasures(CMidi& midi, CMidiTrack* track)
{
    // A chosen track is measured by its own part, whose count may differ from that of the whole
    // score.
    if (track && track->GetPart())
        return track->GetPart()->GetTotalMeasureCount();
    return midi.GetMeasureCount();
}

void CDrumTrackCreateDialog::OnRangeChanged()
{
    if (!m_initialised)
        return;
    m_initialised = false;  // the writes below come back here
    // At least 1, so that the clamp below has a valid range even for an empty score.
    const int measures = std::max(CountMeasures(m_midi, ChosenTrack()), 1);
    int begin = m_begin->text().toInt();
    int length = m_length->text().toInt();
    // Empty or non-numeric text was read as 0 and becomes 1 here.
    begin = std::clamp(begin, 1, measures);
    if (length < 1)
        length = 1;
    // With 8 measures, begin 6 and length 5, the sum 11 exceeds 8 and length becomes 3, for
    // measures 6 to 8. A length that ends exactly at the last measure also enters this branch and
    // comes out unchanged.
    if (begin + length > measures)
        length = measures - begin + 1;
    m_beginSpin->setRange(1, measures);
    m_lengthSpin->setRange(1, measures - begin + 1);
    // Text that is already right is not written again, because setText moves the cursor to the end
    // while the user is typing.
    if (m_begin->text() != QString::number(begin))
        m_begin->setText(QString::number(begin));
    if (m_length->text() != QString::number(length))
        m_length->setText(QString::number(length));
    // The values follow the new ranges; set earlier, they would be limited by the old ones.
    m_beginSpin->setValue(begin);
    m_lengthSpin->setValue(length);
    m_initialised = true;
}

bool CDrumTrackCreateDialog::CollectPattern(CMidi& midi, CMidiTrack* track, int begin, int length, CDrumData& pattern)
{
    // This part supplies the columns against which the range and all notes are measured, even when
    // notes come from several parts. For all tracks it is the first part.
    CMidiPart* part = track ? track->GetPart() : (midi.GetPartCount() > 0 ? midi.GetPart(0) : nullptr);
    // `begin` counts from 0. On failure the pattern is left untouched, and accept then notices
    // that it has no events.
    if (!part || begin < 0 || begin >= part->GetSystemCount())
        return false;
    CMidiSystem* first = part->GetSystem(begin);
    const std::int32_t rangeStart = first->GetStart();
    // A range that reaches the part's last column ends with the part.
    CMidiSystem* after = begin + length < part->GetSystemCount() ? part->GetSystem(begin + length) : nullptr;
    const std::int32_t rangeEnd = after ? after->GetStart() : part->GetEndTicks();
    const int firstMeasure = part->GetMeasureIndexOfSystem(first);
    // The beats come from the first column of the range and are never less than 1.
    pattern.SetBeats(static_cast<std::uint16_t>(std::max(first->GetNumerator(), 1)));

    std::vector<CMidiTrack*> tracks;
    if (track) {
        tracks.push_back(track);
    } else {
        for (int p = 0; p < midi.GetPartCount(); ++p)
            for (int t = 0; t < midi.GetPart(p)->GetTrackCount(); ++t)
                tracks.push_back(midi.GetPart(p)->GetTrack(t));
    }
    CMidiFlatIterator iterator(1, tracks, false);
    iterator.Seek(0, -1);
    while (iterator.Next()) {
        const std::int32_t time = iterator.GetTime(0);
        // The end is exclusive. Leaving the loop here depends on the iterator delivering events in
        // ascending time.
        if (time >= rangeEnd)
            break;
        auto* note = dynamic_cast<CMidiDurationEvent*>(iterator.GetPosition().GetEvent());
        // A note split into tied pieces is taken once, at its first piece, with the length of the
        // whole chain below. A note that began before the range is left out even if it sounds into
        // it.
        if (!note || time < rangeStart || note->GetPreviousPiece() != nullptr)
            continue;
        const CMidiInstrument* instrument = note->GetChannelInstrument();
        if (!instrument || !instrument->IsPercussion())
            continue;
        CMidiSystem* column = note->GetSystem();
        // A note from another part lies in that part's own column, so the column of the reference
        // part is found by time instead.
        if (!column || column->GetPart() != part)
            column = ColumnAt(*part, time);
        if (!column)
            continue;
        CDrumPatternEvent event;
        // Measures are stored relative to the start of the range: measure 6 in a range that starts
        // at 4 becomes 2.
        event.measure = static_cast<std::uint16_t>(std::max(part->GetMeasureIndexOfSystem(column) - firstMeasure, 0));
        // Key and velocity are kept within 0 to 127.
        event.key = static_cast<std::uint8_t>(note->GetKey() & 0x7F);
        event.velocity = static_cast<std::uint8_t>(note->GetValue() & 0x7F);
        // Position and length are given relative to the column, together with its ticks and beats;
        // an event that cannot be expressed that way is skipped.
        if (!event.SetFromTicks(time - column->GetStart(), note->GetChainLength(0), column->GetLengthTicks(),
                                std::max(column->GetNumerator(), 1)))
            continue;
        pattern.AddEvent(event);
    }
    // The requested length is passed on even when the last measures held no drum notes.
    pattern.EnsureLength(length);
    return true;
}

void CDrumTrackCreateDialog::accept()
{
    // Surrounding blanks are removed, so a name of blanks alone counts as empty.
    const std::string name = m_name->text().trimmed().toStdString();
    if (name.empty()) {
        platform::MessageBox(kEnterName, platform::Buttons::Ok, platform::Icon::Error);
        return;
    }
    // The name becomes a file name: one that cannot be refused before anything is written.
    if (!CDrumData::IsPlainPatternName(name)) {
        platform::MessageBox(Filled(kNotAFileName, name), platform::Buttons::Ok, platform::Icon::Error);
        return;
    }
    CDrumData pattern;
    // The name is set before asking whether the file exists. Any answer but Yes returns before
    // notes are collected or anything is saved.
    pattern.SetName(name);
    if (pattern.FileExists() &&
        platform::MessageBox(kOverwriteQuestion, platform::Buttons::YesNo, platform::Icon::Question) !=
            platform::Answer::Yes)
        return;
    pattern.SetStyle(static_cast<std::uint8_t>(m_style->currentData().toInt()));
    // The field counts measures from 1 and CollectPattern from 0, so "3" is passed as 2. The
    // returned value is not needed, as the check for events below covers failure too.
    CollectPattern(m_midi, ChosenTrack(), m_begin->text().toInt() - 1, m_length->text().toInt(), pattern);
    if (!pattern.HasEvents()) {
        platform::MessageBox(kNoDrumEvents, platform::Buttons::Ok, platform::Icon::Error);
        return;
    }
    std::string error;
    // The reason reported by Save is placed in the message, and the dialog stays open for another
    // try.
    if (!pattern.Save(&error)) {
        platform::MessageBox(Filled(kNotSaved, error), platform::Buttons::Ok, platform::Icon::Error);
        return;
    }
    QDialog::accept();
}
