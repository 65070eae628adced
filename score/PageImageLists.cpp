/*
 * Gathers the page-image lists by value, so that entry p of the result belongs to part p.
 */
#include "score/PageImageLists.h"

#include "score/Part.h"
#include "score/Score.h"

std::vector<CPageImageList> GetPageImageLists(const CScore& score)
{
    std::vector<CPageImageList> lists;
    lists.reserve(static_cast<std::size_t>(score.GetPartCount()));
    for (int p = 0; p < score.GetPartCount(); ++p)
        lists.push_back(score.GetPart(p)->GetPageImages());
    return lists;
}
