// Surfaces: the table, the render target, drawing into them and reading, copying and saving
// their pixels.
#include <gtest/gtest.h>

#include "code/Instance_Class.h"
#include "graphics/Graphics_Device.h"
#include "platform/Platform_Window.h"
#include "resources/BM32_Bitmap.h"
#include "TestSupport.h"

namespace {

// The message the runtime reports for a surface that does not exist.
const char kMissing[] = "Trying to use non-existing surface.";

double Real(RTestGame& t, const std::string& expression) {
    // A throwaway instance to run the expression as; only the numeric result is kept.
    CInstance self(0, 0);
    return t.Call(&self, expression).real;
}

// Without a device the table still records sizes, so it behaves alike.
TEST(Surfaces, TableTakesTheLowestFreeSlotAndGrowsByOne) {
    RTestGame t;
    EXPECT_EQ(Real(t, "surface_create(100, 50)"), 0);
    EXPECT_EQ(Real(t, "surface_create(7.6, 3.4)"), 1);
    EXPECT_EQ(Real(t, "surface_create(1, 1)"), 2);
    Real(t, "surface_free(1)");
    Real(t, "surface_free(0)");
    // Freed slots are reused lowest first, so 0 and then 1 come back before slot 3 is added.
    EXPECT_EQ(Real(t, "surface_create(4, 4)"), 0);
    EXPECT_EQ(Real(t, "surface_create(4, 4)"), 1);
    EXPECT_EQ(Real(t, "surface_create(4, 4)"), 3);
    EXPECT_EQ(t.game.graphics.surfaces.slots.size(), 4u);
    // A zero size is refused with -1, yet the table still grows by one slot, and that slot stays
    // free.
    EXPECT_EQ(Real(t, "surface_create(0, 4)"), -1);
    EXPECT_EQ(t.game.graphics.surfaces.slots.size(), 5u);  // grown, and the new slot stays free
    EXPECT_EQ(Real(t, "surface_get_width(2)"), 1);
    Real(t, "surface_free(1)");
    // The reused slot takes the new size, not the one it held before.
    EXPECT_EQ(Real(t, "surface_create(8, 3)"), 1);
    EXPECT_EQ(Real(t, "surface_get_width(1)"), 8);
    EXPECT_EQ(Real(t, "surface_get_height(1)"), 3);
    EXPECT_GE(Real(t, "surface_get_texture(1)"), 0);
}

TEST(Surfaces, InvalidIdsAnswerSilentlyOrReport) {
    RTestGame t;
    Real(t, "surface_create(10, 10)");
    Real(t, "surface_create(10, 10)");
    Real(t, "surface_free(1)");
    struct RCase {
        const char* call;
        double result;
        bool reports;
    } cases[] = {
        {"surface_exists(0)", 1, false},          {"surface_exists(1)", 0, false},
        {"surface_exists(-1)", 0, false},         {"surface_get_width(1)", -1, false},
        {"surface_get_height(9)", -1, false},     {"surface_get_texture(-3)", -1, false},
        {"surface_set_target(1)", 0, false},      {"surface_free(1)", 0, false},
        {"surface_reset_target()", 0, false},     {"draw_surface(1, 0, 0)", 0, true},
        {"draw_surface_tiled_ext(5, 0, 0, 1, 1, 0, 1)", 0, true},
        {"surface_getpixel(1, 0, 0)", 0, true},   {"surface_save(1, 'a.png')", 0, true},
        {"surface_copy(0, 0, 0, 1)", 0, true},    {"surface_copy_part(1, 0, 0, 0, 0, 0, 1, 1)", 0, true},
        {"surface_save(0, '')", 0, false},
    };
    // errorLast is cleared before each call so that only the message that call raised is checked:
    // getters answer -1 and target changes answer 0 without a report, while drawing, reading,
    // saving and copying report the missing surface.
    for (const RCase& c : cases) {
        t.game.language.errorLast.clear();
        EXPECT_EQ(Real(t, c.call), c.result) << c.call;
        EXPECT_EQ(t.game.language.errorLast.find(kMissing) != std::string::npos, c.reports) << c.call << ": " << t.game.language.errorLast;
    }
    // Set by the last case, which names an existing surface with an empty file name and gets a
    // different message.
    EXPECT_NE(t.game.language.errorLast.find("Trying to save surface to empty image file name."), std::string::npos);
}

// A game with an off-screen device of 64 × 48.
class SurfacesOnDevice : public ::testing::Test {
protected:
    RTestGame t;
    RGame& g = t.game;
    void SetUp() override {
        // Without video, or without an off-screen OpenGL device, the test is skipped rather than
        // failed.
        if (!Platform::VideoStart(true)) GTEST_SKIP() << "no video here";
        g.graphics.window = std::make_unique<Platform::CWindow>();
        if (!g.graphics.window->Create("test", 64, 48, false) || !DeviceInitialise(g.graphics, 64, 48, false))
            GTEST_SKIP() << "no off-screen OpenGL here";
        SetInterpolation(g.graphics, false);  // stretched pixels exact
    }
    // Fills a rectangle of the current target with a colour 0xAARRGGBB.
    void Fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t argb) {
        const int32_t* v = g.graphics.viewport;
        // The viewport is saved and narrowed to the rectangle so Clear touches only that area,
        // then put back.
        const int32_t old[4] = {v[0], v[1], v[2], v[3]};
        SetViewport(g.graphics, x, y, w, h);
        g.graphics.device->Clear(argb, true, false);
        SetViewport(g.graphics, old[0], old[1], old[2], old[3]);
    }
    uint32_t Read(int32_t id, int32_t x, int32_t y) {
        TBitmap32 p;
        // Any failed read-back yields a value no test expects.
        return SurfaceReadBack(g.graphics, id, x, y, 1, 1, p) ? p.pixels[0] : 0xDEADBEEF;
    }
};

TEST_F(SurfacesOnDevice, SetAndResetTarget) {
    const RSurfaceState& s = g.graphics.surfaces;
    const int32_t* vp = g.graphics.viewport;
    const double* cam = g.graphics.camera;
    ASSERT_EQ(Real(t, "surface_create(10, 8)"), 0);
    ASSERT_EQ(Real(t, "surface_create(20, 6)"), 1);
    // Resetting while the screen is already the target answers 0; it answers 1 only when a surface
    // was the target.
    EXPECT_EQ(Real(t, "surface_reset_target()"), 0);  // the screen already
    EXPECT_EQ(Real(t, "surface_set_target(0)"), 1);
    EXPECT_EQ(s.target, 0);
    // Setting a target sizes the viewport and the camera to the surface.
    EXPECT_EQ(vp[2], 10);
    EXPECT_EQ(vp[3], 8);
    EXPECT_EQ(cam[2], 10);
    EXPECT_EQ(cam[3], 8);
    EXPECT_EQ(Real(t, "surface_set_target(0)"), 1);
    // An id with no surface answers 0 and leaves the current target as it was.
    EXPECT_EQ(Real(t, "surface_set_target(5)"), 0);
    EXPECT_EQ(s.target, 0);
    EXPECT_EQ(Real(t, "surface_set_target(1)"), 1);  // switches straight over
    EXPECT_EQ(s.target, 1);
    EXPECT_EQ(vp[2], 20);
    EXPECT_EQ(Real(t, "surface_reset_target()"), 1);
    EXPECT_EQ(s.target, -1);
    EXPECT_EQ(vp[2], 64);
    EXPECT_EQ(vp[3], 48);
    EXPECT_EQ(cam[2], 64);
    EXPECT_EQ(Real(t, "surface_reset_target()"), 0);

    // Freeing the target brings the screen back; a device reset frees every surface.
    Real(t, "surface_set_target(1)");
    Real(t, "surface_free(1)");
    // Freeing the surface that is the target brings the screen back at its own 64 × 48.
    EXPECT_EQ(s.target, -1);
    EXPECT_FALSE(s.screenSaved);
    EXPECT_EQ(vp[2], 64);
    Real(t, "surface_set_target(0)");
    // A device reset frees every surface, the current target included, and returns to the screen.
    ASSERT_TRUE(DeviceReset(g.graphics));
    EXPECT_EQ(Real(t, "surface_exists(0)"), 0);
    EXPECT_EQ(s.target, -1);
    EXPECT_EQ(vp[2], 64);
}

TEST_F(SurfacesOnDevice, DrawIntoASurfaceAndReadItsPixels) {
    ASSERT_EQ(Real(t, "surface_create(3, 2)"), 0);
    ASSERT_EQ(Real(t, "surface_create(12, 6)"), 1);
    Real(t, "surface_set_target(0)");
    Real(t, "draw_clear(c_red)");
    Real(t, "surface_set_target(1)");
    Real(t, "draw_clear_alpha(c_blue, 0.5)");
    Real(t, "draw_surface(0, 2, 1)");
    Real(t, "draw_surface_stretched(0, 6, 0, 6, 2)");
    Real(t, "surface_reset_target()");
    struct RCase {
        int x, y;
        double color;
    } cases[] = {
        {2, 1, 255},      {4, 2, 255},      {5, 2, 16711680}, {1, 1, 16711680}, {2, 3, 16711680},
        {-5, 0, 16711680}, {6, 0, 255},     {11, 1, 255},     {11, 2, 16711680}, {12, 0, 0},
    };
    for (const RCase& c : cases)
        EXPECT_EQ(Real(t, "surface_getpixel(1, " + std::to_string(c.x) + ", " + std::to_string(c.y) + ")"), c.color)
            << c.x << "," << c.y;
    EXPECT_EQ(Read(1, 0, 0), 0x800000FFu);  // the surface keeps its alpha
    EXPECT_EQ(Read(1, 2, 1) >> 24, 0xFFu);
    // While a surface is the target, the screen is still what the screen functions read.
    Real(t, "draw_clear(c_lime)");
    Real(t, "surface_set_target(0)");
    EXPECT_EQ(Real(t, "draw_getpixel(5, 5)"), 65280);
    Real(t, "draw_clear(c_white)");  // still drawing into the surface afterwards
    Real(t, "surface_reset_target()");
    EXPECT_EQ(Real(t, "surface_getpixel(0, 1, 1)"), 16777215);
    EXPECT_EQ(Real(t, "draw_getpixel(5, 5)"), 65280);

    // Sprites and backgrounds made from a surface's rectangle.
    EXPECT_EQ(Real(t, "sprite_create_from_surface(1, 1, 0, 3, 2, false, false, 1, 1)"), 0);
    ASSERT_EQ(g.resources.sprites[0].ImageCount(), 1);
    EXPECT_EQ(g.resources.sprites[0].images[0].width, 3);
    EXPECT_EQ(g.resources.sprites[0].images[0].Pixel(1, 1), 0xFFFF0000u);  // the red picture at (2, 1)
    Real(t, "sprite_add_from_surface(0, 1, 0, 0, 3, 2, false, false)");
    EXPECT_EQ(g.resources.sprites[0].ImageCount(), 2);
    EXPECT_EQ(Real(t, "background_create_from_surface(0, 0, 0, 3, 2, false, false)"), 0);
    EXPECT_EQ(g.resources.backgrounds[0].image.Pixel(0, 0), 0xFFFFFFFFu);
    // Surface 7 does not exist, so the sprite is still created but holds no images.
    EXPECT_EQ(Real(t, "sprite_create_from_surface(7, 0, 0, 3, 2, false, false, 0, 0)"), 1);
    EXPECT_EQ(g.resources.sprites[1].ImageCount(), 0);  // nothing to read
}

TEST_F(SurfacesOnDevice, CopiesPixelsUnchangedAndCutToBothSurfaces) {
    ASSERT_EQ(SurfaceCreate(g.graphics, 8, 4), 0);
    ASSERT_EQ(SurfaceCreate(g.graphics, 16, 4), 1);
    SurfaceSetTarget(g.graphics, 0);
    Fill(0, 0, 8, 4, 0xFF0000FF);
    Fill(0, 0, 2, 4, 0x40FF0000);  // columns 0 and 1 half transparent red
    SurfaceSetTarget(g.graphics, 1);
    Fill(0, 0, 16, 4, 0xFF00FF00);
    SurfaceResetTarget(g.graphics);
    Real(t, "surface_copy_part(1, 3, 0, 0, -1, 1, 4, 9)");  // source columns 0-2, rows 1-3
    const uint32_t red = 0x40FF0000, blue = 0xFF0000FF, green = 0xFF00FF00;
    // Source column -1 would land at x 3, so column 0 lands at x 4; destination row 1 holds source
    // row 2. The half-transparent red is copied as is, not blended over the green.
    const uint32_t row1[] = {green, green, green, green, red, red, blue, green};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Read(1, x, 1), row1[x]) << x;
    EXPECT_EQ(Read(1, 4, 0), red);  // rows 1-3 of the source go to rows 0-2
    EXPECT_EQ(Read(1, 4, 2), red);
    EXPECT_EQ(Read(1, 4, 3), green);
    // Placed at (-1, 3): source column 0 falls off the left edge, and only source row 0 lands on
    // the surface, at row 3.
    Real(t, "surface_copy(1, -1, 3, 0)");
    EXPECT_EQ(Read(1, 0, 3), red);
    EXPECT_EQ(Read(1, 1, 3), blue);
    EXPECT_EQ(Read(1, 6, 3), blue);
    EXPECT_EQ(Read(1, 7, 3), green);
}

TEST_F(SurfacesOnDevice, SavesPngOrBmpByTheExtension) {
    CScratchDir dir;
    ASSERT_EQ(SurfaceCreate(g.graphics, 5, 3), 0);
    ASSERT_EQ(SurfaceCreate(g.graphics, 2, 2), 1);
    SurfaceSetTarget(g.graphics, 0);
    Fill(0, 0, 5, 3, 0x8000FF00);
    SurfaceSetTarget(g.graphics, 1);
    Fill(0, 0, 2, 2, 0x00102030);
    ASSERT_EQ(SurfaceCreate(g.graphics, 2, 2), 2);
    SurfaceSetTarget(g.graphics, 2);
    Fill(0, 0, 2, 2, 0xFF102030);
    SurfaceResetTarget(g.graphics);
    // The extension matches in either case, so a.PNG is saved as PNG.
    Real(t, "surface_save(0, '" + dir.File("a.PNG") + "')");
    Real(t, "surface_save_part(0, '" + dir.File("b.bmp") + "', -1, 1, 3, 9)");
    // Any extension other than png, here jpg, gives a BMP file.
    Real(t, "surface_save(0, '" + dir.File("c.jpg") + "')");
    Real(t, "surface_save(1, '" + dir.File("d.png") + "')");
    // The rectangle starts at x 5 of a 5-pixel surface, so nothing is left and no file is written.
    Real(t, "surface_save_part(0, '" + dir.File("e.png") + "', 5, 0, 1, 1)");  // nothing left of it
    // Bytes 1 to 3 of the PNG signature spell PNG.
    EXPECT_EQ(ReadText(dir.File("a.PNG")).substr(1, 3), "PNG");
    Real(t, "surface_save(1, '" + dir.File("f.bmp") + "')");
    Real(t, "surface_save(2, '" + dir.File("g.bmp") + "')");  // opaque: still 32 bits
    for (const char* bmp : {"b.bmp", "c.jpg", "f.bmp", "g.bmp"}) {
        const std::string bytes = ReadText(dir.File(bmp));
        EXPECT_EQ(bytes.substr(0, 2), "BM") << bmp;
        // Offset 28 holds the bits per pixel, as in MakeBmp; every BMP written is 32-bit.
        EXPECT_EQ(bytes.size() > 28 ? bytes[28] : 0, 32) << bmp << ": bits per pixel";
    }
    EXPECT_FALSE(Platform::PathExists(dir.File("e.png")));
    TBitmap32 a, b, d;
    ASSERT_TRUE(a.LoadFromFile(dir.File("a.PNG")));
    EXPECT_EQ(a.width, 5);
    EXPECT_EQ(a.Pixel(4, 2), 0x8000FF00u);  // alpha kept
    ASSERT_TRUE(b.LoadFromFile(dir.File("b.bmp")));
    EXPECT_EQ(b.width, 3);
    EXPECT_EQ(b.height, 2);
    // The part starting at (-1, 1) with size 3 × 9 is cut to columns 0–1 and rows 1–2, and those
    // pixels keep their alpha.
    EXPECT_EQ(b.Pixel(0, 0), 0x8000FF00u);  // alpha kept
    ASSERT_TRUE(d.LoadFromFile(dir.File("d.png")));
    EXPECT_EQ(d.Pixel(1, 1), 0xFF102030u);  // all transparent: made opaque
}

}  // namespace
