/*
 * Lets the user change a copy of the score's image associations in a dialog and writes back the
 * records that differ, comparing the old and new lists entry by entry.
 */
#include "dialogs/associate/AssociateCommand.h"

#include "dialogs/associate/AssociateDlg.h"
#include "score/Score.h"

namespace {

bool SameImage(const TImageAssociation& a, const TImageAssociation& b)
{
    return a.imageFile == b.imageFile && a.imagePage == b.imagePage;
}

}  // namespace

bool RunAssociateImageFiles(CScore& score, QWidget* parent)
{
    CImageAssociationList before;
    score.AssociatePageImages(before);
    CAssociateDlg dialog(parent);
    dialog.SetAssociations(before, score.GetPartCount());
    if (dialog.DoModal() != QDialog::Accepted)
        return false;
    // Records the user left alone are not stored again: storing reloads the page's picture.
    bool changed = false;
    const CImageAssociationList& after = dialog.GetAssociations();
    for (std::size_t i = 0; i < after.size(); ++i) {
        const TImageAssociation& record = after[i];
        if (record.pageCount <= 0 || (i < before.size() && SameImage(record, before[i])))
            continue;
        // Image pages count from 1 in a record but from 0 in this call, so image page 3 is passed
        // as 2.
        score.SetPartPageImageEntry(record.part, record.page, record.imageFile, record.imagePage - 1);
        changed = true;
    }
    return changed;
}
