/*
 * Shows a drum set as a staff with sound labels on both sides and lets the user relink them with
 * the mouse. Build lays out the label and position fields once; hit tests, highlights, link lines
 * and drags then work on those fields, with the drag held as pointers into them. Each change of a
 * link is written both to the position field and to the table, which must stay equal because
 * painting reads the former and the dialog the latter. Highlights live in the cached background,
 * links are drawn afresh at each paint. The dialog hands its table to the grid when it opens and
 * takes it back when OK is accepted, so Cancel leaves it unchanged.
 */
#include "dialogs/drums/DrumSetDlg.h"

#include <cstdlib>

#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/instruments/InstrumentNames.h"
#include "midi/MidiEvent.h"
#include "midi/MidiInstrument.h"
#include "platform/DialogControls.h"
#include "platform/Ui.h"
#include "playback/MidiPlayback.h"

namespace {

constexpr unsigned kNotCompleteQuestion = 125;
constexpr int kRowHeight = 15;
// The staff picture: 25 rows of positions and a margin.
constexpr int kPictureWidth = 240;
// 25 rows of 15 pixels plus 5 make 380.
constexpr int kPictureHeight = 25 * kRowHeight + 5;
// Where the staff itself starts (entry 8, the bottom line) and ends (entry 16, the top line).
constexpr int kBottomLine = 8;
constexpr int kTopLine = 16;
// A previewed drum sounds as loud as a played one and until it is stopped.
constexpr int kPreviewVelocity = 100;
constexpr int kPercussionChannel = 9;

const QColor kHighlight(0, 0, 255);  // COLORREF 0xff0000

// The middle of a position's row inside the picture.
int RowCentre(int pictureBottom, int entry)
{
    // Entries count upward while y grows downward, hence the subtraction. With a bottom of 380,
    // entry 0 lies at 380 - 0 - 7 - 1 = 372 and entry 8 at 252.
    return pictureBottom - kRowHeight * entry - kRowHeight / 2 - 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Sounding

// The percussion instrument that every grid shares, and how many grids hold it.
struct SharedPercussion {
    std::unique_ptr<CMidiInstrument> instrument;
    int users = 0;
};

static SharedPercussion& Percussion()
{
    // Created on first use and shared by all sounders; the count inside decides when the
    // instrument exists.
    static SharedPercussion shared;
    return shared;
}

struct CPreviewDrumSounder::TNote {
    std::unique_ptr<CMidiNote> note;
};

CPreviewDrumSounder::CPreviewDrumSounder()
{
    SharedPercussion& shared = Percussion();
    // The count is compared before it is raised, so just the first of several living sounders sets
    // the instrument up.
    if (shared.users++ == 0) {
        shared.instrument = std::make_unique<CMidiInstrument>();
        shared.instrument->SetPercussion(true);
        shared.instrument->SetChannel(kPercussionChannel);
        shared.instrument->SetProgram(0);
        shared.instrument->SetTransposition(0);
    }
}

CPreviewDrumSounder::~CPreviewDrumSounder()
{
    // The note must be ended and detached before the instrument it points to can be freed below.
    Stop();
    SharedPercussion& shared = Percussion();
    if (--shared.users == 0)
        shared.instrument.reset();
}

void CPreviewDrumSounder::Start(int key)
{
    // One sounder holds one note at a time, so the previous one ends before its object is
    // replaced.
    Stop();
    m_note = std::make_unique<TNote>();
    m_note->note = std::make_unique<CMidiNote>(0, key, kPreviewVelocity, 0, 480);
    m_note->note->SetInstrument(Percussion().instrument.get());
    GetMidiPlayback()->BeginNotePreview(m_note->note.get(), true);
}

void CPreviewDrumSounder::Stop()
{
    if (!m_note)
        return;
    // The playback may not exist any more; the note is released here all the same.
    if (CMidiPlayback* playback = FindMidiPlayback())
        playback->EndNotePreview(m_note->note.get());
    // The link to the shared instrument is cut after the preview has ended and before the note is
    // destroyed.
    m_note->note->SetInstrument(nullptr);
    m_note.reset();
}

// ---------------------------------------------------------------------------------------------------------------
// The grid

CDrumStatic::CDrumStatic(QWidget* parent) : QWidget(parent)
{
    platform::SetControlId(this, kControlId);
    setFixedSize(kWidth, kHeight);
    setFocusPolicy(Qt::ClickFocus);
    // With tracking on, moves arrive without a pressed button too, so the move handler has to
    // check the buttons and the drag state itself.
    setMouseTracking(true);
    m_font = QFont(QStringLiteral("Liberation Sans"));
    m_font.setPixelSize(12);
    m_sounder = std::make_unique<CPreviewDrumSounder>();
}

CDrumStatic::~CDrumStatic()
{
    StopSound();
}

QPixmap CDrumStatic::StaffPicture()
{
    QPixmap picture(kPictureWidth, kPictureHeight);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::black, 1));
    const int bottom = kPictureHeight;
    // Even entries are lines and odd ones the spaces between, so the step of 2 draws 13 lines:
    // entries 0 to 6 and 18 to 24 as ledger lines, 8 to 16 as the five staff lines.
    for (int entry = 0; entry < CDrumSet::kEntries; entry += 2) {
        const int y = RowCentre(bottom, entry);
        const bool staffLine = entry >= kBottomLine && entry <= kTopLine;
        // Ledger lines are short and stand over the note heads' place; the staff lines run the whole width.
        const int left = staffLine ? 6 : 46;
        painter.drawLine(left, y, staffLine ? kPictureWidth - 6 : 46 + 60, y);
    }
    return picture;
}

void CDrumStatic::Build(const TDrumTable& table)
{
    // HitTest, GetLabel and the drag pointers hand out addresses inside these vectors. They stay
    // valid because the vectors are refilled nowhere but here; pointers obtained before a new
    // Build must not be used after it.
    m_labels.clear();
    m_positions.clear();
    m_labelOfKey.clear();
    m_table = table;
    m_names.clear();
    for (int key = kFirstKey; key <= kLastKey; ++key)
        m_names.push_back(QString::fromStdString(GetInstrumentOrDrumName(key, kGeneralMidiDrumSet)));

    m_staff = StaffPicture();
    // Centred, the 240 x 380 picture starts at (110, 10).
    m_picture = QRect((kWidth - m_staff.width()) / 2, (kHeight - m_staff.height()) / 2, m_staff.width(),
                      m_staff.height());
    // Top plus height gives 390, one more than QRect::bottom() would, and all rows are measured
    // upward from it.
    const int pictureBottom = m_picture.top() + m_picture.height();

    // Keys 35 to 59 on the right, from the bottom up; the link ends at the label's left edge.
    for (int key = kFirstKey; key <= 59; ++key) {
        // Key 35 is n = 0 and covers y 375 to 388; key 59 is n = 24 and covers 15 to 28. The
        // corner points are inclusive, so a label is 14 pixels high and one pixel stays free
        // between neighbours.
        const int n = key - kFirstKey;
        CDrumField field;
        field.rect = QRect(QPoint(358, pictureBottom - 15 - kRowHeight * n), QPoint(458, pictureBottom - 2 - kRowHeight * n));
        field.value = key;
        field.index = n;
        field.kind = CDrumField::kLabel;
        field.first = QPoint(field.rect.left(), field.rect.center().y());
        m_labelOfKey[key] = static_cast<int>(m_labels.size());
        m_labels.push_back(field);
    }
    // The positions, entry 0 upward; the staff's own rows reach further left.
    for (int entry = 0; entry < CDrumSet::kEntries; ++entry) {
        // Staff rows span x 116 to 344 and ledger rows 156 to 344, so the areas begin where the
        // drawn lines do.
        const bool staffRow = entry >= kBottomLine && entry <= kTopLine;
        CDrumField field;
        const int top = pictureBottom - 15 - kRowHeight * entry;
        field.rect = QRect(QPoint(m_picture.left() + (staffRow ? 6 : 46), top),
                           QPoint(m_picture.left() + m_picture.width() - 6, top + 14));
        field.value = table[static_cast<std::size_t>(entry)];
        field.index = entry;
        field.kind = CDrumField::kPosition;
        // A position offers both of its ends, because its sound may be on either side; paintEvent
        // picks one.
        field.first = QPoint(field.rect.left(), field.rect.center().y());
        field.second = QPoint(field.rect.right(), field.rect.center().y());
        m_positions.push_back(field);
    }
    // Keys 60 to 81 on the left, from y 351 up; the link ends at the label's right edge.
    for (int key = 60; key <= kLastKey; ++key) {
        // Key 60 covers y 351 to 364 and key 81, with n = 21, covers 36 to 49.
        const int n = key - 60;
        CDrumField field;
        field.rect = QRect(QPoint(2, 351 - kRowHeight * n), QPoint(102, 364 - kRowHeight * n));
        field.value = key;
        field.index = key - kFirstKey;
        field.kind = CDrumField::kLabel;
        field.first = QPoint(field.rect.right(), field.rect.center().y());
        m_labelOfKey[key] = static_cast<int>(m_labels.size());
        m_labels.push_back(field);
    }
    DrawBackground();
    update();
}

void CDrumStatic::SetTable(const TDrumTable& table)
{
    m_table = table;
    // The fields keep their rectangles; just the links change, so no new layout is needed and
    // pointers to fields stay valid.
    for (CDrumField& position : m_positions)
        position.value = table[static_cast<std::size_t>(position.index)];
    DrawBackground();
    update();
}

void CDrumStatic::SetDefaults()
{
    // A default-constructed drum set supplies the default table.
    SetTable(CDrumSetDlg::TableOf(CDrumSet()));
}

bool CDrumStatic::IsComplete() const
{
    // Before Build there are no positions and the answer is true.
    for (const CDrumField& position : m_positions)
        if (position.value == 0)
            return false;
    return true;
}

const CDrumField* CDrumStatic::HitTest(QPoint point) const
{
    // Labels lie at x 2 to 102 and 358 to 458, positions between 116 and 344, so no point belongs
    // to both lists and their order does not affect the result.
    for (const CDrumField& field : m_positions)
        if (field.rect.contains(point))
            return &field;
    for (const CDrumField& field : m_labels)
        if (field.rect.contains(point))
            return &field;
    return nullptr;
}

const CDrumField* CDrumStatic::GetLabel(int key) const
{
    const auto at = m_labelOfKey.find(key);
    // Keys outside 35 to 81, including 0 for an unlinked position, give null.
    return at == m_labelOfKey.end() ? nullptr : &m_labels[static_cast<std::size_t>(at->second)];
}

// Has to run again whenever the source or target changes, since the highlight is part of the
// cached picture. A changed link alone needs no more than update().
void CDrumStatic::DrawBackground()
{
    m_background = QPixmap(kWidth, kHeight);
    m_background.fill(Qt::white);
    QPainter painter(&m_background);
    painter.drawPixmap(m_picture.topLeft(), m_staff);
    painter.setFont(m_font);
    const CDrumField* highlighted[] = {m_source, m_target};
    auto lit = [&](const CDrumField& field) {
        // Fields are compared by address, so a label and a position with the same key are not
        // confused.
        return &field == highlighted[0] || &field == highlighted[1];
    };
    for (const CDrumField& label : m_labels) {
        painter.setPen(lit(label) ? kHighlight : QColor(Qt::black));
        // Text is aligned towards the staff. A right-hand label has its link end at 358, left of
        // its centre, and is left-aligned; a left-hand one has it at 102 and is right-aligned.
        const bool anchorLeft = label.first.x() < label.rect.center().x();
        const int name = label.value - kFirstKey;
        painter.drawText(label.rect, (anchorLeft ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                         name >= 0 && name < static_cast<int>(m_names.size()) ? m_names[static_cast<std::size_t>(name)]
                                                                             : QString());
    }
    for (const CDrumField& position : m_positions) {
        if (!lit(position))
            continue;
        painter.setPen(kHighlight);
        // An outline drawn with a one-pixel pen reaches one pixel past the given width and height,
        // so the rectangle is shrunk to keep it inside the field.
        painter.drawRect(position.rect.adjusted(0, 0, -1, -1));
    }
}

void CDrumStatic::paintEvent(QPaintEvent*)
{
    if (m_background.isNull())
        return;
    // Painting on the copy detaches it, so the links never end up in the cached background.
    QPixmap frame = m_background;
    {
        // The inner block ends this painter before the finished frame is drawn to the widget.
        QPainter painter(&frame);
        painter.setPen(QPen(Qt::black, 1));
        // Each link joins the pair of ends that lie nearest to each other across.
        for (const CDrumField& position : m_positions) {
            // Unlinked positions, and keys that have no label, get no line.
            const CDrumField* label = position.value ? GetLabel(position.value) : nullptr;
            if (!label)
                continue;
            // For a staff row with ends at 116 and 344, key 35 at x 358 is 242 and 14 pixels away,
            // so the right end is used. Key 60 at x 102 gives 14 and 242, so the left end stays.
            QPoint from = position.first;
            if (position.second.x() >= 0 &&
                std::abs(position.second.x() - label->first.x()) < std::abs(position.first.x() - label->first.x()))
                from = position.second;
            painter.drawLine(from, label->first);
        }
        // The drag line appears only while the pointer is over a field that could take the link.
        if (m_dragging && m_source && m_target) {
            painter.setPen(QPen(kHighlight, 1));
            painter.drawLine(m_source->rect.center(), m_target->rect.center());
        }
    }
    QPainter(this).drawPixmap(0, 0, frame);
}

void CDrumStatic::Sound(QPoint point)
{
    const CDrumField* field = HitTest(point);
    if (!field) {
        StopSound();
        return;
    }
    const int key = field->value;
    // Staying on the same key does not restart the note, and crossing an unlinked position lets
    // the current one go on. Empty space stops it, in the branch above.
    if (key == 0 || key == m_sounding)
        return;
    m_sounding = key;
    if (m_sounder)
        m_sounder->Start(key);
}

void CDrumStatic::StopSound()
{
    if (m_sounding == 0)
        return;
    m_sounding = 0;
    if (m_sounder)
        m_sounder->Stop();
}

void CDrumStatic::EndDrag()
{
    m_dragging = false;
    // The pointers are cleared before the background is drawn, otherwise the old highlight would
    // remain.
    m_source = m_target = nullptr;
    DrawBackground();
    update();
}

void CDrumStatic::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        // During a drag the right button cancels it and changes no link; the later release of the
        // left button then finds nothing to connect.
        if (m_dragging) {
            EndDrag();
            return;
        }
        const CDrumField* field = HitTest(point);
        if (field && field->kind == CDrumField::kPosition) {
            // The field and the table entry are cleared together.
            m_positions[static_cast<std::size_t>(field->index)].value = 0;
            m_table[static_cast<std::size_t>(field->index)] = 0;
            update();
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Grabbing keeps moves and the release coming to the grid when the pointer leaves it. Qt can
    // grab the mouse only for a visible widget.
    if (isVisible())
        grabMouse();
    setFocus(Qt::MouseFocusReason);
    // Shift sounds the field and the press still starts a drag, so both can happen at once.
    if (event->modifiers() & Qt::ShiftModifier)
        Sound(point);
    if (const CDrumField* field = HitTest(point)) {
        m_dragging = true;
        m_source = field;
        m_target = nullptr;
        DrawBackground();
        update();
    }
}

void CDrumStatic::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if ((event->buttons() & Qt::LeftButton) && (event->modifiers() & Qt::ShiftModifier))
        Sound(point);
    if (!m_dragging)
        return;
    const CDrumField* field = HitTest(point);
    // Only a label and a position can be joined, so a field of the source's own kind is no target.
    // The source is set whenever dragging is on, which makes this access valid.
    const CDrumField* target = field && field->kind != m_source->kind ? field : nullptr;
    // The background is redrawn just when the target changes, not at every mouse move.
    if (target != m_target) {
        m_target = target;
        DrawBackground();
        update();
    }
}

void CDrumStatic::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_dragging && m_source && m_target) {
        // The drag may have started at either end, so the two are sorted out by kind first.
        const CDrumField* label = m_source->kind == CDrumField::kLabel ? m_source : m_target;
        const CDrumField* position = label == m_source ? m_target : m_source;
        const int key = label->value;
        // One position per sound: whichever held the key gives it up.
        for (CDrumField& other : m_positions)
            if (other.value == key) {
                other.value = 0;
                m_table[static_cast<std::size_t>(other.index)] = 0;
            }
        // The earlier holder was cleared first, so a drop on the position that already has the key
        // ends up linked again. For example, dropping key 38 from entry 3 on entry 5 leaves entry
        // 3 at 0, and entry 5 loses the key it had.
        m_positions[static_cast<std::size_t>(position->index)].value = key;
        m_table[static_cast<std::size_t>(position->index)] = static_cast<std::uint8_t>(key);
    }
    StopSound();
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    // Runs after the link is stored, because it clears the source and target used above.
    EndDrag();
}

void CDrumStatic::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // Losing the focus ends a drag without making a link, and also gives back the mouse and
    // silences the note.
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    if (m_dragging)
        EndDrag();
    StopSound();
}

// ---------------------------------------------------------------------------------------------------------------
// The dialog

TDrumTable CDrumSetDlg::TableOf(const CDrumSet& set)
{
    TDrumTable table{};
    for (int i = 0; i < CDrumSet::kEntries; ++i)
        table[static_cast<std::size_t>(i)] = set.GetEntry(i);
    return table;
}

CDrumSet CDrumSetDlg::SetOf(const TDrumTable& table)
{
    CDrumSet set;
    for (int i = 0; i < CDrumSet::kEntries; ++i)
        set.SetEntry(i, table[static_cast<std::size_t>(i)]);
    return set;
}

CDrumSetDlg::CDrumSetDlg(QWidget* parent) : QDialog(parent), m_table(TableOf(CDrumSet()))
{
    setWindowTitle(QStringLiteral("Drum Set"));
    setProperty("dialogId", kDialogId);
    auto* frame = platform::WithControlId(new QFrame, kFrame);
    frame->setFrameShape(QFrame::Box);
    m_grid = new CDrumStatic(frame);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    frameLayout->addWidget(m_grid);
    // The grid's client area is exactly 460 x 400 pixels inside the frame.
    frame->setFixedSize(CDrumStatic::kWidth + 2, CDrumStatic::kHeight + 2);
    // The resource's "&&" is one ampersand on the screen.
    auto* help = platform::WithControlId(
        new QLabel(QStringLiteral("Drag & drop to reconnect. Right click on the linestaff to delete link. "
                                  "Shift+click to sound.")),
        kHelp);
    help->setTextFormat(Qt::PlainText);
    auto* buttons = new QDialogButtonBox;
    platform::WithControlId(buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole),
                            QDialog::Rejected);
    // A button with the reset role triggers neither accepted nor rejected, so it gets its own
    // connection below.
    auto* defaults = platform::WithControlId(buttons->addButton(QStringLiteral("&Default"), QDialogButtonBox::ResetRole),
                                             kDefault);
    auto* ok = platform::WithControlId(buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole),
                                       QDialog::Accepted);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(defaults, &QPushButton::clicked, this, [this] { OnDefault(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame, 0, Qt::AlignHCenter);
    layout->addWidget(buttons);
    layout->addWidget(help);
    // The dialog keeps the size of its contents and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CDrumSetDlg::OnInitDialog()
{
    // The grid copies the table here, so a SetTable on the dialog has to come before this call to
    // be seen.
    m_grid->Build(m_table);
}

int CDrumSetDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

void CDrumSetDlg::OnDefault()
{
    // Changes the grid only; the dialog's own table follows when OK is accepted, so Default can
    // still be cancelled.
    m_grid->SetDefaults();
}

void CDrumSetDlg::accept()
{
    // Any answer but Yes returns before the base class is called, so the dialog stays open with
    // the grid as it is.
    if (!m_grid->IsComplete() &&
        platform::MessageBox(kNotCompleteQuestion, platform::Buttons::YesNo, platform::Icon::Question) !=
            platform::Answer::Yes)
        return;
    m_table = m_grid->GetTable();
    QDialog::accept();
}
