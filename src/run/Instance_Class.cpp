/*
 * Keeps an instance's derived state in step with what it is set to. Each setter stores the value
 * and recomputes what depends on it, skipping the work when the value is unchanged. Position,
 * sprite, mask, scale and angle feed the bounding box. hspeed/vspeed and speed/direction are two
 * views of one motion, and setting either pair recomputes the other. Create resets every field,
 * takes the object's defaults through SetObject, places the instance and then computes the box. A
 * sprite index that names no sprite gives no sprite, and with it the empty box kNoBoundingBox.
 */
#include "run/Instance_Class.h"

#include <algorithm>
#include <cmath>

#include "run/Run_Global.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Values within 0.0001 of a whole number are taken as that number, so motion set from
// angles comes out exact (speed 1 at 90 degrees gives hspeed 0, not 6e-17).
double Snap(double v) {
    const double r = std::round(v);
    return std::fabs(v - r) < 0.0001 ? r : v;
}

// Null unless the index names an existing sprite and also lies inside the sprite array, so the
// indexing below never leaves the array.
const CSprite* SpriteOf(const RGame& game, int32_t index) {
    return ResourceExists(game, kSprites, index) && index < static_cast<int32_t>(game.sprites.size())
               ? &game.sprites[index]
               : nullptr;
}

}  // namespace

// SetObject computes a box at the reset position, so the box is computed again once x and y are
// placed.
void CInstance::Create(const RGame& game, int32_t object, double px, double py, int32_t newId) {
    *this = CInstance();
    SetObject(game, object);
    x = xstart = xprevious = px;
    y = ystart = yprevious = py;
    id = newId;
    ComputeBoundingBox(game);
}

// When the object does not exist, `object` becomes null and the instance keeps its sprite, mask,
// depth and flags.
void CInstance::SetObject(const RGame& game, int32_t index) {
    objectIndex = index;
    object = game.ObjectList().Get(index);
    if (object) {
        SetSprite(game, object->sprite);
        maskIndex = object->mask;
        depth = object->depth;
        solid = object->solid;
        visible = object->visible;
        persistent = object->persistent;
    }
    ComputeBoundingBox(game);
}

void CInstance::SetSprite(const RGame& game, int32_t sprite) {
    spriteIndex = sprite;
    const CSprite* s = SpriteOf(game, sprite);
    // Keeps image_index within the new sprite's frames. With 3 images, 3.2 floors to 3 and resets
    // to 0. With no sprite the count is 0, so any non-negative index resets.
    if (std::floor(imageIndex) >= (s ? s->ImageCount() : 0)) imageIndex = 0;
    ComputeBoundingBox(game);
}

void CInstance::SetMask(const RGame& game, int32_t sprite) {
    maskIndex = sprite;
    ComputeBoundingBox(game);
}

void CInstance::SetPosition(const RGame& game, double px, double py) {
    if (px == x && py == y) return;
    x = px;
    y = py;
    ComputeBoundingBox(game);
}

void CInstance::SetHspeed(double v) {
    if (v == hspeed) return;
    hspeed = v;
    UpdateSpeedDirection();
}

void CInstance::SetVspeed(double v) {
    if (v == vspeed) return;
    vspeed = v;
    UpdateSpeedDirection();
}

void CInstance::SetSpeed(double v) {
    if (v == speed) return;
    speed = v;
    UpdateComponents();
}

void CInstance::SetDirection(double d) {
    if (d == direction) return;
    // Normalised into [0, 360): -90 becomes 270 and 720 becomes 0.
    direction = d - 360 * std::floor(d / 360);
    UpdateComponents();
}

void CInstance::SetXscale(const RGame& game, double v) {
    if (v == imageXscale) return;
    imageXscale = v;
    ComputeBoundingBox(game);
}

void CInstance::SetYscale(const RGame& game, double v) {
    if (v == imageYscale) return;
    imageYscale = v;
    ComputeBoundingBox(game);
}

void CInstance::SetAngle(const RGame& game, double v) {
    if (v == imageAngle) return;
    imageAngle = v;
    ComputeBoundingBox(game);
}

void CInstance::MotionAdd(double amount, double dir) {
    // Degrees counterclockwise with y growing downward, so the sine is subtracted: direction 90
    // with amount 2 lowers vspeed by 2 (upward).
    hspeed += std::cos(dir * kPi / 180) * amount;
    vspeed -= std::sin(dir * kPi / 180) * amount;
    UpdateSpeedDirection();
}

void CInstance::ApplyFrictionAndGravity() {
    // Friction moves speed toward 0 but never past it: speed 0.3 with friction 0.5 gives -0.2,
    // which would reverse the motion, so speed becomes 0. Gravity is then added along its
    // direction.
    if (friction != 0) {
        const double n = speed > 0 ? speed - friction : speed + friction;
        if ((speed > 0 && n < 0) || (speed < 0 && n > 0)) SetSpeed(0);
        else if (speed != 0) SetSpeed(n);
    }
    if (gravity != 0) MotionAdd(gravity, gravityDirection);
}

const CSprite* CInstance::Sprite(const RGame& game) const { return SpriteOf(game, spriteIndex); }

int32_t CInstance::ImageNumber(const RGame& game) const {
    const CSprite* s = SpriteOf(game, spriteIndex);
    return s ? s->ImageCount() : 0;
}

void CInstance::UpdateComponents() {
    hspeed = Snap(std::cos(direction * kPi / 180) * speed);
    vspeed = Snap(-std::sin(direction * kPi / 180) * speed);
}

void CInstance::UpdateSpeedDirection() {
    // With hspeed 0, atan2 is avoided: vspeed 3 gives 270, -3 gives 90, and 0 gives 0. Otherwise
    // the atan2 angle is negated for the downward y: hspeed 1 with vspeed -1 gives -45, so 45;
    // vspeed 1 gives 45, so 315.
    if (hspeed == 0) {
        direction = vspeed > 0 ? 270 : vspeed < 0 ? 90 : 0;
    } else {
        const double d = std::atan2(vspeed, hspeed) * 180 / kPi;
        direction = d > 0 ? 360 - d : -d;
    }
    // Snapping before wrapping turns 359.99999 into 360 and then into 0.
    direction = Snap(direction);
    direction -= 360 * std::floor(direction / 360);
    speed = Snap(std::sqrt(hspeed * hspeed + vspeed * vspeed));
}

// Uses the mask sprite when mask_index is set, else the drawn sprite.
void CInstance::ComputeBoundingBox(const RGame& game) {
    const CSprite* s = SpriteOf(game, maskIndex >= 0 ? maskIndex : spriteIndex);
    if (!s) {
        bboxLeft = bboxTop = bboxRight = bboxBottom = kNoBoundingBox;
        return;
    }
    const double ox = s->xOrigin, oy = s->yOrigin;
    auto round = [](double v) { return static_cast<int32_t>(RoundToInt64(v)); };
    if (imageAngle == 0) {
        // Edges are measured from the origin and scaled. Right and bottom take the pixel after the
        // edge, then step back one: left 0, right 31, origin 16, scale 2 at x 100 gives left 68,
        // right 131. A negative scale mirrors the box, hence the swaps.
        bboxLeft = round(x + imageXscale * (s->left - ox));
        bboxRight = round(x + imageXscale * (s->right - ox + 1) - 1);
        if (bboxRight < bboxLeft) std::swap(bboxLeft, bboxRight);
        bboxTop = round(y + imageYscale * (s->top - oy));
        bboxBottom = round(y + imageYscale * (s->bottom - oy + 1) - 1);
        if (bboxBottom < bboxTop) std::swap(bboxTop, bboxBottom);
        return;
    }
    // Rotated: each axis-aligned extent is the sum of the smallest (or largest) rotated terms of
    // the scaled rectangle's edges.
    const double l = std::min(s->left, s->right), r = std::max(s->left, s->right);
    const double t = std::min(s->top, s->bottom), b = std::max(s->top, s->bottom);
    const double x1 = imageXscale * (l - ox), x2 = imageXscale * (r - ox + 1) - 1;
    const double y1 = imageYscale * (t - oy), y2 = imageYscale * (b - oy + 1) - 1;
    const double c = std::cos(imageAngle * kPi / 180), sn = std::sin(imageAngle * kPi / 180);
    bboxLeft = round(x + std::min(c * x1, c * x2) + std::min(sn * y1, sn * y2));
    bboxRight = round(x + std::max(c * x1, c * x2) + std::max(sn * y1, sn * y2));
    bboxTop = round(y + std::min(c * y1, c * y2) - std::max(sn * x1, sn * x2));
    bboxBottom = round(y + std::max(c * y1, c * y2) - std::min(sn * x1, sn * x2));
}
