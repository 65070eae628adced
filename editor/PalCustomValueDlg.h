#pragma once

#include <vector>

#include <QDialog>

class QSpinBox;

// The dialogs that ask the values of the custom palette tools: a title, and one row of numbered fields, each
// limited to its range. With a separator the fields stand on one row ("Divisions : Value"), otherwise one a row.
class CPalCustomValueDlg : public QDialog {
public:
    struct Field {
        const char* label;
        int ctrlId;
        int low;
        int high;
        int value;
    };

    CPalCustomValueDlg(int dialogId, const QString& title, const std::vector<Field>& fields,
                       const QString& separator = {}, QWidget* parent = nullptr);

    int Value(int field) const;
    QSpinBox* FieldBox(int field) const { return m_boxes[static_cast<std::size_t>(field)]; }

private:
    std::vector<QSpinBox*> m_boxes;
};
