#pragma once

#include <array>

#include <QDialog>

#include "score/PageLayout.h"

class CPagePreviewWnd;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// The page layout editor ("Page Setup", the library's Add and Edit): one page layout's name, paper, orientation,
// size and margins, typed in inches or centimetres (the metric preference), stepped with spin boxes in tenths of
// an inch or millimetres, or dragged on the page picture. A standard paper fixes the size; only Custom lets it be
// typed. Typed and dragged margins stay between 0 and the page's size.
class CPageTemplateSettings : public QDialog {
public:
    static constexpr int kDialogId = 131;
    enum Value { kWidth, kHeight, kLeft, kRight, kTop, kBottom, kValueCount };

    explicit CPageTemplateSettings(QWidget* parent = nullptr);

    // A new layout: the default record with the paper and orientation, its size from the paper (Custom keeps the
    // size) and ordered by the orientation.
    static CPageLayout PrepareNewLayout(int paperType, int orientation);

    // Before running: the layout to edit; the dialog fills its controls from it (tests call it without running).
    void SetLayout(const CPageLayout& layout);
    const CPageLayout& GetLayout() const { return m_layout; }
    CPagePreviewWnd* GetPreview() const { return m_preview; }

    // The handlings of the controls, as their changes run them.
    void OnPaperChanged(int paper);
    void OnOrientationChanged(int orientation);
    void OnValueTyped(Value value);
    void OnSpinStep(Value value, int position);
    void accept() override;

private:
    void Refresh();
    void ShowValue(Value value);
    void UpdatePreview();
    std::int32_t& Field(Value value);
    std::int32_t Limit(Value value) const;
    bool IsMetric() const;

    CPageLayout m_layout;
    bool m_busy = false;
    QLineEdit* m_name = nullptr;
    QComboBox* m_paper = nullptr;
    QComboBox* m_orientation = nullptr;
    std::array<QLineEdit*, kValueCount> m_edits{};
    std::array<QSpinBox*, kValueCount> m_spins{};
    std::array<QLabel*, kValueCount> m_units{};
    CPagePreviewWnd* m_preview = nullptr;
};
