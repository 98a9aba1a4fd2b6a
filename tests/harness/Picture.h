#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tests/harness/Driver.h"

// The device pixel where a logical position lands at a device ratio: the one under it, so
// that a position in the middle of a logical pixel lands inside that pixel's block at any
// ratio, whole or fractional.
int DevicePixel(double Logical, double Ratio);

// The image's picture (ImageSize x ImageSize image pixels) as a screen at this ratio shows it:
// each device pixel shows the image pixel under its middle, as nearest-neighbour scaling gives;
// at a whole ratio each image pixel is a Ratio x Ratio block. Where a device pixel's middle
// lies exactly on the edge between two image pixels (at 1.5, every third one), renderers
// differ over the side they take (Qt takes the left), so at a fractional ratio compare the
// sampled middles of SampleImage rather than every device pixel.
TRgbImage ExpectedAtRatio(const std::vector<std::uint32_t>& Picture, double Ratio);

// A device-resolution shot of the image scaled back to one value per image pixel by sampling
// the middle of each image pixel's block.
std::vector<std::uint32_t> SampleImage(const TRgbImage& Shot, double Ratio);

// How many pixels of Shot differ from Expected, every one of them compared; a shot of another
// size differs in all of its pixels.
int WrongPixels(const TRgbImage& Shot, const TRgbImage& Expected);

// The top-left of the first place in Shot, scanning row by row, that shows Picture at this
// ratio, relative to the shot's own top-left: every device pixel compared at a whole ratio, and
// at a fractional one the middle device pixel of each image pixel, which finds the first of
// the places a device pixel apart that show the same middles.
std::optional<TScreenPoint> FindPicture(const TRgbImage& Shot,
                                        const std::vector<std::uint32_t>& Picture, double Ratio);
