#pragma once

#include <QDialog>

#include "editor/UnifyScoreOptions.h"

class QCheckBox;
class QRadioButton;

// "Unify Score": which of key signatures, time signatures and clefs to make consistent across the part, the basis
// of the key signatures, and whether the command runs by itself after recognition. The key basis is offered only
// while key signatures are chosen, "Parse for changes" only while clefs are.
class CUnifyScoreDlg : public QDialog {
public:
    enum : int {
        kDialogId = 157,
        kKeys = 1040,
        kTimes = 1041,
        kClefs = 1042,
        kFirstMeasure = 1056,
        kTopmostStaff = 1057,
        kParse = 1158,
        kNoLaunch = 1182
    };

    explicit CUnifyScoreDlg(QWidget* parent = nullptr);

    void SetOptions(const TUnifyScoreOptions& options) { m_options = options; }
    const TUnifyScoreOptions& GetOptions() const { return m_options; }
    void SetDoNotLaunch(bool value) { m_doNotLaunch = value; }
    bool GetDoNotLaunch() const { return m_doNotLaunch; }

    void OnInitDialog();
    int DoModal();
    // Takes the controls' values; OK and Cancel both do, so the launch choice is kept either way.
    void TakeData();
    void done(int result) override;

private:
    void UpdateEnabling();

    TUnifyScoreOptions m_options;
    bool m_doNotLaunch = false;
    QCheckBox* m_keys = nullptr;
    QCheckBox* m_times = nullptr;
    QCheckBox* m_clefs = nullptr;
    QRadioButton* m_topmost = nullptr;
    QRadioButton* m_firstMeasure = nullptr;
    QCheckBox* m_parse = nullptr;
    QCheckBox* m_noLaunch = nullptr;
};
