#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "harness/Driver.h"

// Where the program puts logical pixels on the device, written here from its rule's words
// rather than taken from the program: the logical edge L lies at the device edge
// ceil(L x Ratio), a product within a millionth of a whole number counting as that number. A
// logical pixel is covered by the device pixels between its edges, or, where there are none, as
// there may be below a ratio of 1, by the one device pixel its left edge lies on; a device pixel
// covering several shows the darkest of them, the first where two are as dark, and a press on
// it lands on the first. Edges are counted from the client area's top-left corner, so the
// image, at (ImageLeft, ImageTop) of it, is placed by the same edges.
int DeviceEdge(int Logical, double Ratio);
// The first device pixel that covers a logical pixel.
int CoveringPixel(int Logical, double Ratio);
// The first logical pixel that a device pixel covers, the one a press on it lands on.
int LogicalShown(int Device, double Ratio);
// The image's top-left device pixel, relative to the client area's, across and down.
int ImageDeviceOrigin(double Ratio);

// The device pixels that cover the image pixel (X, Y), relative to the image's top-left device
// pixel.
TScreenRect ImagePixelArea(int X, int Y, double Ratio);
// The image's size on the screen in device pixels.
int ImageSide(double Ratio);

// The image's picture (ImageSize x ImageSize image pixels) as a screen at this ratio shows it,
// every device pixel of it.
TRgbImage ExpectedAtRatio(const std::vector<std::uint32_t>& Picture, double Ratio);

// A device-resolution shot of the image read back as one value per image pixel, from the
// middle of each image pixel's block. For screens that a compositor scales itself, where only
// the middles are sure, and which are never below a ratio of 1.
std::vector<std::uint32_t> SampleImage(const TRgbImage& Shot, double Ratio);

// How many pixels of Shot differ from Expected, every one of them compared; a shot of another
// size differs in all of its pixels.
int WrongPixels(const TRgbImage& Shot, const TRgbImage& Expected);

// The top-left of the first place in Shot, scanning row by row, that shows Picture at this
// ratio, relative to the shot's own top-left, every device pixel compared.
std::optional<TScreenPoint> FindPicture(const TRgbImage& Shot,
                                        const std::vector<std::uint32_t>& Picture, double Ratio);
