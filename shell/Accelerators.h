#pragma once

#include <span>

// The main window's accelerator table: each key (as QKeySequence text) and the command it sends. A command may
// have more than one key; a key has one command. The user's guide's table of keys is made from it.
struct TAccelerator {
    const char* keys;
    unsigned command;
};

std::span<const TAccelerator> AcceleratorTable();
