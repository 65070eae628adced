#pragma once

// The pictures of a part's scanned pages drawn on the pages' sheets, with the pictures kept by the caller (the
// part keeps its own; a score editor keeps one set per view pane).

#include <vector>

#include <QImage>

class CPart;
class CScorePainter;
class QRect;

// For every page of the part that meets the clip: its scanned image, made at the painter's zoom into the page's
// slot of `pictures` when the slot is empty, on the page sheet; a page without an image gets the bare sheet.
// `pictures` grows to one slot per page when it is short.
void DrawPartPagePictures(const CPart& part, CScorePainter& painter, const QRect& clip, std::vector<QImage>& pictures);
