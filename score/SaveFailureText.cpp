/*
 * Turns what a writer reports after a failed save into the explanation shown to the user.
 * SaveFailureText first has DescribeLongStaff match the writer's over-long record to a staff of
 * the score. When no staff matches, it uses the writer's error text, and a fixed phrase when that
 * is empty too. The fate of the file on disk is appended in every case.
 */
#include "score/SaveFailureText.h"

#include "core/EnfStream.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"

namespace {

// `value` with a comma between each group of three digits: 157,426.
std::string GroupedNumber(std::size_t value)
{
    std::string digits = std::to_string(value);
    // Commas go in from the right, so an insertion never shifts a position still to come: 1234567
    // gets one at 4, then one at 1. The signed index ends the loop at once for three digits or
    // fewer.
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    return digits;
}

// The staff whose record was too long, in the words of the staff list, or empty when the record was no staff's.
std::string DescribeLongStaff(const CScore& score, const CEnfWriter::TLongRecord& record)
{
    for (int p = 0; p < score.GetPartCount(); ++p) {
        const CPart& part = *score.GetPart(p);
        const CSystemManager* grid = part.GetSystemManager();
        for (int s = 0; grid && s < grid->GetStaffCount(); ++s) {
            const CStaff& staff = *grid->GetStaff(s);
            // Id and tag must both match; a long record that belongs to no staff ends in the empty
            // result, which makes the caller fall back.
            if (staff.GetId() != record.id || staff.GetTag() != record.tag)
                continue;
            std::string text = "staff " + std::to_string(s + 1);
            if (const std::string name = staff.GetName(); !name.empty())
                text += " (\"" + name + "\")";
            if (!part.GetName().empty())
                text += " of part \"" + part.GetName() + "\"";
            return text + " lists " + GroupedNumber(static_cast<std::size_t>(staff.GetMeasureCount())) +
                   " measures and " + GroupedNumber(static_cast<std::size_t>(staff.GetSpanningCount())) +
                   " slurs, ties, hairpins and other spanning objects in its record, which makes it " +
                   GroupedNumber(record.length) + " bytes long; a record of the file holds at most " +
                   GroupedNumber(kEnfMaxLength) + " bytes";
        }
    }
    return {};
}

}  // namespace

std::string SaveFailureText(const CScore& score, const CEnfWriter& writer, bool fileExisted)
{
    std::string why;
    // A length of 0 means that no record was too long.
    if (writer.GetLongRecord().length > 0)
        why = DescribeLongStaff(score, writer.GetLongRecord());
    if (why.empty())
        why = writer.GetError().empty() ? std::string("the file could not be written") : writer.GetError();
    return why + (fileExisted ? "; the file already on disk was left as it was" : "; no file was written");
}
