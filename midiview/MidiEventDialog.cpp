#include "midiview/MidiEventDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "midi/MidiParam.h"
#include "midi/MidiTrackEvent.h"
#include "midi/ScoreLinkedEdits.h"
#include "midiview/MidiParamEditors.h"
#include "platform/Controls.h"
#include "platform/Ui.h"

namespace {

constexpr int kWrittenVariant = 1;

}  // namespace

CMidiEventDialog::CMidiEventDialog(CMidiTrackEvent& event, COperationTransaction& transaction, QWidget* parent)
    : QDialog(parent), m_event(event), m_transaction(transaction)
{
    setWindowTitle(QStringLiteral("Event"));
    m_table = new QTableWidget(this);
    m_table->setColumnCount(2);
    m_table->horizontalHeader()->setVisible(false);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    platform::SetControlId(buttons->button(QDialogButtonBox::Close), 2);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    Fill();
}

CMidiEventDialog::~CMidiEventDialog()
{
    // The editors point to the parameters: they go first.
    delete m_table;
}

void CMidiEventDialog::Fill()
{
    const int columns = m_event.GetColumnCount();
    // The editors go at once, before the parameters they point to (the table would only delete them later).
    for (int row = 0; row < m_table->rowCount(); ++row)
        delete m_table->cellWidget(row, 1);
    m_table->setRowCount(0);
    m_params.clear();
    m_table->setRowCount(columns);
    for (int c = 0; c < columns; ++c) {
        auto* name = new QTableWidgetItem(QString::fromStdString(m_event.GetColumnName(c)));
        name->setFlags(Qt::ItemIsEnabled);
        m_table->setItem(c, 0, name);
        std::unique_ptr<CMidiParam> param = m_event.CreateParam(c);
        if (!param) {
            auto* value = new QTableWidgetItem(QString::fromStdString(m_event.GetColumnText(c, kWrittenVariant)));
            value->setFlags(Qt::ItemIsEnabled);
            m_table->setItem(c, 1, value);
            continue;
        }
        param->SetVariant(kWrittenVariant);
        param->Refresh();
        QWidget* editor = CreateMidiParamEditor(*param, [this](CMidiParam& ready) { Apply(ready); });
        platform::SetControlId(editor, kFirstEditor + c);
        m_table->setCellWidget(c, 1, editor);
        m_params.push_back(std::move(param));
    }
}

void CMidiEventDialog::Apply(CMidiParam& param)
{
    if (!param.IsChanged())
        return;
    const bool twinned = m_event.GetScorePartner() != nullptr;
    const int column = param.GetColumn();
    if (!param.Apply(m_transaction)) {
        if (const int refusal = LinkedEditRefusal(m_event, column))
            platform::MessageBox(static_cast<unsigned>(refusal));
        // The editors show the event's values again.
        QTimer::singleShot(0, this, [this] { Fill(); });
        return;
    }
    ++m_applied;
    // The editors are rebuilt after the editor that reported has returned; a change through the score may have
    // made the event again, so the dialog ends instead.
    QTimer::singleShot(0, this, [this, twinned] {
        if (twinned)
            accept();
        else
            Fill();
    });
}
