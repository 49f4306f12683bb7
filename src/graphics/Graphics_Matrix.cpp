/*
 * Builds 4×4 float matrices for the drawing code. The elementary transforms start from the
 * identity and overwrite only the cells they change. The view and projection builders fill all
 * sixteen cells directly. MatrixCamera2D combines MatrixLookAtLH with an orthographic or
 * perspective projection to frame a 2D room rectangle. Translation sits in row 3 (cells 12 to 14),
 * so MatrixMultiply(a, b) applies a first and then b to a row vector; no state is kept between
 * calls.
 */
#include "graphics/Graphics_Matrix.h"

#include <cmath>

RMatrix MatrixIdentity() { return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }

// Row-by-column product r[i][j] = Σk a[i][k]·b[k][j], summed in float; every cell of r is written.
RMatrix MatrixMultiply(const RMatrix& a, const RMatrix& b) {
    RMatrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[i * 4 + k] * b.m[k * 4 + j];
            r.m[i * 4 + j] = s;
        }
    return r;
}

RMatrix MatrixTranslation(float x, float y, float z) {
    RMatrix r = MatrixIdentity();
    r.m[12] = x, r.m[13] = y, r.m[14] = z;
    return r;
}

RMatrix MatrixScaling(float x, float y, float z) {
    RMatrix r = MatrixIdentity();
    r.m[0] = x, r.m[5] = y, r.m[10] = z;
    return r;
}

// Angles are radians and rotate y toward z: for a = π/2, (0, 1, 0) maps to (0, 0, 1).
RMatrix MatrixRotationX(float a) {
    RMatrix r = MatrixIdentity();
    const float c = std::cos(a), s = std::sin(a);
    r.m[5] = c, r.m[6] = s, r.m[9] = -s, r.m[10] = c;
    return r;
}

RMatrix MatrixRotationY(float a) {
    RMatrix r = MatrixIdentity();
    const float c = std::cos(a), s = std::sin(a);
    r.m[0] = c, r.m[2] = -s, r.m[8] = s, r.m[10] = c;
    return r;
}

// For a = π/2, (1, 0, 0) maps to (0, 1, 0).
RMatrix MatrixRotationZ(float a) {
    RMatrix r = MatrixIdentity();
    const float c = std::cos(a), s = std::sin(a);
    r.m[0] = c, r.m[1] = s, r.m[4] = -s, r.m[5] = c;
    return r;
}

// The axis is normalised first; a zero axis is left as it is, which leaves only cos(a) on the
// diagonal.
RMatrix MatrixRotationAxis(float x, float y, float z, float a) {
    const float len = std::sqrt(x * x + y * y + z * z);
    if (len > 0) x /= len, y /= len, z /= len;
    const float c = std::cos(a), s = std::sin(a), t = 1 - c;
    RMatrix r = MatrixIdentity();
    r.m[0] = t * x * x + c, r.m[1] = t * x * y + s * z, r.m[2] = t * x * z - s * y;
    r.m[4] = t * x * y - s * z, r.m[5] = t * y * y + c, r.m[6] = t * y * z + s * x;
    r.m[8] = t * x * z + s * y, r.m[9] = t * y * z - s * x, r.m[10] = t * z * z + c;
    return r;
}

namespace {
void Normalize(float v[3]) {
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0) v[0] /= len, v[1] /= len, v[2] /= len;
}
void Cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
}  // namespace

// The columns hold the camera basis and row 3 holds the negated dot products, so eye maps to the
// origin and at lands on +z at its distance from eye.
RMatrix MatrixLookAtLH(const float eye[3], const float at[3], const float up[3]) {
    float z[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
    Normalize(z);
    float x[3], y[3];
    Cross(up, z, x);
    Normalize(x);
    Cross(z, x, y);
    return {{x[0], y[0], z[0], 0, x[1], y[1], z[1], 0, x[2], y[2], z[2], 0, -Dot(x, eye), -Dot(y, eye), -Dot(z, eye),
             1}};
}

// Depth maps as (z − zn) / (zf − zn): zn goes to 0 and zf to 1; x in ±w/2 maps to ±1.
RMatrix MatrixOrthoLH(float w, float h, float zn, float zf) {
    return {{2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, 1 / (zf - zn), 0, 0, 0, zn / (zn - zf), 1}};
}

// Cell 11 copies view z into w, so after the divide zn maps to depth 0 and zf to 1.
RMatrix MatrixPerspectiveLH(float w, float h, float zn, float zf) {
    return {{2 * zn / w, 0, 0, 0, 0, 2 * zn / h, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, zn * zf / (zn - zf), 0}};
}

RMatrix MatrixPerspectiveFovLH(float fovy, float aspect, float zn, float zf) {
    // ys is the cotangent of half the field of view, e.g. fovy = π/2 gives ys 1 and xs 1/aspect.
    const float ys = 1 / std::tan(fovy / 2), xs = ys / aspect;
    return {{xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0}};
}

void MatrixCamera2D(double x, double y, double w, double h, double angle, bool perspective, RMatrix& view,
                    RMatrix& projection) {
    // The angle is negated into radians, and the up vector tilts with it. In perspective the eye
    // stands w in front of the centre, and the 1 × h/w near plane at distance 1 makes the w × h
    // rectangle at depth 0 span exactly ±1. The orthographic height is passed negated.
    const double a = -angle * M_PI / 180.0;
    const float up[3] = {static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a)), 0};
    const float target[3] = {static_cast<float>(x + w / 2), static_cast<float>(y + h / 2), 0};
    const float eye[3] = {target[0], target[1], perspective ? static_cast<float>(-w) : -16000.0f};
    view = MatrixLookAtLH(eye, target, up);
    projection = perspective ? MatrixPerspectiveLH(1, static_cast<float>(h / w), 1, 32000)
                             : MatrixOrthoLH(static_cast<float>(w), static_cast<float>(-h), 1, 32000);
}
