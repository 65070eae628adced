#pragma once

#include <memory>
#include <vector>

#include <QDialog>

class CMidiParam;
class CMidiTrackEvent;
class COperationTransaction;
class QTableWidget;

// "Event": the columns of one MIDI event, a row each with the column's name and its value; a value that can be
// edited is shown in its in-place editor. A value that its editor hands over is applied to the event at once, one
// undo step in the document's transaction; a refused change of a note that follows the score says why. An event
// twinned with the score may be made again by its change, so the dialog closes after such a change.
class CMidiEventDialog : public QDialog {
public:
    // Control id of the editor of column c: kFirstEditor + c.
    static constexpr int kFirstEditor = 1200;

    CMidiEventDialog(CMidiTrackEvent& event, COperationTransaction& transaction, QWidget* parent = nullptr);
    ~CMidiEventDialog() override;

    // How many changes were applied.
    int GetAppliedCount() const { return m_applied; }

private:
    void Fill();
    void Apply(CMidiParam& param);

    CMidiTrackEvent& m_event;
    COperationTransaction& m_transaction;
    std::vector<std::unique_ptr<CMidiParam>> m_params;
    QTableWidget* m_table;
    int m_applied = 0;
};
