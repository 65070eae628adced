/*
 * Tags widgets with their control ids and converts dialog units to pixels from the measured size
 * of a font. Both conversions share one rounding rule, and sizes are converted as a rectangle at
 * the origin.
 */
#include "platform/Controls.h"

#include <QFontMetrics>
#include <QVariant>

namespace platform {

namespace {
constexpr const char* kControlIdProperty = "ctrlId";
}

void SetControlId(QWidget* control, int id)
{
    control->setProperty(kControlIdProperty, id);
}

int ControlId(const QWidget* control)
{
    const QVariant id = control->property(kControlIdProperty);
    return id.isValid() ? id.toInt() : 0;
}

namespace {

// The base units of a font: average width of the Latin letters (rounded) and the line height.
QSize BaseUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int letters = metrics.horizontalAdvance(alphabet);
    // Halving after adding one rounds the average: 351 pixels for the 52 letters give 13, then 7.
    return {(letters / 26 + 1) / 2, metrics.height()};
}

int Scale(int value, int base, int divisor)
{
    // Adding half the divisor rounds to nearest for values of zero or more: 5 units at base 7 give
    // 37 / 4 = 9.
    return (value * base + divisor / 2) / divisor;
}

}  // namespace

QRect DialogUnitsToPixels(const QFont& font, const QRect& units)
{
    const QSize base = BaseUnits(font);
    const int left = Scale(units.left(), base.width(), 4);
    const int top = Scale(units.top(), base.height(), 8);
    // The far edges are scaled and the size taken as the difference, so controls that touch in
    // units also touch in pixels.
    const int right = Scale(units.left() + units.width(), base.width(), 4);
    const int bottom = Scale(units.top() + units.height(), base.height(), 8);
    return {left, top, right - left, bottom - top};
}

QSize DialogUnitsToPixels(const QFont& font, const QSize& units)
{
    return DialogUnitsToPixels(font, QRect(QPoint(0, 0), units)).size();
}

}  // namespace platform
