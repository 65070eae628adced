#pragma once

// Pixel operations of the image library on `ImgBitmap` records: grey levels to bilevel at an automatic
// threshold, reductions for display, inversion, cropping and rotation. Every operation that makes a new image
// copies the source resolution through the dpi view, writes every pixel and leaves the row padding zero; it
// returns the allocation's code (or null) and leaves its source unchanged.

#include <cstdint>

struct ImgBitmap;

// Thresholds and grey levels.
void ImgGreyHistogram(double histogram[256], const ImgBitmap* grey);
int ImgAutoThreshold(const ImgBitmap* grey);
int ImgGreyToBilevel(ImgBitmap* destination, const ImgBitmap* grey, int threshold);
int ImgThresholdInPlace(ImgBitmap* image, int threshold);
int ImgRgbToGrey(ImgBitmap* destination, const ImgBitmap* rgb);
ImgBitmap* ImgRgbToGreyReplace(ImgBitmap* rgb);  // frees its source in every case
double ImgBlackRatio(const ImgBitmap* bilevel);

// Reductions.
int ImgHalveToGrey(ImgBitmap* destination, const ImgBitmap* bilevel);
int ImgReduceToGrey(ImgBitmap* destination, const ImgBitmap* bilevel, int newWidth, int newHeight);
ImgBitmap* ImgReduceToBilevel(const ImgBitmap* bilevel, int newWidth, int newHeight, int threshold);

// Inversion and cropping.
int Invert(ImgBitmap* image);
int ImgInvertInPlace(ImgBitmap* image);
ImgBitmap* ImgCopyRect(const ImgBitmap* image, int x, int y, int width, int height);

// Rotation. `Rotate` makes a new image large enough for the whole turned page (a positive angle turns the
// content counter-clockwise on screen) and records the transform in its geometry; `ShearRotateDib` turns the
// pixels of a DIB in place by three shears, keeping its size (a positive angle turns clockwise).
int Rotate(ImgBitmap* destination, const ImgBitmap* source, double degrees, bool fill);
int ImgRotateInPlace(ImgBitmap* image, double degrees);
int RotateQuarterLeft(ImgBitmap* destination, const ImgBitmap* source);
int RotateQuarterRight(ImgBitmap* destination, const ImgBitmap* source);
int RotateHalfTurn(ImgBitmap* destination, const ImgBitmap* source);
int RotateForward(ImgBitmap* destination, const ImgBitmap* bilevel, double degrees);
int RotateSample(bool fill, ImgBitmap* destination, const ImgBitmap* source, double degrees);
// `pixels` null: the rows follow the header and its colour table. 1, or 0 when `enable` is 0.
int ShearRotateDib(std::uint8_t* header, double degrees, int enable, std::uint8_t* pixels);
int ImgShearRotate(ImgBitmap* image, double degrees, int enable);
