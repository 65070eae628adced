/*
 * Builds the diagnostic texts of the exceptions that carry numbers, as a class name with the
 * values in brackets.
 */
#include "recognition/LocExc.h"

std::string CLocExc_BadNum::Describe() const
{
    return DescribeAs("CLocExc_BadNum");
}

// Subclasses pass their own name, so a stave index of 70 gives "CLocExc_BadNumStave(70)".
std::string CLocExc_BadNum::DescribeAs(const char* name) const
{
    return std::string(name) + "(" + std::to_string(m_index) + ")";
}

std::string CLocExc_BadRect::Describe() const
{
    return "CLocExc_BadRect(" + std::to_string(m_left) + "," + std::to_string(m_top) + "," + std::to_string(m_right) +
           "," + std::to_string(m_bottom) + ")";
}
