#pragma once

#include "editor/ToolBoxCtrl.h"

// A gap between groups of buttons: upright in the grid, flat in the vertical layout.
class CPVToolBoxSeparator final : public CPVToolBoxCtrl {
public:
    CPVToolBoxSeparator(CPVToolBox* box, int buttonHeight);

    void SizeForGrid() override;
    void SizeForVertical() override;
};
