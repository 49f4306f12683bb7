// The pictures of the built-in particle shapes, drawn procedurally.
#pragma once

#include <vector>

#include "resources/BM32_Bitmap.h"

constexpr int kParticleShapeCount = 14;
constexpr int kParticleShapeSize = 64;

// kParticleShapeCount + 1 pictures of kParticleShapeSize × kParticleShapeSize pixels.
// Picture 0: the common base (plain opaque white, so a particle's colour shows unchanged).
// Pictures 1 to 14: the shapes pixel, disk, square, line, star, circle, ring, sphere, flare,
// spark, explosion, cloud, smoke, snow, in that order, each as a grey-level mask: opaque, with
// the shape's coverage as the grey level (black = transparent, white = fully covered).
// Every shape is centred on the point between pixels 31 and 32, the sprite's origin (32, 32)
// at pixel resolution. The same pictures come out on every call.
std::vector<TBitmap32> ParticleShapePictures();
