/*
 * Implements the game code's 3D built-in functions over the graphics state: the mode and render
 * states, immediate primitives and vertices, camera projections, the world transformation with its
 * stack, lights, and models kept as lists of records. Each F_ function reads its arguments from
 * `a` and writes a result into `r` where it has one. Templates let the vertex forms, the
 * transformations and the model records share one body each. kFunctions binds each game-code name
 * to its wrapper and argument count, and Register3DFunctions adds that table to the language.
 */
#include "graphics/Function_3D.h"

#include <algorithm>
#include <cmath>

#include "code/Code_Function.h"
#include "code/Code_State.h"
#include "code/Variable_Class.h"
#include "graphics/Graphics_3D.h"
#include "graphics/Graphics_Device.h"
#include "platform/Platform_File.h"

namespace {

// Every built-in here has this signature; the two instance pointers and the argument count go
// unused in this file.
#define FN(name) void name(RGraphicsCalls& g, CInstance*, CInstance*, int32_t, RValue& r, RValue* a)

// Int rounds with RoundToInt. Bool treats 0.5 and above as true, so 0.4 is false.
int32_t Int(const RValue& v) { return RoundToInt(v.real); }
bool Bool(const RValue& v) { return v.real >= 0.5; }
float F(const RValue& v) { return static_cast<float>(v.real); }
// A rotation of game code: degrees counter-clockwise on a screen whose y axis points down.
float Turn(const RValue& v) { return static_cast<float>(-v.real * M_PI / 180.0); }

R3DState& D(RGraphicsCalls& g) { return g.graphics.d3d; }

// --- mode and states -----------------------------------------------------------------------

FN(F_d3d_start) { r.SetReal(Set3DMode(g.graphics, true) ? 1 : 0); }
// As with d3d_start, r is 1 when Set3DMode reports success and 0 otherwise.
FN(F_d3d_end) { r.SetReal(Set3DMode(g.graphics, false) ? 1 : 0); }
// The camera is set again from its stored values, so the new perspective flag applies at once
// instead of at the next camera change.
FN(F_d3d_set_perspective) {
    g.graphics.states.perspective = Bool(a[0]);
    SetCamera2D(g.graphics, g.graphics.camera[0], g.graphics.camera[1], g.graphics.camera[2], g.graphics.camera[3],
                g.graphics.camera[4]);
}
FN(F_d3d_set_hidden) { SetHiddenSurface(g.graphics, Bool(a[0])); }
FN(F_d3d_set_depth) {
    // The depth is limited to -16000..16000, and is always 0 outside 3D mode.
    SetCurrentDepth(g.graphics, g.graphics.states.mode3D ? std::clamp(a[0].real, -16000.0, 16000.0) : 0.0);
}
FN(F_d3d_set_lighting) { SetLighting(g.graphics, Bool(a[0])); }
FN(F_d3d_set_shading) { SetShading(g.graphics, Bool(a[0])); }
FN(F_d3d_set_culling) { SetCulling(g.graphics, Bool(a[0])); }
// Fog takes an on/off flag and a rounded colour, then two real values passed as given.
FN(F_d3d_set_fog) { SetFog(g.graphics, Bool(a[0]), Int(a[1]), a[2].real, a[3].real); }

// --- primitives ------------------------------------------------------------------------------

FN(F_d3d_primitive_begin) { Begin3DPrimitive(g.graphics, Int(a[0]), -1); }
// The untextured begin above passes -1 as its texture.
FN(F_d3d_primitive_begin_texture) { Begin3DPrimitive(g.graphics, Int(a[0]), Int(a[1])); }
FN(F_d3d_primitive_end) { End3DPrimitive(g.graphics); }

// A vertex from arguments: position, then as the form says a normal, texture coordinates
// and a colour with alpha; without a colour, the current drawing colour and alpha.
template <bool Normal, bool Texture, bool Color>
R3DVertex VertexOf(RGraphics& graphics, const RValue* a) {
    // Fields the form does not give keep the zeros set here, and the colour keeps the current
    // drawing colour. Example for d3d_vertex_normal_texture_color: a[0..2] are the position,
    // a[3..5] the normal, a[6..7] u and v, a[8] the colour and a[9] the alpha, ten arguments as
    // its table entry says.
    R3DVertex v{F(a[0]), F(a[1]), F(a[2]), 0, 0, 0, CurrentColor(graphics), 0, 0};
    int k = 3;
    // k counts the arguments already consumed, so each optional part reads after the ones before
    // it.
    if (Normal) v.nx = F(a[k]), v.ny = F(a[k + 1]), v.nz = F(a[k + 2]), k += 3;
    if (Texture) v.u = F(a[k]), v.v = F(a[k + 1]), k += 2;
    // The colour and the alpha are combined into one device colour.
    if (Color) v.color = DeviceColor(Int(a[k]), a[k + 1].real);
    return v;
}
template <bool N, bool T, bool C>
void F_Vertex(RGraphicsCalls& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    Add3DVertex(g.graphics, VertexOf<N, T, C>(g.graphics, a));
}

FN(F_d3d_draw_block) {
    DrawBlock(g.graphics, a[0].real, a[1].real, a[2].real, a[3].real, a[4].real, a[5].real, Int(a[6]), a[7].real, a[8].real);
}
// Cylinder and cone share DrawCylinder; only the last flag differs, and it is true for the cone.
FN(F_d3d_draw_cylinder) {
    DrawCylinder(g.graphics, a[0].real, a[1].real, a[2].real, a[3].real, a[4].real, a[5].real, Int(a[6]), a[7].real,
                 a[8].real, Bool(a[9]), Int(a[10]), false);
}
FN(F_d3d_draw_cone) {
    DrawCylinder(g.graphics, a[0].real, a[1].real, a[2].real, a[3].real, a[4].real, a[5].real, Int(a[6]), a[7].real,
                 a[8].real, Bool(a[9]), Int(a[10]), true);
}
FN(F_d3d_draw_ellipsoid) {
    DrawEllipsoid(g.graphics, a[0].real, a[1].real, a[2].real, a[3].real, a[4].real, a[5].real, Int(a[6]), a[7].real,
                  a[8].real, Int(a[9]));
}
FN(F_d3d_draw_wall) {
    DrawWall(g.graphics, a[0].real, a[1].real, a[2].real, a[3].real, a[4].real, a[5].real, Int(a[6]), a[7].real, a[8].real);
}
FN(F_d3d_draw_floor) {
    DrawFloor(g.graphics, a[0].real, a[1].real, a[2].real, a[3].real, a[4].real, a[5].real, Int(a[6]), a[7].real, a[8].real);
}

// --- cameras ---------------------------------------------------------------------------------

RMatrix LookAt(const RValue* a) {
    // Nine arguments: the eye, the point looked at and the up vector, three values each.
    const float eye[3] = {F(a[0]), F(a[1]), F(a[2])}, at[3] = {F(a[3]), F(a[4]), F(a[5])}, up[3] = {F(a[6]), F(a[7]), F(a[8])};
    return MatrixLookAtLH(eye, at, up);
}
FN(F_d3d_set_projection) {
    // Only the view changes; the projection kept in the 3D state is reused. Without a device
    // nothing happens.
    if (DeviceExists(g.graphics)) SetViewProjection(g.graphics, LookAt(a), D(g).projection);
}
FN(F_d3d_set_projection_ext) {
    if (!DeviceExists(g.graphics)) return;
    // a[9] is an angle in degrees, converted to radians; a[10] to a[12] are passed on as floats.
    SetViewProjection(g.graphics, LookAt(a),
                      MatrixPerspectiveFovLH(static_cast<float>(a[9].real * M_PI / 180.0), F(a[10]), F(a[11]), F(a[12])));
}
void Camera(RGraphicsCalls& g, RValue* a, bool perspective) {
    if (!DeviceExists(g.graphics)) return;
    RMatrix view, projection;
    // MatrixCamera2D builds both matrices from the five arguments, and the flag chooses
    // perspective over orthographic.
    MatrixCamera2D(a[0].real, a[1].real, a[2].real, a[3].real, a[4].real, perspective, view, projection);
    SetViewProjection(g.graphics, view, projection);
}
FN(F_d3d_set_projection_ortho) { Camera(g, a, false); }
FN(F_d3d_set_projection_perspective) { Camera(g, a, true); }

// --- the world transformation and its stack --------------------------------------------------

enum ETransform { kTranslation, kScaling, kRotationX, kRotationY, kRotationZ, kRotationAxis };
template <ETransform T>
RMatrix TransformOf(const RValue* a) {
    // T is a template constant, so each instantiation takes one fixed case. Rotations pass through
    // Turn, so a game angle of 90 becomes -π/2 radians.
    switch (T) {
        case kTranslation: return MatrixTranslation(F(a[0]), F(a[1]), F(a[2]));
        case kScaling: return MatrixScaling(F(a[0]), F(a[1]), F(a[2]));
        case kRotationX: return MatrixRotationX(Turn(a[0]));
        case kRotationY: return MatrixRotationY(Turn(a[0]));
        case kRotationZ: return MatrixRotationZ(Turn(a[0]));
        // The default case is kRotationAxis: the axis x, y and z, then the angle.
        default: return MatrixRotationAxis(F(a[0]), F(a[1]), F(a[2]), Turn(a[3]));
    }
}
template <ETransform T>
void F_TransformSet(RGraphicsCalls& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    // Setting replaces the world matrix outright, discarding what was there.
    SetWorldTransform(g.graphics, TransformOf<T>(a));
}
// The new transformation acts after the ones already in the world matrix.
template <ETransform T>
void F_TransformAdd(RGraphicsCalls& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    SetWorldTransform(g.graphics, MatrixMultiply(D(g).world, TransformOf<T>(a)));
}
FN(F_d3d_transform_set_identity) { SetWorldTransform(g.graphics, MatrixIdentity()); }
// Clearing drops the saved matrices and leaves the current world matrix unchanged.
FN(F_d3d_transform_stack_clear) { D(g).stack.clear(); }
FN(F_d3d_transform_stack_empty) { r.SetReal(D(g).stack.empty() ? 1 : 0); }
FN(F_d3d_transform_stack_push) {
    // With kTransformStackSize entries already saved the push is refused, and r is not set to 1.
    if (static_cast<int32_t>(D(g).stack.size()) >= kTransformStackSize) return;
    D(g).stack.push_back(D(g).world);
    r.SetReal(1);
}
FN(F_d3d_transform_stack_pop) {
    // Pop, top and discard all do nothing on an empty stack, and set r to 1 only when they act.
    // Pop restores and removes, top restores and keeps, and discard removes without restoring.
    if (D(g).stack.empty()) return;
    // Copied before pop_back, because back() refers to the element being removed.
    const RMatrix top = D(g).stack.back();
    D(g).stack.pop_back();
    SetWorldTransform(g.graphics, top);
    r.SetReal(1);
}
FN(F_d3d_transform_stack_top) {
    if (D(g).stack.empty()) return;
    SetWorldTransform(g.graphics, D(g).stack.back());
    r.SetReal(1);
}
FN(F_d3d_transform_stack_discard) {
    if (D(g).stack.empty()) return;
    D(g).stack.pop_back();
    r.SetReal(1);
}

// --- lights ----------------------------------------------------------------------------------

R3DLight* Light(RGraphicsCalls& g, const RValue& index) {
    const int32_t i = Int(index);
    if (i < 0 || i > 1000) return nullptr;  // lights are numbered from 0; far more than any device offers
    // The list grows to cover the index, so defining light 5 first also creates lights 0 to 4 with
    // default values.
    if (i >= static_cast<int32_t>(D(g).lights.size())) D(g).lights.resize(static_cast<size_t>(i) + 1);
    return &D(g).lights[i];
}
void SetLightColor(R3DLight& l, int32_t color) {
    // Red sits in the lowest byte, green in the next and blue in the third: 255 gives pure red and
    // 0xFF0000 pure blue.
    l.red = (color & 255) / 255.0f, l.green = (color >> 8 & 255) / 255.0f, l.blue = (color >> 16 & 255) / 255.0f;
}
FN(F_d3d_light_define_direction) {
    if (R3DLight* l = Light(g, a[0])) {
        // The enabled flag survives redefinition, so d3d_light_enable and the define calls work in
        // either order.
        const bool enabled = l->enabled;
        *l = R3DLight{true, enabled, false, F(a[1]), F(a[2]), F(a[3]), 0};
        SetLightColor(*l, Int(a[4]));
    }
}
FN(F_d3d_light_define_point) {
    if (R3DLight* l = Light(g, a[0])) {
        const bool enabled = l->enabled;
        *l = R3DLight{true, enabled, true, F(a[1]), F(a[2]), F(a[3]), F(a[4])};
        SetLightColor(*l, Int(a[5]));
    }
}
FN(F_d3d_light_enable) {
    if (R3DLight* l = Light(g, a[0])) l->enabled = Bool(a[1]);
}

// --- models ----------------------------------------------------------------------------------

C3DModel* Model(RGraphicsCalls& g, const RValue& id) {
    // Ids round to the nearest integer. An id outside the list or on a destroyed slot gives
    // nullptr, so every model function ignores a bad id.
    const int64_t i = RoundToInt64(id.real);
    auto& models = D(g).models;
    return i >= 0 && i < static_cast<int64_t>(models.size()) ? models[i].get() : nullptr;
}
FN(F_d3d_model_create) {
    auto& models = D(g).models;
    size_t i = 0;
    while (i < models.size() && models[i]) ++i;
    // The first empty slot is reused. When every slot is full the list grows by 16: for example,
    // 16 used slots become 32 and the new model gets id 16.
    if (i == models.size()) models.resize(models.size() + 16);
    models[i] = std::make_unique<C3DModel>();
    r.SetReal(static_cast<double>(i));
}
FN(F_d3d_model_destroy) {
    // Resets the slot, so the next create can reuse its id.
    if (Model(g, a[0])) D(g).models[RoundToInt64(a[0].real)].reset();
}
FN(F_d3d_model_clear) {
    if (C3DModel* m = Model(g, a[0])) m->records.clear();
}
FN(F_d3d_model_save) {
    const C3DModel* m = Model(g, a[0]);
    if (!m) return;
    std::string path;
    // The file name goes through GameFileToWrite; when that refuses, nothing is written.
    if (!GameFileToWrite(g.language, a[1].str.str(), path)) return;
    const std::string text = ModelText(*m);
    Platform::WriteFileAtomic(path, text.data(), text.size());
}
FN(F_d3d_model_load) {
    C3DModel* m = Model(g, a[0]);
    if (!m) return;
    std::vector<uint8_t> bytes;
    // Cleared before reading, so a failed read leaves the model empty.
    m->records.clear();
    // The name to read goes through MapPath, unlike the save path.
    if (Platform::ReadFile(Platform::MapPath(a[1].str.str()), bytes)) ReadModelText(std::string(bytes.begin(), bytes.end()), *m);
}
FN(F_d3d_model_draw) {
    if (const C3DModel* m = Model(g, a[0])) DrawModel(g.graphics, *m, a[1].real, a[2].real, a[3].real, Int(a[4]));
}
// Appends a record of a kind with the arguments after the model id as its values.
template <int Kind, int Count>
void F_Record(RGraphicsCalls& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    C3DModel* m = Model(g, a[0]);
    if (!m) return;
    RModelRecord record;
    record.kind = Kind;
    // The model id is a[0], so each table entry lists Count + 1 arguments: d3d_model_vertex_color,
    // kind 3 with 5 values, takes 6.
    for (int i = 0; i < Count; ++i) record.values[i] = a[1 + i].real;
    m->records.push_back(record);
}

#undef FN

// Each entry gives the game-code name, its wrapper and its argument count; the count must cover
// every index the function reads from `a`.
const RFunctionDefinition<RGraphicsCalls> kFunctions[] = {
    {"d3d_start", Fn<F_d3d_start>, 0},
    {"d3d_end", Fn<F_d3d_end>, 0},
    {"d3d_set_perspective", Fn<F_d3d_set_perspective>, 1},
    {"d3d_set_hidden", Fn<F_d3d_set_hidden>, 1},
    {"d3d_set_depth", Fn<F_d3d_set_depth>, 1},
    {"d3d_set_lighting", Fn<F_d3d_set_lighting>, 1},
    {"d3d_set_shading", Fn<F_d3d_set_shading>, 1},
    {"d3d_set_fog", Fn<F_d3d_set_fog>, 4},
    {"d3d_set_culling", Fn<F_d3d_set_culling>, 1},
    {"d3d_primitive_begin", Fn<F_d3d_primitive_begin>, 1},
    {"d3d_primitive_begin_texture", Fn<F_d3d_primitive_begin_texture>, 2},
    {"d3d_primitive_end", Fn<F_d3d_primitive_end>, 0},
    {"d3d_vertex", Fn<F_Vertex<false, false, false>>, 3},
    {"d3d_vertex_color", Fn<F_Vertex<false, false, true>>, 5},
    {"d3d_vertex_texture", Fn<F_Vertex<false, true, false>>, 5},
    {"d3d_vertex_texture_color", Fn<F_Vertex<false, true, true>>, 7},
    {"d3d_vertex_normal", Fn<F_Vertex<true, false, false>>, 6},
    {"d3d_vertex_normal_color", Fn<F_Vertex<true, false, true>>, 8},
    {"d3d_vertex_normal_texture", Fn<F_Vertex<true, true, false>>, 8},
    {"d3d_vertex_normal_texture_color", Fn<F_Vertex<true, true, true>>, 10},
    {"d3d_draw_block", Fn<F_d3d_draw_block>, 9},
    {"d3d_draw_cylinder", Fn<F_d3d_draw_cylinder>, 11},
    {"d3d_draw_cone", Fn<F_d3d_draw_cone>, 11},
    {"d3d_draw_ellipsoid", Fn<F_d3d_draw_ellipsoid>, 10},
    {"d3d_draw_wall", Fn<F_d3d_draw_wall>, 9},
    {"d3d_draw_floor", Fn<F_d3d_draw_floor>, 9},
    {"d3d_set_projection", Fn<F_d3d_set_projection>, 9},
    {"d3d_set_projection_ext", Fn<F_d3d_set_projection_ext>, 13},
    {"d3d_set_projection_ortho", Fn<F_d3d_set_projection_ortho>, 5},
    {"d3d_set_projection_perspective", Fn<F_d3d_set_projection_perspective>, 5},
    {"d3d_transform_set_identity", Fn<F_d3d_transform_set_identity>, 0},
    {"d3d_transform_set_translation", Fn<F_TransformSet<kTranslation>>, 3},
    {"d3d_transform_set_scaling", Fn<F_TransformSet<kScaling>>, 3},
    {"d3d_transform_set_rotation_x", Fn<F_TransformSet<kRotationX>>, 1},
    {"d3d_transform_set_rotation_y", Fn<F_TransformSet<kRotationY>>, 1},
    {"d3d_transform_set_rotation_z", Fn<F_TransformSet<kRotationZ>>, 1},
    {"d3d_transform_set_rotation_axis", Fn<F_TransformSet<kRotationAxis>>, 4},
    {"d3d_transform_add_translation", Fn<F_TransformAdd<kTranslation>>, 3},
    {"d3d_transform_add_scaling", Fn<F_TransformAdd<kScaling>>, 3},
    {"d3d_transform_add_rotation_x", Fn<F_TransformAdd<kRotationX>>, 1},
    {"d3d_transform_add_rotation_y", Fn<F_TransformAdd<kRotationY>>, 1},
    {"d3d_transform_add_rotation_z", Fn<F_TransformAdd<kRotationZ>>, 1},
    {"d3d_transform_add_rotation_axis", Fn<F_TransformAdd<kRotationAxis>>, 4},
    {"d3d_transform_stack_clear", Fn<F_d3d_transform_stack_clear>, 0},
    {"d3d_transform_stack_empty", Fn<F_d3d_transform_stack_empty>, 0},
    {"d3d_transform_stack_push", Fn<F_d3d_transform_stack_push>, 0},
    {"d3d_transform_stack_pop", Fn<F_d3d_transform_stack_pop>, 0},
    {"d3d_transform_stack_top", Fn<F_d3d_transform_stack_top>, 0},
    {"d3d_transform_stack_discard", Fn<F_d3d_transform_stack_discard>, 0},
    {"d3d_light_define_direction", Fn<F_d3d_light_define_direction>, 5},
    {"d3d_light_define_point", Fn<F_d3d_light_define_point>, 6},
    {"d3d_light_enable", Fn<F_d3d_light_enable>, 2},
    {"d3d_model_create", Fn<F_d3d_model_create>, 0},
    {"d3d_model_destroy", Fn<F_d3d_model_destroy>, 1},
    {"d3d_model_clear", Fn<F_d3d_model_clear>, 1},
    {"d3d_model_load", Fn<F_d3d_model_load>, 2},
    {"d3d_model_save", Fn<F_d3d_model_save>, 2},
    {"d3d_model_draw", Fn<F_d3d_model_draw>, 5},
    {"d3d_model_primitive_begin", Fn<F_Record<0, 1>>, 2},
    {"d3d_model_primitive_end", Fn<F_Record<1, 0>>, 1},
    {"d3d_model_vertex", Fn<F_Record<2, 3>>, 4},
    {"d3d_model_vertex_color", Fn<F_Record<3, 5>>, 6},
    {"d3d_model_vertex_texture", Fn<F_Record<4, 5>>, 6},
    {"d3d_model_vertex_texture_color", Fn<F_Record<5, 7>>, 8},
    {"d3d_model_vertex_normal", Fn<F_Record<6, 6>>, 7},
    {"d3d_model_vertex_normal_color", Fn<F_Record<7, 8>>, 9},
    {"d3d_model_vertex_normal_texture", Fn<F_Record<8, 8>>, 9},
    {"d3d_model_vertex_normal_texture_color", Fn<F_Record<9, 10>>, 11},
    {"d3d_model_block", Fn<F_Record<10, 8>>, 9},
    {"d3d_model_cylinder", Fn<F_Record<11, 10>>, 11},
    {"d3d_model_cone", Fn<F_Record<12, 10>>, 11},
    {"d3d_model_ellipsoid", Fn<F_Record<13, 9>>, 10},
    {"d3d_model_wall", Fn<F_Record<14, 8>>, 9},
    {"d3d_model_floor", Fn<F_Record<15, 8>>, 9},
};

}  // namespace

// Adds every entry of kFunctions to the language's function table, each bound to `calls`.
void Register3DFunctions(RLanguage& language, RGraphicsCalls& calls) { RegisterFunctions(language.functions, calls, kFunctions); }
