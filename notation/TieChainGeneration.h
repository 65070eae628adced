#pragma once

#include <cstdint>

// A count that grows whenever a tie takes or lets go of a note, so that what was found by walking tie chains can be
// kept until the chains change.
std::uint64_t TieChainGeneration();
void TieChainsChanged();
