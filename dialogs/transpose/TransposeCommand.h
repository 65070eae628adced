#pragma once

#include <vector>

class CMeasure;
class CParlivento4Doc;
class CScoreEditor;
class CSystemManager;
class QWidget;

// Edit > Transpose: the Transpose dialog preset from the stored choices, the selection and where the editor
// stands; after OK the choices are stored and the chosen measures are transposed in one undo step "Transpose".
// A run that could not spell a note says so. False when cancelled or without a part.
bool RunTranspose(CScoreEditor& editor, CParlivento4Doc& document, QWidget* parent);

// The measures a range covers, staff after staff: columns first..last (from 0) of one staff, or of every staff
// for -1.
std::vector<CMeasure*> MeasuresOfRange(const CSystemManager& manager, int first, int last, int staff);
