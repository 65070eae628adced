/*
 * Asks for a kind of target and its number, keeping a separate number for each kind. The edit is
 * shared: ShowKind fills it and the bounds for m_kind, and TakeValue files its text under m_kind,
 * so the text must be taken before the kind changes. DoModal prepares the controls through
 * OnInitDialog, and GetChoice returns what accept took last.
 */
#include "dialogs/navigation/GotoDlg.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "editor/ScoreEditor.h"
#include "platform/DialogControls.h"
#include "shell/Parlivento4App.h"

CGotoDlg::CGotoDlg(const TGoToRequest& request, QWidget* parent)
    : QDialog(parent), m_request(request), m_kind(request.kind), m_current(request.current)
{
    setWindowTitle(QStringLiteral("Go To ..."));
    setProperty("dialogId", kDialogId);
    // A click on the status bar's part, page or position pane asks for its kind once.
    if (CParlivento4App* app = GetApp(); app && (app->GetFlags() & CParlivento4App::kFlagGoToKind) != 0) {
        // The flag field holds the kind plus one, so that zero can mean no request: a field of 2
        // gives kind 1, the page. It overrides the kind in the request and is cleared so that the
        // next dialog does not see it.
        m_kind = static_cast<int>((app->GetFlags() & CParlivento4App::kFlagGoToKind) >> 8) - 1;
        app->ClearFlags(CParlivento4App::kFlagGoToKind);
    }
    auto* group = new QGroupBox(QStringLiteral("Location"));
    auto* grid = new QGridLayout(group);
    const char* const texts[3] = {"&Score Part", "&Page", "&Measure"};
    auto* kinds = new QButtonGroup(this);
    // The index k serves as array index, button group id, grid row and offset of the control id,
    // so the order of the texts must follow the kinds.
    for (int k = 0; k < 3; ++k) {
        auto* radio = platform::WithControlId(new QRadioButton(QString::fromUtf8(texts[k])), kPartRadio + k);
        m_radios.at(static_cast<std::size_t>(k)) = radio;
        kinds->addButton(radio, k);
        grid->addWidget(radio, k, 0);
    }
    m_numberLabel = platform::WithControlId(new QLabel(QStringLiteral("&number:")), kNumberLabel);
    // The range of 1 to 1 holds until ShowKind sets the real bounds.
    auto [edit, spin] = platform::EditWithSpin(kNumberEdit, kSpin, 1, 1);
    m_edit = edit;
    m_spin = spin;
    m_numberLabel->setBuddy(m_edit);
    m_range = platform::WithControlId(new QLabel, kRangeText);
    auto* number = new QHBoxLayout;
    number->addWidget(m_edit);
    number->addWidget(m_spin);
    grid->addWidget(m_numberLabel, 1, 1);
    grid->addLayout(number, 1, 2);
    grid->addWidget(m_range, 2, 2);
    grid->setColumnMinimumWidth(1, 24);
    m_newViewBox = platform::WithControlId(new QCheckBox(QStringLiteral("Open &target in new view")), kNewView);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(m_newViewBox);
    layout->addWidget(platform::OkCancelButtons(*this));
    connect(kinds, &QButtonGroup::idClicked, this, [this](int kind) { OnKindChosen(kind); });
}

void CGotoDlg::OnInitDialog()
{
    m_newViewBox->setChecked(m_newView);
    m_newViewBox->setEnabled(m_newViewAllowed);
    // Score parts are not offered here: a kind of 0 shows as page.
    Radio(CScoreEditor::kGoToPart)->hide();
    if (m_kind < CScoreEditor::kGoToPage || m_kind > CScoreEditor::kGoToMeasure)
        m_kind = CScoreEditor::kGoToPage;
    // Checking a button from code does not send idClicked, so ShowKind is called here directly.
    Radio(m_kind)->setChecked(true);
    ShowKind();
}

int CGotoDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

void CGotoDlg::ShowKind()
{
    const auto k = static_cast<std::size_t>(m_kind);
    const int low = m_request.lower[k];
    // Keeps the bounds in order when the upper one lies below the lower: 1 and 0 show as "1 ...
    // 1". TakeValue does the same, as std::clamp needs low not above high.
    const int high = std::max(low, m_request.upper[k]);
    m_range->setText(QStringLiteral("%1 ... %2").arg(low).arg(high));
    {
        // A new range can move the spin's value, and that signal must not reach its listeners
        // while the kind is being switched.
        const QSignalBlocker quiet(m_spin);
        m_spin->setRange(low, high);
    }
    m_edit->setText(QString::number(m_current[k]));
}

void CGotoDlg::TakeValue()
{
    const auto k = static_cast<std::size_t>(m_kind);
    bool ok = false;
    const int typed = m_edit->text().trimmed().toInt(&ok);
    const int low = m_request.lower[k];
    const int high = std::max(low, m_request.upper[k]);
    // An empty or unreadable text keeps the kind's earlier number.
    m_current[k] = std::clamp(ok ? typed : m_current[k], low, high);
    m_newView = m_newViewBox->isChecked();
}

void CGotoDlg::OnKindChosen(int kind)
{
    // Taken while m_kind is still the old kind: a 7 typed for the page is kept there and shows
    // again on return, if within bounds.
    TakeValue();
    m_kind = kind;
    ShowKind();
    update();
}

void CGotoDlg::accept()
{
    // The checked button decides the kind, whether or not a click has reported it, because
    // TakeValue relies on m_kind.
    for (int k = CScoreEditor::kGoToPart; k <= CScoreEditor::kGoToMeasure; ++k)
        if (Radio(k)->isChecked())
            m_kind = k;
    TakeValue();
    QDialog::accept();
}

TGoToChoice CGotoDlg::GetChoice() const
{
    return {m_kind, m_current.at(static_cast<std::size_t>(m_kind)), m_newView};
}

void CGotoDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // A line leads from the chosen kind to the number it asks for.
    const QRadioButton* radio = Radio(std::clamp(m_kind, 0, 2));
    if (!radio->isVisible() || !m_numberLabel->isVisible())
        return;
    // The button lies inside the group box, so both places are mapped to the dialog's coordinates
    // before drawing.
    const QRect from(radio->mapTo(this, QPoint(0, 0)), radio->size());
    const QRect to(m_numberLabel->mapTo(this, QPoint(0, 0)), m_numberLabel->size());
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawLine(QPoint(from.right(), from.center().y()), QPoint(to.left(), to.center().y()));
}
