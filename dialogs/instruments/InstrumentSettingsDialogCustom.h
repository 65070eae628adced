#pragma once

#include <array>
#include <string>

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTreeWidget;

// "Custom Instrument Names": the program-wide custom names of the 128 instruments and the 128 drum keys, one tab
// each, edited name by name in place, cleared, or taken over from another name set. Works on copies; OK hands
// them back to the program (no file is written), Cancel drops them. While a name is being edited, OK stores it and
// Cancel drops it, and the dialog stays open.
class CInstrumentSettingsDialogCustom : public QDialog {
public:
    enum : int {
        kDialogId = 255,
        kTabs = 1148,
        kList = 1120,
        kEdit = 1152,
        kEditButton = 1024,
        kClear = 1025,
        kClearAll = 1026,
        kTakeNames = 1027,
        kTakeFrom = 1136
    };
    static constexpr int kNames = 128;

    explicit CInstrumentSettingsDialogCustom(QWidget* parent = nullptr);

    void OnInitDialog();
    int DoModal();
    void accept() override;
    void reject() override;

    // The commands of the buttons and keys.
    void SelectTab(int tab);
    void StartEdit();
    void StoreEdit();
    void MoveEdit(int delta);
    void ClearName();
    void ClearAll();
    void TakeNames();
    bool IsEditing() const { return m_editing; }
    const std::string& GetName(int tab, int n) const { return m_names[tab & 1][n & 127]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill();
    void UpdateEnabling();
    void EndEdit(bool store);
    int SelectedLine() const;

    std::array<std::array<std::string, kNames>, 2> m_names;
    int m_tab = 0;
    bool m_editing = false;
    QTabBar* m_tabs = nullptr;
    QTreeWidget* m_list = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_editButton = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_clearAll = nullptr;
    QPushButton* m_takeNames = nullptr;
    QComboBox* m_takeFrom = nullptr;
};
