/*
 * Works out page formats in whole page units: sizes from paper types, pixels or old dot lengths,
 * margins from presets or centring, and the texts that lists show. The setters write the fields
 * without holding them in range, while both readers pass what a file gave through HoldInRange. A
 * preset takes its size through SetPaper and then sets its own margins. Write and Read must keep
 * the same field order, as the stream carries no field tags. The description methods without an
 * argument look up the unit preference and call the ones that take it.
 */
#include "score/PageLayout.h"

#include <algorithm>
#include <cstdio>

#include "platform/Strings.h"
#include "core/EnfStream.h"
#include "core/SettingsOwners.h"

namespace {

constexpr std::int32_t kUnitsPerInch = 9144;
constexpr std::int32_t kUnitsPerMillimetre = 360;
constexpr std::int32_t kDefaultWidth = 77724;    // 8.5 in
constexpr std::int32_t kDefaultHeight = 100584;  // 11 in
constexpr std::int32_t kDefaultMargin = 4572;    // 0.5 in
constexpr std::int32_t kPresetMargin = 6858;     // 0.75 in
constexpr std::int32_t kHeaderTopMargin = 22860; // 2.5 in
constexpr std::int32_t kBindingMargin = 13716;   // 1.5 in
constexpr std::int32_t kOldDefaultResolution = 300;
constexpr std::int32_t kMetricUnitsPreference = 48;

// The preference is asked at every call, so a change shows in the next description; 0 or below
// means inches.
bool MetricUnits()
{
    return AppProperties().GetOptionInt(kMetricUnitsPreference) > 0;
}

// Portrait width and height of a paper type.
void PaperSize(std::int32_t paperType, std::int32_t& width, std::int32_t& height)
{
    switch (paperType) {
    case CPageLayout::kA4:
        width = 75600, height = 106920;
        return;
    case CPageLayout::kLegal:
        width = 77724, height = 128016;
        return;
    // Custom and absent paper types land here too and get the Letter size.
    default:
        width = kDefaultWidth, height = kDefaultHeight;
    }
}

std::string Format(const char* format, double a, double b)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string FormatInt(const char* format, int a, int b)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

CPageLayout::CPageLayout()
{
    // The fields set in Reset have no initialisers in the class, so a new object depends on this
    // call for their first values.
    Reset();
}

void CPageLayout::Reset()
{
    width = kDefaultWidth;
    height = kDefaultHeight;
    topMargin = bottomMargin = leftMargin = rightMargin = kDefaultMargin;
    paperType = kNoPaper;
    orientation = kNoOrientation;
    // Lies outside the slots 0 to 3 that CPageTemplates::SetAt gives out.
    slot = 5;
}

void CPageLayout::SetSizeFromPixels(std::int32_t widthPixels, std::int32_t heightPixels, std::int32_t dotsPerInch)
{
    if (dotsPerInch <= 0)
        return;
    // The product needs 64 bits: above 234851 pixels it no longer fits in 32. For example, 2550
    // pixels at 300 dots per inch give 2550 * 9144 / 300 = 77724, which is 8.5 inches.
    width = static_cast<std::int32_t>(std::int64_t(widthPixels) * kUnitsPerInch / dotsPerInch);
    height = static_cast<std::int32_t>(std::int64_t(heightPixels) * kUnitsPerInch / dotsPerInch);
}

void CPageLayout::SetWidthCentred(std::int32_t newWidth)
{
    // Half of what the new width leaves beside the printable width, so it must be worked out
    // before `width` changes. From 77724 with margins of 4572 the printable width is 68580; a new
    // width of 75600 gives margins of 3510. They turn negative when the printable width exceeds
    // the new one.
    leftMargin = rightMargin = (newWidth + leftMargin + rightMargin - width) / 2;
    width = newWidth;
}

void CPageLayout::SetHeightCentred(std::int32_t newHeight)
{
    topMargin = bottomMargin = (newHeight + topMargin + bottomMargin - height) / 2;
    height = newHeight;
}

void CPageLayout::SetPaper(std::int32_t newPaperType, std::int32_t newOrientation)
{
    paperType = newPaperType;
    orientation = newOrientation;
    // Without a definite orientation the present width and height stay, so a size set beforehand
    // survives this call.
    if (orientation != kPortrait && orientation != kLandscape)
        return;
    PaperSize(paperType, width, height);
    if (orientation == kLandscape)
        std::swap(width, height);
}

void CPageLayout::ApplyAdjustments()
{
    // The adjustments keep their values, so a second call would move the margins again.
    // CPageTemplates therefore applies them to a fresh copy.
    topMargin += topAdjustment;
    bottomMargin += bottomAdjustment;
}

void CPageLayout::SetPreset(int n)
{
    if (n < 0 || n >= kPresetCount)
        return;
    // Groups of four: A4, Letter, Legal portrait, then the same in landscape.
    static constexpr std::int32_t kGroupPaper[] = {kA4, kLetter, kLegal, kA4, kLetter, kLegal};
    // Preset 14, for example, is group 3 and kind 2: a left page on A4 landscape, with the wide
    // margin on its right.
    const int group = n / 4;
    const int kind = n % 4;  // 0 header, 1 centred, 2 left, 3 right
    const bool legal = kGroupPaper[group] == kLegal;
    SetPaper(kGroupPaper[group], group < 3 ? kPortrait : kLandscape);
    topMargin = bottomMargin = leftMargin = rightMargin = kPresetMargin;
    // Kind 1 matches no branch and keeps four equal margins. Legal pages take the wide margin on
    // the opposite side from A4 and Letter.
    if (kind == 0)
        topMargin = kHeaderTopMargin;
    else if (kind == 2)
        (legal ? leftMargin : rightMargin) = kBindingMargin;
    else if (kind == 3)
        (legal ? rightMargin : leftMargin) = kBindingMargin;
    name = platform::LoadString(46028 + kind);
}

bool CPageLayout::operator==(const CPageLayout& other) const
{
    // The name counts, so a renamed copy of a built-in layout is no longer equal to it.
    return width == other.width && height == other.height && topMargin == other.topMargin &&
           bottomMargin == other.bottomMargin && leftMargin == other.leftMargin &&
           rightMargin == other.rightMargin && paperType == other.paperType &&
           topAdjustment == other.topAdjustment && bottomAdjustment == other.bottomAdjustment &&
           orientation == other.orientation && name == other.name;
}

void CPageLayout::Write(CEnfWriter& writer) const
{
    for (const std::int32_t value : {width, height, topMargin, bottomMargin, leftMargin, rightMargin})
        writer.WriteReversed(value, 4);
    writer.WriteReversed(paperType, 1);
    writer.WriteReversed(orientation, 1);
    writer.WriteStdString(name);
    writer.WriteReversed(slot, 1);
    writer.WriteReversed(topAdjustment, 4);
    writer.WriteReversed(bottomAdjustment, 4);
}

bool CPageLayout::Read(CEnfReader& reader, std::uint16_t version)
{
    // The short form has 2-byte unsigned margins and ends after the slot; the adjustments then
    // keep the values the object already had.
    const bool full = version >= kFullFormVersion;
    reader.ReadReversed(width, 4);
    reader.ReadReversed(height, 4);
    for (std::int32_t* margin : {&topMargin, &bottomMargin, &leftMargin, &rightMargin}) {
        if (full) {
            reader.ReadReversed(*margin, 4);
        } else {
            std::uint16_t shortMargin = 0;
            reader.ReadReversed(shortMargin, 2);
            *margin = shortMargin;
        }
    }
    paperType = reader.ReadU8();
    orientation = reader.ReadU8();
    name = reader.ReadStdString();
    slot = reader.ReadU8();
    if (full) {
        reader.ReadReversed(topAdjustment, 4);
        reader.ReadReversed(bottomAdjustment, 4);
    }
    HoldInRange();
    return !reader.HasFailed();
}

void CPageLayout::HoldInRange()
{
    for (std::int32_t* length : {&width, &height})
        *length = std::clamp(*length, 0, kMaxLength);
    for (std::int32_t* length :
         {&topMargin, &bottomMargin, &leftMargin, &rightMargin, &topAdjustment, &bottomAdjustment})
        *length = std::clamp(*length, -kMaxLength, kMaxLength);
}

bool CPageLayout::ReadOld(CEnfReader& reader, std::int32_t& dotsPerInch)
{
    reader.ReadU16();
    const std::int32_t oldOrientation = reader.ReadU16();
    reader.ReadU16();
    dotsPerInch = reader.ReadU16();
    reader.ReadU16();
    std::int32_t dots[6];
    for (std::int32_t& value : dots)
        value = reader.ReadU16();
    // Checked before the first field is assigned, so data that ends early leaves the format
    // unchanged, though `dotsPerInch` has been written by then.
    if (reader.HasFailed())
        return false;
    // A resolution of 0 would divide by zero: the usual scanning resolution stands in.
    const std::int32_t resolution = dotsPerInch > 0 ? dotsPerInch : kOldDefaultResolution;
    dotsPerInch = resolution;
    auto units = [resolution](std::int32_t value) {
        return static_cast<std::int32_t>(std::int64_t(value) * kUnitsPerInch / resolution);
    };
    orientation = oldOrientation;
    width = units(dots[0]);
    height = units(dots[1]);
    topMargin = units(dots[2]);
    bottomMargin = units(dots[3]);
    leftMargin = units(dots[4]);
    rightMargin = units(dots[5]);
    // A tiny resolution can give huge lengths: 65535 dots at 1 per inch make 599252040 units,
    // which are cut to kMaxLength here.
    HoldInRange();
    return true;
}

std::string CPageLayout::GetDescription() const
{
    return GetDescription(MetricUnits());
}

std::string CPageLayout::GetSizeDescription() const
{
    return GetSizeDescription(MetricUnits());
}

std::string CPageLayout::GetDescription(bool metric) const
{
    std::string text = name;
    switch (paperType) {
    case kA4:
        text += " (A4";
        break;
    case kLetter:
        text += " (Letter";
        break;
    case kLegal:
        text += " (Legal";
        break;
    case kCustom:
        // Millimetres are cut to whole numbers here, while GetSizeDescription keeps one decimal: a
        // width of 77724 reads 215 here and 215.9 there.
        text += " (" + (metric ? FormatInt("%d x %d mm", width / kUnitsPerMillimetre, height / kUnitsPerMillimetre)
                               : Format("%.1lf x %.1lf in.", double(width) / kUnitsPerInch,
                                        double(height) / kUnitsPerInch));
        break;
    default:
        break;
    }
    if (orientation == kLandscape)
        text += ", " + platform::LoadString(46006) + ")";
    else if (orientation == kPortrait)
        text += ", " + platform::LoadString(46005) + ")";
    else
        text += ")";
    return text;
}

std::string CPageLayout::GetSizeDescription(bool metric) const
{
    std::string text = metric ? Format("%.1lf x %.1lf mm", width / 360.0, height / 360.0)
                              : Format("%.1lf x %.1lf in.", width / 9144.0, height / 9144.0);
    std::string suffix = paperType == kA4       ? " (A4, "
                         : paperType == kLetter ? " (Letter, "
                         : paperType == kLegal  ? " (Legal, "
                                                : " (";
    suffix += orientation == kPortrait ? "Portrait)" : orientation == kLandscape ? "Landscape)" : ")";
    // With neither a known paper nor an orientation the suffix is just empty parentheses, which
    // are left off.
    if (suffix != " ()")
        text += suffix;
    return text;
}
