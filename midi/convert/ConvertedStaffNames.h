#pragma once

#include <string>
#include <vector>

class COperationTransaction;
class CSystemManager;

// Staves of a converted part that would show one name (two tracks of a piano, which both take the piano's
// instrument template) are named apart: after their tracks when those have names of their own that differ;
// otherwise two such staves become the upper and lower staff of the instrument ("PianoR" and "PianoL", the names
// the score gives a piano's two staves) and more of them are numbered. `trackNames` holds, for each staff of the
// part in order, the name of the track it was made from ("" for none).
void NameConvertedStavesApart(CSystemManager& grid, const std::vector<std::string>& trackNames,
                              COperationTransaction& transaction);
