/*
 * Keeps an instance's two motion forms in step. Setting hspeed or vspeed recomputes speed and
 * direction, and setting speed or direction recomputes the components. Each setter does nothing
 * when the value is unchanged. Direction is in degrees, and 90 gives a negative vspeed because the
 * sine is negated. Results within 0.0001 of a whole number snap to it, and direction is kept in
 * [0, 360).
 */
#include "code/Instance_Class.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Values within 0.0001 of a whole number are taken as that number, so motion set from
// angles comes out exact (speed 1 at 90 degrees gives hspeed 0, not 6e-17).
double Snap(double v) {
    const double r = std::round(v);
    return std::fabs(v - r) < 0.0001 ? r : v;
}

}  // namespace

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
    // Wraps any angle into [0, 360): -90 becomes 270 and 450 becomes 90.
    direction = d - 360 * std::floor(d / 360);
    UpdateComponents();
}

void CInstance::MotionAdd(double amount, double dir) {
    hspeed += std::cos(dir * kPi / 180) * amount;
    vspeed -= std::sin(dir * kPi / 180) * amount;
    UpdateSpeedDirection();
}

void CInstance::ApplyFrictionAndGravity() {
    if (friction != 0) {
        // Friction moves speed toward zero but never past it: speed 0.3 with friction 0.5 gives 0,
        // not -0.2.
        const double n = speed > 0 ? speed - friction : speed + friction;
        if ((speed > 0 && n < 0) || (speed < 0 && n > 0)) SetSpeed(0);
        else if (speed != 0) SetSpeed(n);
    }
    // Gravity is added after friction, so it is not reduced in the step it is applied.
    if (gravity != 0) MotionAdd(gravity, gravityDirection);
}

void CInstance::UpdateComponents() {
    hspeed = Snap(std::cos(direction * kPi / 180) * speed);
    vspeed = Snap(-std::sin(direction * kPi / 180) * speed);
}

void CInstance::UpdateSpeedDirection() {
    // With no horizontal part atan2 is skipped: straight down is 270, straight up 90, and a
    // standstill 0.
    if (hspeed == 0) {
        direction = vspeed > 0 ? 270 : vspeed < 0 ? 90 : 0;
    } else {
        const double d = std::atan2(vspeed, hspeed) * 180 / kPi;
        // atan2 gives a negative angle for upward motion, which is negated: hspeed 1, vspeed -1
        // gives -45, so 45. Downward motion maps to 360-d: vspeed 1 gives 315.
        direction = d > 0 ? 360 - d : -d;
    }
    direction = Snap(direction);
    direction -= 360 * std::floor(direction / 360);
    speed = Snap(std::sqrt(hspeed * hspeed + vspeed * vspeed));
}
