#pragma once

#include <QDialog>

class CNumberScrollEdit;

// "Velocities and Durations": two percentages, each typed or moved with its scroll bar (0 to 200, widened by a
// larger typed value): the first scales the velocities, the second the durations of the marked notes. The view
// performs the scaling after OK.
class CMidiVelocityDurationDialog : public QDialog {
public:
    enum : int {
        kDialogId = 20613,
        kFirstEdit = 20903,
        kSecondEdit = 21017,
        kSecondScroll = 21018,
        kFirstScroll = 21020,
    };

    explicit CMidiVelocityDurationDialog(QWidget* parent = nullptr);

    int GetFirstPercentage() const;
    int GetSecondPercentage() const;
    void accept() override;

private:
    CNumberScrollEdit* m_first = nullptr;
    CNumberScrollEdit* m_second = nullptr;
};
