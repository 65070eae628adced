#pragma once

// The recognition options (template 20783 "Recognition Options"): what the recognition looks for (triplets,
// endings, pedals, bowings, ossias, lyrics and chord names while text is off), which fonts and beams to expect,
// how offset voices join, where new parts go and how many strings a fretboard has. The options live in the
// application's internal settings 513 to 529 and are stored whether the dialog ends with OK or Cancel.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;

class CRecogOpt : public QDialog {
public:
    enum : int {
        kTemplateId = 20783,
        kTextId = 1041,
        kChordNamesId = 1054,
        kLyricsId = 1051,
        kTripletsId = 1043,
        kImpliedId = 1050,
        kOssiasId = 1055,
        kEndingsId = 1044,
        kPedalsId = 1048,
        kBowingsId = 1049,
        kHeavyBeamsId = 1053,
        kHymnalFontsId = 1046,
        kJoinVoicesId = 1138,
        kPartLinkingId = 1139,
        kFretboardId = 1140,
        kFretboardLabelId = 1173,
    };

    explicit CRecogOpt(QWidget* parent = nullptr);

    // Disables "Text", loads the options and sets which options can be changed.
    virtual void OnInitDialog();
    // 1 (OK) or 2 (Cancel); the options are stored in both cases.
    int DoModal();

    void LoadOptions();
    void StoreOptions();
    // "Implied" follows "Triplets"; the lyric and chord-name options follow "Text".
    void UpdateOptionStates();

    void accept() override;
    void reject() override;

protected:
    // For the Begin Recognition dialog: the option controls are built with that dialog's texts and laid out by it.
    CRecogOpt(QWidget* parent, bool pageListDialog);
    // The panel that holds the option controls (owned by the dialog).
    QWidget* GetOptionsPanel() const { return m_options; }

private:
    void BuildOptions(bool pageListDialog);

    QWidget* m_options = nullptr;  // owned by the dialog
};
