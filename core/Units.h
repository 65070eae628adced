#pragma once

// Length units, paper sizes and the default loudness of dynamics marks.

// Units of ConvertLength.
enum LengthUnit : int { kUnitPixels = 0, kUnitInches = 1, kUnitMetres = 2 };

// Converts a length between pixels at `resolution` dots per inch, inches and metres. The same unit gives the
// value itself; an unknown unit gives 0, and so does a conversion from pixels at a resolution of 0.
double ConvertLength(double value, int fromUnit, int toUnit, double resolution);

// The paper sizes in inches by index: 0 Letter 8.5 × 11, 1 A4 8.284 × 11.716, 2 Legal 8.5 × 14, 3 custom
// 8.5 × 11. An index outside 0 to 3 gives Letter.
double GetPaperWidth(int index);
double GetPaperHeight(int index);

// The MIDI velocity of a dynamics mark by its kind (3 ppp ... 10 fff, 13 pppp, 14 ffff, 15 fp); kinds 0 to 2 give
// 0, any kind outside 0 to 15 gives 85.
int GetDefaultDynamicVelocity(int kind);
