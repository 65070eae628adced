#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QComboBox>
#include <QListWidget>

#include "midiview/ColorItem.h"

// The colour of a channel's entry (its display colour) or, on a staff's track, of a voice's (the voice colour
// settings), counted from 0.
std::uint32_t ChannelEntryColour(int number, bool voice);

// A drop-down list of coloured entries (the channel editor of the MIDI views): each entry a swatch and a label.
// It owns its items for its whole life; the entries' data point to them. Closed, it shows its selected entry in
// the window's colours; the open list highlights the current entry.
class CColorCombo : public QComboBox {
public:
    explicit CColorCombo(QWidget* parent = nullptr);
    // Adds an entry; answers its index.
    int AddColorItem(std::uint32_t colour, const std::string& text);
    const ColorItem* GetItem(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::unique_ptr<ColorItem>> m_items;
};

// A list of coloured entries (the channel or voice list of the MIDI selection dialog); the selection style is the
// creator's. It owns its items and frees them when it goes.
class CColorListBox : public QListWidget {
public:
    explicit CColorListBox(QWidget* parent = nullptr);
    ~CColorListBox() override;
    int AddColorItem(std::uint32_t colour, const std::string& text);
    const ColorItem* GetItem(int index) const;
};
