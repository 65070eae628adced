#pragma once

#include <cstdint>
#include <string>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

// "Tuplet Properties:": the tuplet's two numbers, whether only the first is shown ("Division Number") and whether
// the symbol is hidden, for this tuplet or (numbers) every tuplet with these numbers and (symbol) the following
// ones of the staff.
class CTupletPropertiesDlg final : public QDialog {
public:
    static constexpr int kDialogId = 353;
    static constexpr int kFirst = 1185;
    static constexpr int kFirstSpin = 1168;
    static constexpr int kSecond = 1162;
    static constexpr int kSecondSpin = 1170;
    static constexpr int kDivisionOnly = 1158;
    static constexpr int kHideSymbol = 1182;
    static constexpr int kNumbersApplyTo = 2036;
    static constexpr int kSymbolApplyTo = 2037;
    static constexpr int kLowest = 1;
    static constexpr int kHighest = 100;

    struct TValues {
        std::int32_t first = 3;
        std::int32_t second = 2;
        bool divisionOnly = true;
        bool hidden = false;
        bool numbersToAll = false;        // "All symbols"
        bool symbolToFollowing = false;   // "All subsequent symbols"
    };

    // The tuplet's text: "%i" with the first number, or "%i:%i" with both.
    static std::string TupletText(std::int32_t first, std::int32_t second, bool divisionOnly);
    // A text without ":" shows the division number only.
    static bool ShowsDivisionOnly(const std::string& text) { return text.find(':') == std::string::npos; }

    CTupletPropertiesDlg(const TValues& values, QWidget* parent = nullptr);

    const TValues& GetValues() const { return m_values; }
    // OK: the numbers as typed, held within 1..100.
    void accept() override;

private:
    TValues m_values;
    QLineEdit* m_first;
    QLineEdit* m_second;
    QCheckBox* m_divisionOnly;
    QCheckBox* m_hidden;
    QComboBox* m_numbersApplyTo;
    QComboBox* m_symbolApplyTo;
};
