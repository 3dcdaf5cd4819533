/*
 * Places the game's picture in the window and draws each frame. redraw chooses between the running
 * game and the interface alone; for a game, present_game computes the image rectangle, has
 * update_frame_texture convert the video system's frame into a streaming texture, and lays dimming
 * and interface elements over it. Rectangles are computed in window units and turned into pixels
 * for the renderer, while the mouse code gets the window units.
 */
#include "host/os_interface_sdl_base.h"
#include "board/system.h"
#include "video/video_system.h"

#include <algorithm>

namespace {

// Prescale modes of the video system, by number.
constexpr const char* mode_names[7] = {"1\xC3\x97", "2\xC3\x97", "epx2", "3\xC3\x97", "epx3", "4\xC3\x97", "epx4"};

// The picture sits 4 pixels inside the texture on every side; the margin
// below also takes the row the 6:5 stretch writes past the picture.
constexpr int texture_margin = 4;

}

SDL_Rect os_interface_sdl_base_t::game_image_rect()
{
    SDL_Rect client = window_client_rect();
    const int ww = client.w, wh = client.h;
    const bool bound = system.load() && !ui_client;
    const bool crop = bound && windows_crop();
    SDL_Rect source = source_rect();
    SDL_Point size{std::max(source.w, 1), std::max(source.h, 1)};
    if (!crop)
        size = display_size();
    if (!integral_scaling && bound) {
        int w, h;
        // Cross-multiplied comparison of the aspect ratios, without fractions. A 640 by 480
        // picture in a 1920 by 1080 window has 480 * 1920 > 1080 * 640, so the height fills the
        // window and the width becomes 1080 * 640 / 480 = 1440, with 240 left on either side.
        if (size.y * ww <= wh * size.x) {
            w = ww;
            h = size.y * ww / size.x;
        } else {
            h = wh;
            w = wh * size.x / size.y;
        }
        return {static_cast<int>(static_cast<unsigned>(ww - w) / 2), static_cast<int>(static_cast<unsigned>(wh - h) / 2),
                w, h};
    }
    int factor = static_cast<int>(current_scale_factor());
    // The whole-number factor counts pixels, which on a high-DPI display are smaller than window
    // units.
    SDL_Rect image = pixels_to_window({0, 0, size.x * factor, size.y * factor});
    // Signed halves: an image larger than the window starts left of and above it.
    image.x = (ww - image.w) / 2;
    image.y = (wh - image.h) / 2;
    return image;
}

void os_interface_sdl_base_t::redraw(bool reuse_texture)
{
    if (!renderer)
        return;
    if (system.load())
        present_game(reuse_texture);
    else
        present_ui_only();
}

void os_interface_sdl_base_t::present_game(bool reuse_texture)
{
    last_present = sdl.performance_counter();
    SDL_Rect image = game_image_rect();
    {
        std::lock_guard hold(mouse_lock);
        mouse_image_rect = image;
    }
    SDL_Rect destination = window_to_pixels(image);
    uint64_t start = sdl.performance_counter();
    SDL_Rect source = update_frame_texture(reuse_texture);
    scale_ticks += sdl.performance_counter() - start;

    sdl.set_render_draw_color(renderer, 0, 0, 0, 255);
    sdl.render_clear(renderer);
    // Without a texture the frame stays black, but the elements are still drawn.
    if (frame_texture)
        sdl.render_copy(renderer, frame_texture, source, destination);
    system_t* machine = system.load();
    bool live = machine && dialog_stack.empty() && menu_stack.empty() && !paused.load() && machine->state.load() == 0;
    // Anything that keeps the game from running darkens the picture: black at 192 of 255 leaves
    // about a quarter of its brightness.
    if (!live) {
        sdl.set_render_draw_blend_mode(renderer, SDL_BLENDMODE_BLEND);
        sdl.set_render_draw_color(renderer, 0, 0, 0, 0xC0);
        sdl.render_fill_rect(renderer, nullptr);
    }
    if (!machine || !dialog_stack.empty() || !menu_stack.empty() || any_status_line_visible())
        draw_elements(ui, window_to_pixels(canvas_rect()), {0, 0, ui.width, ui.height});
    start = sdl.performance_counter();
    sdl.render_present(renderer);
    present_ticks += sdl.performance_counter() - start;
    ++present_count;
}

SDL_Rect os_interface_sdl_base_t::update_frame_texture(bool reuse_texture)
{
    system_t* machine = system.load();
    video_system_t* video = machine ? machine->video : nullptr;
    if (!video)
        return {texture_margin, texture_margin, 0, 0};
    // Held to the end, so that the frame cannot change between measuring and converting it.
    std::lock_guard hold(video->frame.lock);

    const uint32_t factor = current_scale_factor();
    SDL_Rect source = source_rect();
    const int w = std::max(source.w, 1), h = std::max(source.h, 1);
    // 320 by 200 gives 1600 % 800 = 0 and is stretched; 640 by 480 gives 3200 % 1920 = 1280 and is
    // not.
    const bool stretch = fix_aspect && factor <= 4 && (5 * w) % (4 * h) == 0;
    // Mode 0 leaves the enlarging to the renderer. Smoothing uses epx up to fourfold; without it
    // the plain enlargements serve the stretch alone.
    uint32_t mode = 0;
    if (smoothing)
        mode = factor >= 4 ? 6 : factor == 3 ? 4 : factor == 2 ? 2 : 0;
    else if (stretch)
        mode = factor == 2 ? 1 : factor == 3 ? 3 : factor == 4 ? 5 : 0;
    scale_mode_name = mode_names[mode];
    if (stretch)
        scale_mode_name += "A";

    uint64_t size = video->output_size(mode, stretch);
    // The width is in the low half, the height in the high half.
    const int ow = static_cast<int>(size & 0xFFFFFFFF), oh = static_cast<int>(size >> 32);
    const int tw = ow + 2 * texture_margin, th = oh + 2 * texture_margin;
    if (frame_texture) {
        int current_w = 0, current_h = 0;
        if (!sdl.query_texture_size(frame_texture, current_w, current_h) || current_w != tw || current_h != th) {
            sdl.destroy_texture(frame_texture);
            frame_texture = nullptr;
        } else if (reuse_texture) {
            // Reuse needs a matching size; after a change of scale the frame is converted again
            // even if the caller asked for reuse.
            return {texture_margin, texture_margin, ow, oh};
        }
    }
    // A texture that cannot be locked is destroyed and created once more before giving up.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!frame_texture) {
            // The game texture alone is sampled nearest-neighbour.
            sdl.set_hint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
            frame_texture = sdl.create_texture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, tw, th);
            // SDL reads the hint when a texture is created, so it is put back for the textures
            // that follow.
            sdl.set_hint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
            if (frame_texture)
                sdl.set_texture_blend_mode(frame_texture, SDL_BLENDMODE_NONE);
        }
        void* pixels = nullptr;
        int pitch = 0;
        if (frame_texture && sdl.lock_texture(frame_texture, pixels, pitch)) {
            // The pitch is in bytes and a pixel takes four, so this is the row length in pixels.
            const uint32_t row = static_cast<uint32_t>(pitch / 4);
            uint32_t* destination = static_cast<uint32_t*>(pixels) + texture_margin * row + texture_margin;
            video->convert(mode, stretch, destination, row, true);
            sdl.unlock_texture(frame_texture);
            break;
        }
        if (frame_texture)
            sdl.destroy_texture(frame_texture);
        frame_texture = nullptr;
    }
    return {texture_margin, texture_margin, ow, oh};
}
