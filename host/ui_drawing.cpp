/*
 * Draws a tree of UI elements with the SDL renderer. Each level maps its canvas onto a destination
 * rectangle, and nested compositors recurse with their own area as the new canvas, so children are
 * placed relative to their parent. Later children cover earlier ones.
 */
#include "host/os_interface_sdl_base.h"
#include "host/ui_texture_sdl.h"

void os_interface_sdl_base_t::present_ui_only()
{
    last_present = sdl.performance_counter();
    sdl.set_render_draw_color(renderer, 0, 0, 0, 255);
    sdl.render_clear(renderer);
    draw_elements(ui, window_to_pixels(canvas_rect()), {0, 0, ui.width, ui.height});
    sdl.render_present(renderer);
}

void os_interface_sdl_base_t::draw_elements(ui_compositor_t& compositor, const SDL_Rect& destination,
                                            const SDL_Rect& canvas)
{
    // These are divisors below.
    if (canvas.w <= 0 || canvas.h <= 0)
        return;
    for (ui_element_t* child : compositor.children) {
        if (!child->visible)
            continue;
        const SDL_Rect area{canvas.x + child->x, canvas.y + child->y, child->width, child->height};
        // Multiplying first keeps integer precision: on a 640 wide canvas shown 1280 wide, x 100
        // maps to 200 and width 50 to 100.
        const SDL_Rect mapped{(area.x - canvas.x) * destination.w / canvas.w + destination.x,
                              (area.y - canvas.y) * destination.h / canvas.h + destination.y,
                              destination.w * area.w / canvas.w, destination.h * area.h / canvas.h};
        if (auto* nested = dynamic_cast<ui_compositor_t*>(child)) {
            draw_elements(*nested, mapped, area);
        } else if (child->kind == ui_kind_fill) {
            const uint32_t c = child->colour;
            sdl.set_render_draw_blend_mode(renderer, SDL_BLENDMODE_BLEND);
            // The colour is ARGB, alpha in the top byte.
            sdl.set_render_draw_color(renderer, static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                      static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 24));
            sdl.render_fill_rect(renderer, &mapped);
        } else if (child->kind == ui_kind_texture) {
            // Elements start with textures in memory.
            auto* holder = dynamic_cast<ui_texture_sdl_t*>(child->texture.get());
            // Replaces any other texture kind once; the flag is set before refresh() so that it
            // sees the change.
            if (!holder) {
                child->texture = std::make_unique<ui_texture_sdl_t>(sdl, renderer);
                holder = static_cast<ui_texture_sdl_t*>(child->texture.get());
                child->changed = true;
            }
            child->refresh();
            // Nothing is drawn while there is no SDL texture.
            if (holder->texture)
                sdl.render_copy(renderer, holder->texture,
                                {0, 0, static_cast<int>(holder->width), static_cast<int>(holder->height)}, mapped);
        }
    }
}
