#pragma once

class CScore;
class QWidget;

// View > Associate Image Files: the dialog filled with the score's current associations; after OK every record
// that names an image and differs from what its part holds is stored in the part. True when a part changed.
bool RunAssociateImageFiles(CScore& score, QWidget* parent);
