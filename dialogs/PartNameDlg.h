#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// "Part Name": the name of a score part that a group of recognised pages becomes, at most 64 characters.
class CPartNameDlg : public QDialog {
public:
    enum : int { kDialogId = 160, kNameEdit = 1152 };
    static constexpr int kMaxLength = 64;

    explicit CPartNameDlg(QWidget* parent = nullptr);

    // The name the edit starts with (cut to 64 characters), and the name after OK.
    void SetName(const QString& name);
    QString GetName() const { return m_name; }

    void accept() override;

private:
    QString m_name;
    QLineEdit* m_edit = nullptr;
};
