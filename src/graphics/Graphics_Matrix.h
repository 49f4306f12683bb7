// Matrix helpers of the drawing code: left-handed look-at, orthographic and perspective
// projections, translation, scaling, rotations and the product. Row-vector convention: a
// point p is transformed as p × M; m[row * 4 + column].
#pragma once

struct RMatrix {
    float m[16];
};

RMatrix MatrixIdentity();
RMatrix MatrixMultiply(const RMatrix& a, const RMatrix& b);
RMatrix MatrixTranslation(float x, float y, float z);
RMatrix MatrixScaling(float x, float y, float z);
RMatrix MatrixRotationX(float angle);
RMatrix MatrixRotationY(float angle);
RMatrix MatrixRotationZ(float angle);
RMatrix MatrixRotationAxis(float x, float y, float z, float angle);
RMatrix MatrixLookAtLH(const float eye[3], const float at[3], const float up[3]);
RMatrix MatrixOrthoLH(float w, float h, float zn, float zf);
RMatrix MatrixPerspectiveLH(float w, float h, float zn, float zf);
RMatrix MatrixPerspectiveFovLH(float fovy, float aspect, float zn, float zf);

// The 2D camera over the room rectangle (x, y, w, h) turned by `angle` degrees: room y grows
// downwards; orthographic with depths -15999 to 16000 visible, or in perspective.
void MatrixCamera2D(double x, double y, double w, double h, double angle, bool perspective, RMatrix& view,
                    RMatrix& projection);
