#include "tests/support/ScoreDrawing.h"

#include "score/Score.h"

namespace testsupport {

void GenerateRecognitionScore(CScore&, const TRecognitionScoreOptions&) {}

std::vector<ImgBitmapPtr> DrawScore(CScore&, const TDrawScoreOptions&) { return {}; }

bool WritePagesTiff(const std::vector<ImgBitmapPtr>&, const std::string&) { return false; }

}  // namespace testsupport
