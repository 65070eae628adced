/*
 * Converts lengths through a factor per pair of units and looks up paper sizes and velocities in
 * fixed tables, with a fallback value for an index outside them.
 */
#include "core/Units.h"

namespace {

constexpr double kMetresPerInch = 0.0254;
constexpr double kInchesPerMetre = 39.37007874015748;

struct PaperSize {
    double width;
    double height;
};

constexpr PaperSize kPapers[] = {{8.5, 11}, {8.284, 11.716}, {8.5, 14}, {8.5, 11}};

const PaperSize& Paper(int index)
{
    return index >= 0 && index < 4 ? kPapers[index] : kPapers[0];
}

}  // namespace

double ConvertLength(double value, int fromUnit, int toUnit, double resolution)
{
    // Checked before anything else: an unknown unit gives 0 even when both are the same, and 0 to
    // 5 would otherwise share the number 5 with inches to metres below.
    const auto known = [](int unit) { return unit >= kUnitPixels && unit <= kUnitMetres; };
    if (!known(fromUnit) || !known(toUnit))
        return 0;
    if (fromUnit == toUnit)
        return value;
    if (fromUnit == kUnitPixels && resolution == 0)
        return 0;  // no pixel size to convert by
    // Numbers each pair of units: inches to metres is 1 * 3 + 2 = 5.
    switch (fromUnit * 3 + toUnit) {
    case kUnitPixels * 3 + kUnitInches: return value / resolution;
    case kUnitInches * 3 + kUnitPixels: return value * resolution;
    case kUnitInches * 3 + kUnitMetres: return value * kMetresPerInch;
    case kUnitMetres * 3 + kUnitInches: return value * kInchesPerMetre;
    // Goes by way of inches: 300 pixels at 150 dots per inch are 2 inches, or 0.0508 metres.
    case kUnitPixels * 3 + kUnitMetres: return value / resolution * kMetresPerInch;
    case kUnitMetres * 3 + kUnitPixels: return value * kInchesPerMetre * resolution;
    default: return 0;
    }
}

double GetPaperWidth(int index)
{
    return Paper(index).width;
}

double GetPaperHeight(int index)
{
    return Paper(index).height;
}

int GetDefaultDynamicVelocity(int kind)
{
    static constexpr int kVelocities[16] = {0, 0, 0, 45, 55, 65, 75, 85, 95, 105, 115, 110, 110, 35, 125, 80};
    return kind >= 0 && kind < 16 ? kVelocities[kind] : 85;
}
