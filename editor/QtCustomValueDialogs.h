/*
 * Implements the palette set's questions for custom numbers with real dialogs. The static Make
 * functions build a dialog without running it, while the Ask overrides build one over m_parent,
 * run it and return the numbers or nullopt.
 */
#pragma once

#include <memory>

#include "editor/PaletteSet.h"

// Incomplete here, so code that destroys a pointer returned by a Make function must include the
// dialog's own header.
class CPalCustomValueDlg;
class QWidget;

// The custom-value dialogs shown to the user: "Multiple-measure Rest" (146), "Time Signature" (147) and
// "Rhythmic Groups" (148), each modal over the parent.
class CQtCustomValueDialogs final : public ICustomValueDialogs {
public:
    explicit CQtCustomValueDialogs(QWidget* parent = nullptr) : m_parent(parent) {}

    static std::unique_ptr<CPalCustomValueDlg> MakeRestDialog(int count, QWidget* parent = nullptr);
    static std::unique_ptr<CPalCustomValueDlg> MakeTimeSignatureDialog(int numerator, int denominator,
                                                                       QWidget* parent = nullptr);
    static std::unique_ptr<CPalCustomValueDlg> MakeRhythmicGroupDialog(int divisions, int value,
                                                                       QWidget* parent = nullptr);

    std::optional<int> AskMeasureCount(int count) override;
    std::optional<std::pair<int, int>> AskTimeSignature(int numerator, int denominator) override;
    std::optional<std::pair<int, int>> AskRhythmicGroup(int divisions, int value) override;

private:
    // Not owned; may be null, and the dialogs then have no parent.
    QWidget* m_parent;
};
