/*
 * Shows the unify options as check boxes and radio buttons and copies them back when the dialog
 * closes. The constructor only builds the controls; DoModal first loads them from m_options and
 * m_doNotLaunch, then runs the dialog. Closing passes through done, which stores the controls'
 * state before the base class finishes, so the getters give the new values afterwards.
 */
#include "dialogs/unify/UnifyScoreDlg.h"

#include <QDialogButtonBox>
#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/DialogControls.h"

CUnifyScoreDlg::CUnifyScoreDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Unify Score"));
    setProperty("dialogId", kDialogId);
    m_keys = platform::WithControlId(new QCheckBox(QStringLiteral("Unify Key Signatures")), kKeys);
    m_topmost = platform::WithControlId(new QRadioButton(QStringLiteral("Based on Topmost Staffline")), kTopmostStaff);
    m_firstMeasure = platform::WithControlId(new QRadioButton(QStringLiteral("Based on First Measure")), kFirstMeasure);
    auto* basis = new QButtonGroup(this);
    basis->addButton(m_topmost);
    basis->addButton(m_firstMeasure);
    m_times = platform::WithControlId(new QCheckBox(QStringLiteral("Unify Time Signatures")), kTimes);
    m_clefs = platform::WithControlId(new QCheckBox(QStringLiteral("Unify Clef Signs")), kClefs);
    m_parse = platform::WithControlId(new QCheckBox(QStringLiteral("Parse for changes")), kParse);
    m_noLaunch = platform::WithControlId(
        new QCheckBox(QStringLiteral("Do not launch Unify Score after Recognition")), kNoLaunch);

    // The controls were created without a parent; adding them to the dialog's layout, directly or
    // through a row, makes the dialog their owner.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_keys);
    for (QWidget* indented : {static_cast<QWidget*>(m_topmost), static_cast<QWidget*>(m_firstMeasure)}) {
        auto* row = new QHBoxLayout;
        row->addSpacing(20);
        row->addWidget(indented);
        layout->addLayout(row);
    }
    layout->addWidget(m_times);
    layout->addWidget(m_clefs);
    auto* parseRow = new QHBoxLayout;
    parseRow->addSpacing(20);
    parseRow->addWidget(m_parse);
    layout->addLayout(parseRow);
    layout->addWidget(m_noLaunch);
    layout->addWidget(platform::OkCancelButtons(*this));
    // toggled also fires when code changes a box, not only on a user's click.
    connect(m_keys, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    connect(m_clefs, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
}

void CUnifyScoreDlg::OnInitDialog()
{
    m_keys->setChecked(m_options.keySignatures);
    m_times->setChecked(m_options.timeSignatures);
    m_clefs->setChecked(m_options.clefs);
    (m_options.keyBasis == TUnifyScoreOptions::kFirstMeasure ? m_firstMeasure : m_topmost)->setChecked(true);
    m_parse->setChecked(m_options.parseForChanges);
    m_noLaunch->setChecked(m_doNotLaunch);
    // Needed even with the toggled connections: a box that was already in the requested state
    // emits nothing, so the dependent controls would keep their old enabling.
    UpdateEnabling();
}

// Callers set the options before this. Calling exec directly would skip the loading, and done
// would then overwrite the options with whatever the controls held.
int CUnifyScoreDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

void CUnifyScoreDlg::UpdateEnabling()
{
    m_topmost->setEnabled(m_keys->isChecked());
    m_firstMeasure->setEnabled(m_keys->isChecked());
    m_parse->setEnabled(m_clefs->isChecked());
}

void CUnifyScoreDlg::TakeData()
{
    m_options.keySignatures = m_keys->isChecked();
    m_options.timeSignatures = m_times->isChecked();
    m_options.clefs = m_clefs->isChecked();
    // Disabled controls are read too, so a choice outlives its parent box: with key signatures off
    // and the first measure marked, keyBasis is still kFirstMeasure.
    m_options.keyBasis = m_firstMeasure->isChecked() ? TUnifyScoreOptions::kFirstMeasure
                                                     : TUnifyScoreOptions::kTopmostStaff;
    m_options.parseForChanges = m_parse->isChecked();
    m_doNotLaunch = m_noLaunch->isChecked();
}

// QDialog's accept and reject both end here. The values are taken before the base call because
// that call emits the finishing signals, whose receivers may read the options.
void CUnifyScoreDlg::done(int result)
{
    TakeData();
    QDialog::done(result);
}
