/*
 * Builds and reads two small dialogs, one for a key signature and one for a time signature, on a
 * shared layout of combo box, check box and OK/Cancel. A key travels as a count and an accidental
 * code, which a pair of static functions turns into a list index and back. A time signature
 * travels as text, where a denominator of 0 marks the C symbols; the text is parsed on OK, so
 * until then the number getters give the starting values. The check box asks the opposite of the
 * courtesy flag, so the flag is inverted on the way in and out.
 */
#include "dialogs/properties/SignaturePropertiesDlg.h"

#include <cstdlib>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QComboBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include "core/DataFiles.h"
#include "platform/DialogControls.h"

namespace {

constexpr std::uint8_t kFlats = 32;
constexpr std::uint8_t kSharps = 128;

// The leading integer of a text, as the C library reads it (0 when there is none).
std::int32_t LeadingInteger(const std::string& text)
{
    // Parsing stops at the first character that cannot continue the number, so "6/8" gives 6
    // without cutting the text first.
    return static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

// The controls both signature dialogs share: the type's combo box, the courtesy check box, OK and Cancel.
void BuildSignatureDialog(QDialog& dialog, int dialogId, const QString& title, const QStringList& types,
                          const QString& checkText, QComboBox*& type, QCheckBox*& noCourtesy)
{
    dialog.setProperty("dialogId", dialogId);
    dialog.setWindowTitle(title);
    // The builder uses the key dialog's ids for both dialogs, which holds only while the two
    // classes agree on them.
    static_assert(CKeySignaturePropertiesDlg::kType == CTimeSignaturePropertiesDlg::kType &&
                  CKeySignaturePropertiesDlg::kNoCourtesy == CTimeSignaturePropertiesDlg::kNoCourtesy);
    type = platform::WithControlId(new QComboBox, CKeySignaturePropertiesDlg::kType);
    type->addItems(types);
    noCourtesy = platform::WithControlId(new QCheckBox(checkText), CKeySignaturePropertiesDlg::kNoCourtesy);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Signature type:"), type);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(noCourtesy);
    layout->addWidget(platform::OkCancelButtons(dialog));
}

}  // namespace

int CKeySignaturePropertiesDlg::IndexFromKey(int count, std::uint8_t code)
{
    // Three flats give 7 - 3 = 4, the entry "3b"; two sharps give 9, the entry "2#". A count of 0
    // lands on 7, the "-" entry, with either code.
    return code == kFlats ? 7 - count : 7 + count;
}

void CKeySignaturePropertiesDlg::KeyFromIndex(int index, int& count, std::uint8_t& code)
{
    count = std::abs(index - 7);
    code = index < 7 ? kFlats : kSharps;
}

CKeySignaturePropertiesDlg::CKeySignaturePropertiesDlg(int count, std::uint8_t code, bool courtesy, QWidget* parent)
    : QDialog(parent)
{
    BuildSignatureDialog(*this, kDialogId, QStringLiteral("Key Signature properties"),
                         {"7b", "6b", "5b", "4b", "3b", "2b", "1b", "-", "1#", "2#", "3#", "4#", "5#", "6#", "7#"},
                         QStringLiteral("Don't show key change at the end of staff."), m_type, m_noCourtesy);
    // The position in the list above is the key itself, so its order must stay in step with
    // IndexFromKey and KeyFromIndex.
    m_type->setCurrentIndex(IndexFromKey(count, code));
    m_noCourtesy->setChecked(!courtesy);
}

int CKeySignaturePropertiesDlg::GetIndex() const
{
    return m_type->currentIndex();
}

bool CKeySignaturePropertiesDlg::GetCourtesy() const
{
    return !m_noCourtesy->isChecked();
}

std::string CTimeSignaturePropertiesDlg::SignatureText(std::int32_t numerator, std::int32_t denominator)
{
    if (denominator != 0)
        return std::to_string(numerator) + "/" + std::to_string(denominator);
    return numerator == 2 ? "C|" : "C";
}

bool CTimeSignaturePropertiesDlg::ParseSignature(const std::string& typed, std::int32_t& numerator,
                                                 std::int32_t& denominator)
{
    const std::string text(datafiles::Trimmed(typed));
    if (text == "c" || text == "C") {
        numerator = 4;
        denominator = 0;
        return true;
    }
    if (text == "c|" || text == "C|") {
        numerator = 2;
        denominator = 0;
        return true;
    }
    const std::size_t slash = text.find('/');
    const std::int32_t n = LeadingInteger(text);
    // Without a slash one number serves as both parts: "4" reads as 4/4, while "3" fails because 3
    // is no power of two.
    const std::int32_t d = LeadingInteger(slash == std::string::npos ? text : text.substr(slash + 1));
    const bool powerOfTwo = d == 1 || d == 2 || d == 4 || d == 8 || d == 16 || d == 32 || d == 64 || d == 128;
    if (n == 0 || !powerOfTwo || slash == 0)
        return false;
    // A minus sign is dropped, so "-3/4" becomes 3/4. The outputs are written only past the check
    // above, which keeps them intact on failure.
    numerator = std::abs(n);
    denominator = d;
    return true;
}

CTimeSignaturePropertiesDlg::CTimeSignaturePropertiesDlg(std::int32_t numerator, std::int32_t denominator,
                                                         bool courtesy, QWidget* parent)
    : QDialog(parent), m_numerator(numerator), m_denominator(denominator)
{
    BuildSignatureDialog(*this, kDialogId, QStringLiteral("Time Signature properties"),
                         {"C", "C|", "2/2", "4/4", "8/8", "2/4", "4/8", "6/4", "3/4", "12/8", "9/8", "6/8", "3/8"},
                         QStringLiteral("Don't show signature change at the end of system."), m_type, m_noCourtesy);
    // Must come before the text is set: a combo box that is not editable takes only texts from its
    // list, and a signature such as 5/4 would not appear.
    m_type->setEditable(true);
    m_type->setCurrentText(QString::fromStdString(SignatureText(numerator, denominator)));
    m_noCourtesy->setChecked(!courtesy);
}

bool CTimeSignaturePropertiesDlg::GetCourtesy() const
{
    return !m_noCourtesy->isChecked();
}

void CTimeSignaturePropertiesDlg::accept()
{
    // The result is not needed: text that cannot be read leaves both members at their starting
    // values, and the dialog still closes with OK.
    ParseSignature(m_type->currentText().toStdString(), m_numerator, m_denominator);
    QDialog::accept();
}
