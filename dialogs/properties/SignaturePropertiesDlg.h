#pragma once

#include <cstdint>
#include <string>

#include <QDialog>

class QCheckBox;
class QComboBox;

// "Key Signature properties": the key as one of fifteen entries from seven flats through "-" to seven sharps, and
// whether the courtesy signature at the end of the line is left out.
class CKeySignaturePropertiesDlg final : public QDialog {
public:
    static constexpr int kDialogId = 337;
    static constexpr int kType = 2036;
    static constexpr int kNoCourtesy = 1158;

    // The entry of a key: 7 - count for flats (accidental code 32), 7 + count otherwise.
    static int IndexFromKey(int count, std::uint8_t code);
    // The key of an entry: count |index - 7|, code 32 below 7, else 128 ("-" is no accidental with code 128).
    static void KeyFromIndex(int index, int& count, std::uint8_t& code);

    CKeySignaturePropertiesDlg(int count, std::uint8_t code, bool courtesy, QWidget* parent = nullptr);

    int GetIndex() const;
    bool GetCourtesy() const;

private:
    QComboBox* m_type;
    QCheckBox* m_noCourtesy;
};

// "Time Signature properties": the signature typed or chosen as text ("6/8", "C", "C|"), and whether the courtesy
// signature at the end of the line is left out.
class CTimeSignaturePropertiesDlg final : public QDialog {
public:
    static constexpr int kDialogId = 339;
    static constexpr int kType = 2036;
    static constexpr int kNoCourtesy = 1158;

    // "%i/%i", or "C|" for cut time (2 over 0), "C" for other symbols.
    static std::string SignatureText(std::int32_t numerator, std::int32_t denominator);
    // Reads a typed signature into numerator and denominator: "C" common time (4 over 0), "C|" cut time (2 over 0),
    // "n/d" with n not 0 and d a power of two from 1 to 128; false, and the values left alone, for any other text.
    static bool ParseSignature(const std::string& text, std::int32_t& numerator, std::int32_t& denominator);

    CTimeSignaturePropertiesDlg(std::int32_t numerator, std::int32_t denominator, bool courtesy,
                                QWidget* parent = nullptr);

    // The values the text gives, or those the dialog started with.
    std::int32_t GetNumerator() const { return m_numerator; }
    std::int32_t GetDenominator() const { return m_denominator; }
    bool GetCourtesy() const;
    void accept() override;

private:
    QComboBox* m_type;
    QCheckBox* m_noCourtesy;
    std::int32_t m_numerator;
    std::int32_t m_denominator;
};
