/*
 * Runs a CPaletteSet against in-memory doubles, so tests can choose tools without real windows,
 * dialogs, cursors or keys. A test sets fields on the doubles, calls the palette set, then reads
 * what the doubles recorded. PaletteFixture holds one of each double and connects them before the
 * test body starts, and the palette set keeps calling them as tools are chosen.
 */
#pragma once

#include <array>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "editor/KeyState.h"
#include "editor/PaletteSet.h"

// Modifier keys the test holds down.
struct FakeKeyState final : IKeyState {
    bool shift = false;
    bool ctrl = false;
    bool capsLock = false;
    bool IsShiftDown() const override { return shift; }
    bool IsCtrlDown() const override { return ctrl; }
    bool IsCapsLockOn() const override { return capsLock; }
};

// Custom-value dialogs that give scripted answers and count how often they were opened.
struct ScriptedCustomValueDialogs final : ICustomValueDialogs {
    // An answer left empty is returned as nullopt, so a test has to fill it before a dialog yields
    // a value.
    std::optional<int> countAnswer;
    std::optional<std::pair<int, int>> timeAnswer;
    std::optional<std::pair<int, int>> groupAnswer;
    std::vector<int> shownCounts;
    int timeAsked = 0;
    int groupAsked = 0;
    std::optional<int> AskMeasureCount(int count) override
    {
        // Keeps the count passed in, so a test can check the value offered as well as the number
        // of calls.
        shownCounts.push_back(count);
        return countAnswer;
    }
    std::optional<std::pair<int, int>> AskTimeSignature(int, int) override
    {
        ++timeAsked;
        return timeAnswer;
    }
    std::optional<std::pair<int, int>> AskRhythmicGroup(int, int) override
    {
        ++groupAsked;
        return groupAnswer;
    }
};

// Every cursor exists unless listed as missing.
struct FakeCursorSource final : ICursorSource {
    std::set<int> missingProgram;
    std::set<int> missingTools;
    bool HasProgramCursor(int id) const override { return !missingProgram.count(id); }
    bool HasToolCursor(int id) const override { return !missingTools.count(id); }
};

// Palette windows of a fixed size on a screen of the test's, recording what the palette set asks of them.
struct RecordingPaletteWindows final : IPaletteWindows {
    RecordingPaletteWindows()
    {
        // The frames start stacked at the origin, 50 wide and 73 high, until FloatPalette moves
        // one.
        for (QRect& frame : frames) {
            frame = QRect(0, 0, 50, 73);
        }
    }
    std::set<int> visible;
    std::array<QRect, CPaletteSet::kPaletteCount> frames;
    QRect workArea {0, 0, 1280, 1024};
    QRect workspace;  // empty: not known
    QRect keepClear;  // empty: nothing to keep clear
    // Calls in order, including those that leave the visibility as it was; visible holds only the
    // resulting state.
    std::vector<std::pair<int, bool>> shown;
    std::vector<std::pair<int, int>> buttonsSelected;
    int refreshes = 0;
    int beeps = 0;
    bool IsPaletteVisible(int index) const override { return visible.count(index) != 0; }
    void SetPaletteShown(int index, bool show) override
    {
        shown.emplace_back(index, show);
        if (show) {
            visible.insert(index);
        } else {
            visible.erase(index);
        }
    }
    // index must be from 0 to kPaletteCount - 1, because operator[] on std::array does no range
    // check.
    QRect PaletteFrame(int index) const override { return frames[static_cast<std::size_t>(index)]; }
    void FloatPalette(int index, QPoint topLeft) override
    {
        // Moves the frame without resizing it, so a later PaletteFrame reports the new position
        // with the same size.
        frames[static_cast<std::size_t>(index)].moveTopLeft(topLeft);
    }
    QRect WorkArea() const override { return workArea; }
    QRect Workspace() const override { return workspace; }
    QRect KeepClear() const override { return keepClear; }
    void Beep() override { ++beeps; }
    void SelectToolButton(int index, int toolId) override { buttonsSelected.emplace_back(index, toolId); }
    void RefreshToolButtons() override { ++refreshes; }
    void CloseFlyouts() override { ++flyoutsClosed; }
    int flyoutsClosed = 0;
};

class PaletteFixture : public ::testing::Test {
protected:
    PaletteFixture()
    {
        palette.SetCursorSource(&cursors);
        palette.SetCustomValueDialogs(&dialogs);
        palette.SetPaletteWindows(&windows);
    }

    // The ids of every selected tool, exclusive or not.
    std::vector<int> Selected() const
    {
        std::vector<int> ids;
        // Walks the ids upwards, so the result is in id order whatever order the tools were chosen
        // in.
        for (int id = PaletteTool::kFirst; id <= PaletteTool::kLast; ++id) {
            if (palette.IsToolSelected(id)) {
                ids.push_back(id);
            }
        }
        return ids;
    }

    FakeKeyState keys;
    FakeCursorSource cursors;
    ScriptedCustomValueDialogs dialogs;
    RecordingPaletteWindows windows;
    // Declared last, so the doubles exist before the palette set is built and outlive it on
    // destruction.
    CPaletteSet palette {keys};
};
