#pragma once

class CSystemManager;

// Joins the staves first..last (indices of the part's staves) of one instrument into a brace group whose barlines
// run through from staff to staff, as a piano's two staves are written: the connection flags of those staves
// become barline and brace members, the group starting at the first and ending at the last. Nothing for a range
// of fewer than two staves or outside the part.
void BraceStaves(CSystemManager& grid, int first, int last);
