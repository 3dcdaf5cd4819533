/*
 * Builds small trees of elements and checks how a container draws, searches and tracks them, then
 * how the shared image slots are loaded. Drawing tests give each source pixel a distinct value,
 * compose the tree and read the canvas back, so a wrong offset or scale shows as a wrong number.
 * Search tests cover hotkeys, ids, focus and hover, which visit children from the topmost down and
 * end at a modal one. Elements live on the test's stack and are linked by address, so they are
 * declared to outlast their use. The image slots are global, and the loading test clears them
 * before and after itself.
 */
#include "ui/ui_compositor.h"

#include <gtest/gtest.h>

#include "ui/ui_bitmap_element.h"
#include "ui/ui_fill_element.h"
#include "ui/ui_images.h"
#include "fs/filesystem_ramfiles.h"
#include "tests/ui/ui_test_support.h"

namespace {

// A leaf with an id, an accelerator and a memory texture of its own size.
struct leaf_t : ui_fill_element_t {
    // The fields are written directly, so no setter runs and the values stay exactly as passed.
    // The position is relative to the container that lists the leaf.
    leaf_t(int32_t id_value, uint32_t key, int32_t px, int32_t py, int32_t w, int32_t h) : ui_fill_element_t(0xFF000000)
    {
        id = id_value;
        hotkey = key;
        x = px;
        y = py;
        width = w;
        height = h;
    }
};

// A textured child showing an image at a place.
struct image_child : ui_bitmap_element_t {
    // Sets the place alone. The size comes from the image unless a test calls set_size afterwards,
    // which stretches the image.
    image_child(zul::argb_bitmap_t& image, int32_t px, int32_t py) : ui_bitmap_element_t(&image)
    {
        x = px;
        y = py;
    }
};

// A new container counts as changed, so its first refresh draws and the second has nothing to do.
// A container without area reports false each time.
TEST(ui_compositor, redraws_only_when_it_or_a_visible_child_changed)
{
    ui_compositor_t box(10, 10);
    EXPECT_TRUE(box.refresh());
    EXPECT_FALSE(box.refresh());

    ui_compositor_t empty(0, 0);
    EXPECT_FALSE(empty.refresh());
    EXPECT_FALSE(empty.refresh());
    ui_compositor_t negative(-5, 10); // stored as given, drawn as empty
    EXPECT_FALSE(negative.refresh());

    ui_fill_element_t child(0xFF00FF00);
    child.set_size(2, 2);
    box.children = {&child};
    // Assigning the list of children does not mark the container, so the test does it by hand.
    box.changed = true;
    EXPECT_TRUE(box.refresh());
    child.set_visible(false); // hiding alone does not reach the container
    // Whoever hides a child must also mark its container, or the old picture with the child in it
    // remains.
    EXPECT_FALSE(box.refresh());
    EXPECT_TRUE(child.changed); // nor is a hidden child refreshed
}

TEST(ui_compositor, composition_clips_and_tests_alpha_once)
{
    canvas_t canvas(100, 4);
    canvas.root.colour = 0xFF0000FF;
    // Blue holds the column number, so a canvas pixel tells which image column it came from. With
    // the child at x -10, canvas column 0 shows column 10 (0x0A) and column 19 shows the last one,
    // 29 (0x1D).
    zul::argb_bitmap_t ramp(30, 1);
    for (uint32_t x = 0; x < 30; ++x)
        ramp.row(0)[x] = 0xFF000000 | x;
    image_child left(ramp, -10, 0);
    image_child outside(ramp, 100, 1);

    zul::argb_bitmap_t alphas(3, 1);
    // Alpha 0 drops the pixel although its colour is white. Alpha 1, the next one, is enough for
    // the pixel to be copied whole, with no blending into the blue below.
    alphas.row(0)[0] = 0x00FFFFFF;
    alphas.row(0)[1] = 0x01000000;
    alphas.row(0)[2] = 0xFF123456;
    image_child alpha_child(alphas, 50, 2);
    ui_fill_element_t hole(0x00000000);
    // Covers columns 60 to 64 of row 3, so column 65 must keep the canvas colour.
    hole.x = 60;
    hole.y = 3;
    hole.set_size(5, 1);
    canvas.root.children = {&left, &outside, &alpha_child, &hole};
    canvas.compose();

    EXPECT_EQ(canvas.at(0, 0), 0xFF00000Au); // from texture column 10
    EXPECT_EQ(canvas.at(19, 0), 0xFF00001Du);
    EXPECT_EQ(canvas.at(20, 0), 0xFF0000FFu);
    EXPECT_EQ(canvas.at(99, 1), 0xFF0000FFu); // the child at x 100 is skipped
    EXPECT_EQ(canvas.at(50, 2), 0xFF0000FFu);
    EXPECT_EQ(canvas.at(51, 2), 0x01000000u);
    EXPECT_EQ(canvas.at(52, 2), 0xFF123456u);
    EXPECT_EQ(canvas.at(60, 3), 0x00000000u); // a fill replaces, alpha included
    EXPECT_EQ(canvas.at(64, 3), 0x00000000u);
    EXPECT_EQ(canvas.at(65, 3), 0xFF0000FFu);
    keep_picture_on_failure(canvas.root, "composition_clips");
}

TEST(ui_compositor, textures_of_another_size_are_stretched_over_the_box)
{
    // A 2 × 2 image in a 40 × 30 box, and one grown past the canvas edge.
    zul::argb_bitmap_t quarters(2, 2);
    quarters.row(0)[0] = 0xFF000001;
    quarters.row(0)[1] = 0xFF000002;
    quarters.row(1)[0] = 0xFF000003;
    quarters.row(1)[1] = 0xFF000004;
    image_child big(quarters, 0, 0);
    // Each image pixel now covers 20 columns and 15 rows, so the value changes between columns 19
    // and 20 and between rows 14 and 15.
    big.set_size(40, 30);
    // Half of this box lies left of the canvas. Canvas column 0 is box column 20, and 20 * 2 / 40
    // gives image column 1.
    image_child clipped(quarters, -20, 30);
    clipped.set_size(40, 30);
    canvas_t canvas(50, 60);
    canvas.root.children = {&big, &clipped};
    canvas.compose();
    EXPECT_EQ(canvas.at(19, 14), 0xFF000001u);
    EXPECT_EQ(canvas.at(20, 14), 0xFF000002u);
    EXPECT_EQ(canvas.at(19, 15), 0xFF000003u);
    EXPECT_EQ(canvas.at(39, 29), 0xFF000004u);
    EXPECT_EQ(canvas.at(40, 0), 0u);
    EXPECT_EQ(canvas.at(0, 30), 0xFF000002u); // box column 20 is the right half
    EXPECT_EQ(canvas.at(19, 59), 0xFF000004u);
    EXPECT_EQ(canvas.at(20, 59), 0u);
    keep_picture_on_failure(canvas.root, "stretched");
}

TEST(ui_compositor, renderer_textures_and_failed_locks_add_nothing)
{
    fake_sdl_t sdl;
    zul::argb_bitmap_t image = solid_image(4, 4, 0xFFFFFFFF);
    image_child on_renderer(image, 0, 0);
    // The child still has its image, but its texture now belongs to the renderer, and the
    // container leaves such a child out of its own pixels.
    on_renderer.texture = std::make_unique<fake_sdl_texture_t>(sdl);
    canvas_t canvas(8, 8);
    canvas.root.children = {&on_renderer};
    canvas.compose();
    EXPECT_EQ(canvas.at(0, 0), 0u);

    ui_compositor_t box(8, 8);
    box.texture = std::make_unique<fake_sdl_texture_t>(sdl);
    // One refresh uses up both failures, the creation and its retry. The box stays marked as
    // changed, so the next refresh draws it without any further call.
    sdl.texture_failures = 2;
    EXPECT_FALSE(box.refresh());
    EXPECT_TRUE(box.changed);
    EXPECT_TRUE(box.refresh());
}

// Children [a 'x', modal backdrop, b 'y'], bottom to top, as the host
// stacks a screen, its backdrop and a box.
struct modal_stack_t {
    // The leaves are declared before the root and so are destroyed after it. The root holds their
    // addresses, so a stack has to stay where it was built.
    leaf_t a{5, 'x', 0, 0, 10, 10};
    leaf_t backdrop{-1, 0, 0, 0, 100, 100};
    leaf_t b{6, 'y', 0, 0, 10, 10};
    ui_compositor_t root{100, 100};
    modal_stack_t()
    {
        backdrop.modal = true;
        root.children = {&a, &backdrop, &b};
    }
};

// The search meets b first and then the modal backdrop, where it ends, so a is out of reach by
// key, id, focus and pointer alike.
TEST(ui_compositor, searches_stop_below_a_modal_child)
{
    modal_stack_t stack;
    EXPECT_EQ(stack.root.find_hotkey('x'), -1);
    EXPECT_EQ(stack.root.find_hotkey('y'), 6);
    EXPECT_EQ(stack.root.find_hotkey(0), -1); // the root's own, even -1
    EXPECT_EQ(stack.root.find_element(5), nullptr);
    EXPECT_EQ(stack.root.find_element(6), &stack.b);

    // Focus is planted below the backdrop to show that set_focus clears it there too, even when
    // the wanted id is not found.
    stack.a.focused = true;
    EXPECT_EQ(stack.root.set_focus(5), -1);
    EXPECT_FALSE(stack.a.focused);
    EXPECT_EQ(stack.root.set_focus(6), 6);
    EXPECT_TRUE(stack.b.focused);
    EXPECT_EQ(stack.root.focused_element(), &stack.b);
    EXPECT_EQ(stack.root.focused_id(), 6);

    // The point lies inside all three leaves, so the stacking alone decides the answer.
    EXPECT_EQ(stack.root.update_hover(5, 5), 6);
    EXPECT_TRUE(stack.b.hover);
    EXPECT_FALSE(stack.a.hover);
    EXPECT_EQ(stack.root.hovered_id(), 6);
}

TEST(ui_compositor, hover_goes_to_the_topmost_enabled_element)
{
    leaf_t lower{1, 0, 0, 0, 20, 20};
    leaf_t upper{2, 0, 10, 10, 20, 20};
    ui_compositor_t nested(50, 50);
    nested.x = 40;
    leaf_t inner{3, 0, 5, 5, 5, 5};
    nested.children = {&inner};
    ui_compositor_t root(100, 100);
    root.children = {&lower, &upper, &nested};

    // The point is inside both leaves, as lower covers 0 to 19 and upper 10 to 29. The later child
    // wins until it is disabled, and then the search falls through to the one below.
    EXPECT_EQ(root.update_hover(15, 15), 2);
    EXPECT_TRUE(upper.hover);
    EXPECT_FALSE(lower.hover);
    upper.set_disabled(true);
    EXPECT_EQ(root.update_hover(15, 15), 1);
    EXPECT_TRUE(lower.hover);
    // The nested box starts at x 40, so root x 46 becomes 6 there and falls inside inner, which
    // covers 5 to 9.
    EXPECT_EQ(root.update_hover(46, 6), 3); // in the nested box's own coordinates
    EXPECT_TRUE(inner.hover);
    EXPECT_FALSE(lower.hover);
    // A point far outside every box is the way to clear hover from the whole tree.
    EXPECT_EQ(root.update_hover(-10000, -10000), -1);
    EXPECT_FALSE(inner.hover || lower.hover || upper.hover);
}

// A file system that counts the files it opens.
class counting_files_t : public filesystem_ramfiles_t {
public:
    counting_files_t() : filesystem_ramfiles_t("resources") {}
    std::unique_ptr<zul::file_interface_t> open(const dospath_t& path, int mode) override
    {
        // Counted before the call is passed on, so an attempt that fails counts as well.
        ++opened;
        return filesystem_ramfiles_t::open(path, mode);
    }
    int opened = 0;
};

TEST(ui_images, load_once_and_retry_after_a_damaged_file)
{
    counting_files_t files;
    for (int n = 0; n <= 11; ++n) {
        std::string name = n == 0 ? "png\\velmox_logo.png" : "png\\volume" + std::to_string(n - 1) + ".png";
        // The width is the slot number plus one, which lets the checks below tell the images
        // apart: slot 0 is 1 wide and slot 11 is 12 wide.
        std::vector<uint8_t> bytes = png_bytes(solid_image(uint32_t(n + 1), 2, 0xFFFFFFFF));
        if (n == 5)
            bytes[bytes.size() / 2] ^= 0xFF; // damaged: its CRC fails
        files.add_file(name.c_str(), 0, 0, bytes);
    }
    for (auto& slot : ui_images)
        slot.reset();
    // One damaged file fails the whole load, and no slot is filled, not even for the eleven intact
    // images.
    EXPECT_ANY_THROW(load_ui_images(&files, "png"));
    for (auto& slot : ui_images)
        EXPECT_EQ(slot, nullptr);

    files.remove("png\\volume4.png");
    files.add_file("png\\volume4.png", 0, 0, png_bytes(solid_image(6, 2, 0xFFFFFFFF)));
    load_ui_images(&files, "png");
    ASSERT_NE(ui_images[0], nullptr);
    EXPECT_EQ(ui_images[0]->width, 1u);
    EXPECT_EQ(ui_images[11]->width, 12u);
    EXPECT_EQ(ui_images[12], nullptr);
    // With its slots filled, a second load must not open a single file.
    int opened = files.opened;
    load_ui_images(&files, "png");
    EXPECT_EQ(files.opened, opened);
    for (auto& slot : ui_images)
        slot.reset();
}

} // namespace
