/*
 * Keeps a drum track as a list of measure ranges, each a pattern or a silence, and lets the user
 * rearrange it. An editing handler changes m_track, then Refresh rebuilds the visible lines from
 * it, and UpdateControls sets the begin and end controls from the selected entry. m_track counts
 * measures from 0 and the controls from 1, so values shift by one when they cross. SetTrack has to
 * come before DoModal, which fills the controls from that copy. m_initialised and m_writing stop
 * the dialog's own writes to the edits from being taken for user input.
 */
#include "dialogs/drums/SelectAutoDrumPtrn.h"

#include <algorithm>
#include <map>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/DataFiles.h"
#include "platform/DialogControls.h"
#include "platform/QtStrings.h"
#include "score/Part.h"
#include "score/Score.h"

namespace {

constexpr unsigned kPatternColumn = 61498;
constexpr unsigned kStyleColumn = 61497;
constexpr unsigned kBeatsColumn = 61496;
constexpr unsigned kMeasuresColumn = 61495;
constexpr const char* kStyleFolder = "Style";

// A row of the pattern list: "Drum pattern" and "Style" sort by their upper-cased texts, "Beats" and "Measures"
// by their numbers.
class PatternItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        // Compared as text, "12" would come before "4". An empty cell converts to 0, so patterns
        // whose header could not be read come first in these columns.
        if (column >= 2)
            return text(column).toInt() < other.text(column).toInt();
        // The comparison goes by Latin-1 byte values, not by the rules of the user's locale.
        return text(column).toUpper().toLatin1() < other.text(column).toUpper().toLatin1();
    }
};

}  // namespace

std::vector<std::string> ListDrumPatternNames()
{
    std::map<QString, std::string> names;  // by upper-cased name: one entry for equal names
    for (const std::string& folder :
         {datafiles::UserFolderPath(kStyleFolder), datafiles::ProgramFolderPath(kStyleFolder)}) {
        const QDir dir(QString::fromStdString(folder));
        // The filters match case exactly, so both spellings of the extension are asked for; a
        // mixed one such as ".Pvd" is not listed. A file found by both passes does no harm,
        // because the map keeps one entry per name.
        const QStringList files =
            dir.entryList({QStringLiteral("*.pvd")}, QDir::Files | QDir::Readable | QDir::CaseSensitive, QDir::Name) +
            dir.entryList({QStringLiteral("*.PVD")}, QDir::Files | QDir::Readable | QDir::CaseSensitive, QDir::Name);
        for (const QString& file : files) {
            CDrumData pattern;
            pattern.SetNameFromFileName(file.toStdString());
            if (!CDrumData::IsPlainPatternName(pattern.GetName()))
                continue;
            // The user's folder comes first, so its copy stays.
            names.emplace(QString::fromStdString(pattern.GetName()), pattern.GetName());
        }
    }
    // The map iterates in key order, so the names come out sorted without a separate step.
    std::vector<std::string> out;
    for (const auto& [key, name] : names)
        out.push_back(name);
    return out;
}

CSelectAutoDrumPtrn::CSelectAutoDrumPtrn(CScore& score, QWidget* parent) : QDialog(parent), m_score(score)
{
    setWindowTitle(QStringLiteral("Automatic Drum Track"));
    setProperty("dialogId", kDialogId);
    // The score's own drum part is preferred, then its first part; m_part stays null only when the
    // score has neither.
    m_part = score.GetDrumPart() ? score.GetDrumPart() : (score.GetPartCount() > 0 ? score.GetPart(0) : nullptr);

    m_patterns = platform::WithControlId(new QTreeWidget, kPatterns);
    m_patterns->setRootIsDecorated(false);
    m_patterns->setSelectionMode(QAbstractItemView::SingleSelection);
    m_patterns->setMinimumWidth(360);
    const platform::TEditWithSpin from = platform::EditWithSpin(kFrom, kFromSpin, 1, kLastShownMeasure);
    m_from = from.edit;
    // Zero is accepted here although the spin starts at 1; Insert turns it into measure 1.
    m_from->setValidator(new QIntValidator(0, kLastShownMeasure, m_from));
    auto* insert = platform::WithControlId(new QPushButton(QStringLiteral("Insert")), kInsert);
    auto* silence = platform::WithControlId(new QPushButton(QStringLiteral("Insert Silents")), kInsertSilence);
    m_list = platform::WithControlId(new QListWidget, kTrack);
    const platform::TEditWithSpin begin = platform::EditWithSpin(kBegin, kBeginSpin, 1, kLastShownMeasure);
    const platform::TEditWithSpin end = platform::EditWithSpin(kEnd, kEndSpin, 1, kLastShownMeasure);
    m_begin = begin.edit;
    m_end = end.edit;
    m_beginSpin = begin.spin;
    m_endSpin = end.spin;
    // The track list runs downward from the first measure, so the up arrows move a range toward its start.
    m_beginSpin->SetUpTowardLow(true);
    m_endSpin->SetUpTowardLow(true);
    // Read-only stops typing but not setText, which still emits textChanged, so a value written
    // into the edit by code reaches OnBeginChanged or OnEndChanged.
    m_begin->setReadOnly(true);
    m_end->setReadOnly(true);
    m_swapPrev = platform::WithControlId(new QPushButton(QStringLiteral("Swap with prev.")), kSwapPrev);
    m_swapNext = platform::WithControlId(new QPushButton(QStringLiteral("Swap with next")), kSwapNext);
    m_swapPrev->setEnabled(false);
    m_swapNext->setEnabled(false);
    auto* clear = platform::WithControlId(new QPushButton(QStringLiteral("X")), kClear);
    auto* deleteAll = platform::WithControlId(new QPushButton(QStringLiteral("Delete all")), kDeleteAll);
    m_partCombo = platform::WithControlId(new QComboBox, kPart);
    m_partLabel = platform::WithControlId(new QLabel(QStringLiteral("Add automatic drum track to part")), kPartLabel);
    // Push buttons in a QDialog are auto-default, so without this Enter could press one of these
    // and change the track instead of confirming the dialog.
    for (QPushButton* button : {insert, silence, m_swapPrev, m_swapNext, clear, deleteAll})
        button->setAutoDefault(false);

    auto* fromRow = new QHBoxLayout;
    fromRow->addWidget(new QLabel(QStringLiteral("from measure no.")));
    fromRow->addWidget(m_from);
    fromRow->addWidget(from.spin);
    fromRow->addWidget(insert);
    fromRow->addWidget(silence);
    auto* range = new QGridLayout;
    range->addWidget(new QLabel(QStringLiteral("Begin:")), 0, 0);
    range->addWidget(m_begin, 0, 1);
    range->addWidget(m_beginSpin, 0, 2);
    range->addWidget(new QLabel(QStringLiteral("End:")), 1, 0);
    range->addWidget(m_end, 1, 1);
    range->addWidget(m_endSpin, 1, 2);
    range->addWidget(m_swapPrev, 2, 0, 1, 3);
    range->addWidget(m_swapNext, 3, 0, 1, 3);
    range->addWidget(clear, 4, 0, 1, 3);
    range->addWidget(deleteAll, 5, 0, 1, 3);
    range->setRowStretch(6, 1);
    auto* trackRow = new QHBoxLayout;
    trackRow->addWidget(m_list, 1);
    trackRow->addLayout(range);
    auto* partRow = new QHBoxLayout;
    partRow->addWidget(m_partLabel);
    partRow->addWidget(m_partCombo, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_patterns);
    layout->addLayout(fromRow);
    layout->addLayout(trackRow);
    layout->addLayout(partRow);
    layout->addWidget(platform::OkCancelButtons(*this));

    connect(insert, &QPushButton::clicked, this, [this] { OnInsert(); });
    connect(silence, &QPushButton::clicked, this, [this] { OnInsertSilence(); });
    connect(clear, &QPushButton::clicked, this, [this] { OnClear(); });
    connect(deleteAll, &QPushButton::clicked, this, [this] { OnDeleteAll(); });
    connect(m_swapPrev, &QPushButton::clicked, this, [this] { OnSwapPrev(); });
    connect(m_swapNext, &QPushButton::clicked, this, [this] { OnSwapNext(); });
    // QListWidget has no signal for gaining the focus, so eventFilter watches for it.
    m_list->installEventFilter(this);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) { OnTrackSelection(row); });
    connect(m_begin, &QLineEdit::textChanged, this, [this] { OnBeginChanged(); });
    connect(m_end, &QLineEdit::textChanged, this, [this] { OnEndChanged(); });
    connect(m_partCombo, &QComboBox::currentIndexChanged, this, [this](int line) { OnPartChanged(line); });
    connect(m_patterns->header(), &QHeaderView::sectionClicked, this, [this](int column) { SortPatterns(column); });
}

// Rebuilds the list from the files on disk, loading each pattern for its details. A pattern that
// fails to load still gets a row with its name, so it can be inserted like the others.
void CSelectAutoDrumPtrn::FillPatterns()
{
    m_patterns->clear();
    m_patterns->setColumnCount(4);
    m_patterns->setHeaderLabels({platform::LoadQString(kPatternColumn), platform::LoadQString(kStyleColumn),
                                 platform::LoadQString(kBeatsColumn), platform::LoadQString(kMeasuresColumn)});
    const int widths[] = {130, 100, 50, 58};
    for (int column = 0; column < 4; ++column) {
        m_patterns->setColumnWidth(column, widths[column]);
        if (column > 0)
            m_patterns->headerItem()->setTextAlignment(column, Qt::AlignCenter);
    }
    int number = 0;
    for (const std::string& name : ListDrumPatternNames()) {
        CDrumData pattern;
        pattern.SetName(name);
        const bool read = pattern.Load(false);
        auto* row = new PatternItem;
        row->setText(0, QString::fromStdString(name));
        // A header that cannot be read shows no style, beats or length.
        row->setText(1, read ? QString::fromStdString(DrumStyleName(pattern.GetStyle())) : QString());
        row->setText(2, read ? QString::number(pattern.GetBeats()) : QString());
        row->setText(3, read ? QString::number(pattern.GetLength()) : QString());
        for (int column = 1; column < 4; ++column)
            row->setTextAlignment(column, Qt::AlignCenter);
        row->setData(0, Qt::UserRole, number++);
        m_patterns->addTopLevelItem(row);
    }
    SortPatterns(0);
}

// The order is ascending on every call, so a second click on the same heading does not reverse it.
// PatternItem decides how two rows compare.
void CSelectAutoDrumPtrn::SortPatterns(int column)
{
    m_patterns->sortItems(column, Qt::AscendingOrder);
}

// Brings the controls in line with m_track and m_part, and can be run again because each list is
// cleared first. m_initialised is false until the end, so begin and end values written on the way
// are not handled as edits.
void CSelectAutoDrumPtrn::OnInitDialog()
{
    m_initialised = false;
    FillPatterns();
    {
        const QSignalBlocker block(m_from);
        m_from->setText(QStringLiteral("1"));
    }
    // Even a track that was never laid out shows one silence.
    m_track.Normalize(true);
    Refresh(0);
    {
        // clear and addItem change the current index. Unblocked, they would run OnPartChanged,
        // which would replace m_part before it is looked up below.
        const QSignalBlocker block(m_partCombo);
        m_partCombo->clear();
        m_partOfLine.clear();
        for (int p = 0; p < m_score.GetPartCount(); ++p) {
            CPart* part = m_score.GetPart(p);
            const QString name = QString::fromStdString(part->GetName());
            // The first part named "Drums" shows as "1: Drums", and an unnamed second part as "2".
            m_partCombo->addItem(name.isEmpty() ? QString::number(p + 1) : QStringLiteral("%1: %2").arg(p + 1).arg(name));
            // Line i of the combo box must stay entry i of m_partOfLine, since OnPartChanged uses
            // the line as an index.
            m_partOfLine.push_back(part);
        }
        const auto at = std::find(m_partOfLine.begin(), m_partOfLine.end(), m_part);
        m_partCombo->setCurrentIndex(at == m_partOfLine.end() ? 0 : static_cast<int>(at - m_partOfLine.begin()));
    }
    // With fewer than two parts there is nothing to choose, so the combo box and its label are
    // hidden.
    const bool several = m_partCombo->count() >= 2;
    m_partCombo->setVisible(several);
    m_partLabel->setVisible(several);
    m_initialised = true;
}

int CSelectAutoDrumPtrn::DoModal()
{
    OnInitDialog();
    return exec();
}

QStringList CSelectAutoDrumPtrn::TrackLines() const
{
    QStringList lines;
    for (int i = 0; i < m_list->count(); ++i)
        lines.append(m_list->item(i)->text());
    return lines;
}

// Returns 0 for an empty or non-numeric text, which callers have to treat as no measure.
int CSelectAutoDrumPtrn::ReadNumber(const QLineEdit* edit) const
{
    return edit->text().toInt();
}

void CSelectAutoDrumPtrn::WriteNumber(QLineEdit* edit, int value)
{
    if (edit->text() != QString::number(value))
        edit->setText(QString::number(value));
}

// Rebuilds the visible lines after m_track has changed. The row is remembered before the list is
// cleared, and `step` lets the selection follow an entry that a swap has moved by one line.
void CSelectAutoDrumPtrn::Refresh(int step)
{
    const bool writing = m_writing;
    m_writing = true;
    int line = std::max(m_list->currentRow(), 0);
    {
        // Clearing and filling the list moves its current row. Unblocked, that would call
        // OnTrackSelection and select entries of m_track while the list is half built.
        const QSignalBlocker block(m_list);
        m_list->clear();
        for (int i = 0; i < m_track.GetCount(); ++i)
            m_list->addItem(QString::fromStdString(m_track.GetEntry(i).GetListText()));
        // With three lines, row 2 and step 1, the sum is 3 and is clamped back to 2. The inner max
        // keeps the upper bound at 0 for an empty list, because std::clamp needs low not above
        // high.
        line = std::clamp(std::min(line, m_list->count() - 1) + step, 0, std::max(m_list->count() - 1, 0));
        m_list->setCurrentRow(line);
    }
    // The signals were blocked, so the track is told its selection here; an empty list selects
    // nothing.
    m_track.Select(m_list->count() > 0 ? line : -1);
    m_writing = writing;
    UpdateControls();
}

// Sets the range controls from the selected entry without changing the track. The old value of
// m_writing is put back on both ways out, so a caller that had set it keeps it set.
void CSelectAutoDrumPtrn::UpdateControls()
{
    const bool writing = m_writing;
    m_writing = true;
    const CDrumData* selected = m_track.GetSelected();
    // An empty name marks a silence. Its begin and end cannot be edited, so both spins are
    // disabled and the numbers hidden.
    if (!selected || selected->GetName().empty()) {
        m_beginSpin->setEnabled(false);
        m_endSpin->setEnabled(false);
        m_begin->setVisible(false);
        m_end->setVisible(false);
        m_writing = writing;
        return;
    }
    m_beginSpin->setEnabled(true);
    m_begin->setVisible(true);
    const int low = m_track.GetLowestBegin() + 1;
    const std::int32_t highest = m_track.GetHighestBegin();
    // An open-ended limit is capped at the last measure the dialog can show; otherwise the 0-based
    // limit is shifted, so 11 becomes 12.
    const int high = highest == CDrumData::kToEnd ? kLastShownMeasure : highest + 1;
    m_beginSpin->setRange(low, high);
    // An entry that runs to the end has no last measure to show or move, so only its begin stays
    // editable.
    if (selected->GetLast() == CDrumData::kToEnd) {
        m_endSpin->setEnabled(false);
        m_end->setVisible(false);
    } else {
        m_endSpin->setEnabled(true);
        m_end->setVisible(true);
        // The end may not go below the entry's own begin, so a range is at least one measure long.
        m_endSpin->setRange(selected->GetFirst() + 1, high);
        WriteNumber(m_end, selected->GetLast() + 1);
    }
    WriteNumber(m_begin, selected->GetFirst() + 1);
    m_swapPrev->setEnabled(!m_track.IsFirstSelected());
    m_swapNext->setEnabled(!m_track.IsLastOrNoneSelected());
    m_writing = writing;
}

void CSelectAutoDrumPtrn::OnTrackSelection(int row)
{
    m_track.Select(row);
    UpdateControls();
}

void CSelectAutoDrumPtrn::OnTrackFocus()
{
    m_track.Select(m_list->currentRow());
}

bool CSelectAutoDrumPtrn::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::FocusIn)
        OnTrackFocus();
    return QDialog::eventFilter(watched, event);
}

// Shared by both insert buttons; an empty name lays a silence.
void CSelectAutoDrumPtrn::Insert(const std::string& name)
{
    int from = ReadNumber(m_from);
    // An empty edit or a 0 counts as measure 1, so the index passed on is never negative.
    if (from <= 0)
        from = 1;
    m_track.AddFrom(name, from - 1);
    Refresh(0);
}

void CSelectAutoDrumPtrn::OnInsert()
{
    // The current row of a tree can be unselected, so both conditions are needed to insert only
    // what is highlighted.
    const QTreeWidgetItem* row = m_patterns->currentItem();
    if (!row || !row->isSelected())
        return;
    Insert(row->text(0).toStdString());
}

void CSelectAutoDrumPtrn::OnInsertSilence()
{
    Insert(std::string());
}

void CSelectAutoDrumPtrn::OnClear()
{
    m_track.ClearSelected();
    Refresh(0);
}

void CSelectAutoDrumPtrn::OnDeleteAll()
{
    m_track.Reset();
    Refresh(0);
}

void CSelectAutoDrumPtrn::OnSwapPrev()
{
    // When the track refuses the swap nothing has changed and the list is left alone. Otherwise
    // the step of -1 keeps the moved entry selected on its new line.
    if (m_track.SwapWithPrev())
        Refresh(-1);
}

void CSelectAutoDrumPtrn::OnSwapNext()
{
    if (m_track.SwapWithNext())
        Refresh(1);
}

// Moves the start of the selected range and adjusts its end and the following entry to fit. A
// missing selection, a text that is no number, or a value below 1 leaves the track unchanged.
void CSelectAutoDrumPtrn::OnBeginChanged()
{
    if (!m_initialised || m_writing)
        return;
    CDrumData* selected = m_track.GetSelected();
    bool ok = false;
    const int begin = m_begin->text().toInt(&ok);
    if (!selected || !ok || begin < 1)
        return;
    const std::int32_t first = begin - 1;
    selected->SetFirst(first);
    // A range never ends before it starts: when the begin of measures 3 to 5 goes to 7, the range
    // becomes 7 to 7.
    if (selected->GetLast() < first)
        selected->SetLast(first);
    if (!m_track.IsLastOrNoneSelected()) {
        CDrumData* next = m_track.GetSelectedNext();
        // Two entries must not start at the same measure. With 5 entered, first is 4; a next entry
        // also starting at 4 moves to index 5, shown as measure 6.
        if (next && next->GetFirst() == first)
            next->SetFirst(begin);
    }
    m_track.Normalize(true);
    Refresh(0);
    // Normalising can change which line holds the edited range, so it is found again by its first
    // measure instead of trusting the row that Refresh kept.
    for (int i = 0; i < m_track.GetCount(); ++i)
        if (m_track.GetEntry(i).GetFirst() == first) {
            // With the list's signals blocked, OnTrackSelection does not run, so the track's
            // selection is set by hand on the next lines.
            const QSignalBlocker block(m_list);
            m_list->setCurrentRow(i);
            m_track.Select(i);
            break;
        }
    UpdateControls();
}

void CSelectAutoDrumPtrn::OnEndChanged()
{
    if (!m_initialised || m_writing)
        return;
    CDrumData* selected = m_track.GetSelected();
    bool ok = false;
    const int end = m_end->text().toInt(&ok);
    if (!selected || !ok || end < 1 || selected->GetLast() == CDrumData::kToEnd)
        return;
    const std::int32_t last = end - 1;
    // Has to be read before SetLast overwrites the old end.
    const bool grew = last > selected->GetLast();
    selected->SetLast(last);
    // A longer range pushes the start of the next one along: with an end of 6, last is 5 and the
    // next entry starts at index 6, shown as measure 7. After a shorter range the next entry is
    // left where it is, and Normalize puts the track in order.
    if (grew && !m_track.IsLastOrNoneSelected())
        if (CDrumData* next = m_track.GetSelectedNext())
            next->SetFirst(end);
    m_track.Normalize(true);
    Refresh(0);
}

void CSelectAutoDrumPtrn::OnPartChanged(int line)
{
    // A combo box without a current line reports -1, which falls back to the first part, or to
    // null in a score without parts.
    if (line >= 0 && line < static_cast<int>(m_partOfLine.size()))
        m_part = m_partOfLine[static_cast<std::size_t>(line)];
    else
        m_part = m_score.GetPartCount() > 0 ? m_score.GetPart(0) : nullptr;
}
