#pragma once

#include <string>

// The filter lists of the file dialogs by their resource id, in the form of the platform's file choosers
// ("Text (*.a *.b);;Text2 (*.c)"): 64 opening any document, 65 saving a page image, 66 and 69 saving a score document
// and a MIDI-only document, 67 adding image files, 68 saving scanned pages. Empty for an id without a list.
std::string FileDialogFilter(unsigned resourceId);
