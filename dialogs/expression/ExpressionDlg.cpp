/*
 * Lets the user type or pick an expression text in one of four languages and shows its definition.
 * m_text holds the text, and the list supplies both the choices and the descriptions. Opening the
 * dialog or changing the language refills the combo box with FillCombo and then calls
 * LookUpDescription, in that order, because filling is silent. The language is shared by every
 * instance of the dialog.
 */
#include "dialogs/expression/ExpressionDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/DialogControls.h"

namespace {

// The language of the radio group, kept from one opening to the next while the program runs.
int g_language = 0;

}  // namespace

CExpressionDlg::CExpressionDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Expression"));
    setProperty("dialogId", kDialogId);
    m_combo = platform::WithControlId(new QComboBox, kText);
    m_combo->setEditable(true);
    // Typed texts are kept out of the choices, which come from the list alone.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setMinimumWidth(240);
    const char* names[CExpressionList::kLanguageCount] = {"&Italian", "&German", "&French", "&English"};
    // The position in both arrays is the language number passed to GetTexts, so names and ids must
    // keep the same order.
    const int ids[CExpressionList::kLanguageCount] = {kItalian, kGerman, kFrench, kEnglish};
    auto* languages = new QHBoxLayout;
    for (int i = 0; i < CExpressionList::kLanguageCount; ++i) {
        m_languages[i] = platform::WithControlId(new QRadioButton(QString::fromLatin1(names[i])), ids[i]);
        languages->addWidget(m_languages[i]);
        // setChecked does not emit clicked, so FillCombo can set the buttons without coming back
        // into OnLanguage.
        connect(m_languages[i], &QRadioButton::clicked, this, [this, i] { OnLanguage(i); });
    }
    m_description = platform::WithControlId(new QLabel, kDescription);
    m_description->setWordWrap(true);
    m_description->setMinimumHeight(48);
    auto* definition = new QGroupBox(QStringLiteral("Definition"));
    auto* definitionLayout = new QVBoxLayout(definition);
    definitionLayout->addWidget(m_description);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_combo);
    layout->addLayout(languages);
    layout->addWidget(definition);
    layout->addWidget(platform::OkCancelButtons(*this));

    connect(m_combo, &QComboBox::editTextChanged, this, [this] { LookUpDescription(); });
    connect(m_combo, &QComboBox::textActivated, this, [this](const QString& text) {
        m_combo->setEditText(text);
        LookUpDescription();
    });
}

int CExpressionDlg::GetLanguage()
{
    return g_language;
}

// A number outside the range is ignored and the previous language stays, so g_language can always
// be used as an index.
void CExpressionDlg::SetLanguage(int language)
{
    if (language >= 0 && language < CExpressionList::kLanguageCount)
        g_language = language;
}

void CExpressionDlg::OnInitDialog()
{
    CExpressionList list;
    list.ReadDefaultFile();
    OnInitDialog(std::move(list));
}

// Takes a ready-made list, where the other overload reads the default file. A text already present
// chooses its own language; an empty one keeps the language last used.
void CExpressionDlg::OnInitDialog(CExpressionList list)
{
    m_list = std::move(list);
    if (!m_text.isEmpty())
        SetLanguage(m_list.FindLanguage(m_text.toStdString()));
    FillCombo();
    LookUpDescription();
}

int CExpressionDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

void CExpressionDlg::FillCombo()
{
    const QSignalBlocker block(m_combo);
    m_combo->clear();
    QStringList texts;
    for (const std::string& text : m_list.GetTexts(g_language))
        texts.append(QString::fromStdString(text));
    texts.sort(Qt::CaseInsensitive);
    m_combo->addItems(texts);
    // Must follow addItems: clearing empties the edit, and filling an empty combo box selects its
    // first item, which would replace the user's text.
    m_combo->setEditText(m_text);
    for (int i = 0; i < CExpressionList::kLanguageCount; ++i)
        m_languages[i]->setChecked(i == g_language);
}

// Runs at each change of the text, so m_text and the description follow what is typed.
void CExpressionDlg::LookUpDescription()
{
    m_text = m_combo->currentText();
    m_description->setText(QString::fromStdString(m_list.FindDescription(m_text.toStdString())));
}

QString CExpressionDlg::GetDescription() const
{
    return m_description->text();
}

void CExpressionDlg::OnLanguage(int language)
{
    // The text is saved first because FillCombo clears the edit and restores it from m_text. It
    // therefore survives a change of language even if the new list lacks it.
    m_text = m_combo->currentText();
    SetLanguage(language);
    FillCombo();
    LookUpDescription();
}

void CExpressionDlg::accept()
{
    m_text = m_combo->currentText();
    QDialog::accept();
}
