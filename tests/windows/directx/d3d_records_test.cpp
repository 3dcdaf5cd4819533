// The six Direct3D records: their texts, the device's viewport list and
// the vertex buffer's layout.

#include "tests/windows/directx/com_fixture.h"

#include "windows/directx/d3d_records.h"

#include <string>
#include <vector>

namespace windows_test {
namespace {

using windows::d3_device_t;
using windows::d3_execbuffer_t;
using windows::d3_material_t;
using windows::d3_vertexbuf_t;
using windows::d3_viewport_t;
using windows::direct3d_t;
using windows::live_handle_t;

// Builds the records straight in the handle table and checks the bookkeeping they do themselves
// when they are made, described and closed. A link between device and viewport has two sides: the
// device's list holds a live handle, while the viewport stores the device's handle as a number,
// with 0 for none. viewport_of() sets both sides, and closing either record must clear the
// other's. The tests hold live handles of their own, so that a record's fields can be read after
// its table entry is closed.
struct d3d_records_test : com_fixture_t {
    live_handle_t<direct3d_t> direct3d() { return table().create<direct3d_t>(7u); }
    live_handle_t<d3_device_t> device()
    {
        return table().create<d3_device_t>(direct3d(), live_handle_t<windows::dd_surface_t>());
    }
    live_handle_t<d3_viewport_t> viewport_of(const live_handle_t<d3_device_t>& owner)
    {
        live_handle_t<d3_viewport_t> made = table().create<d3_viewport_t>(owner->direct3d);
        owner->viewports.push_back(made);
        made->device = owner.handle();
        return made;
    }
    // Keeps the list's order and any duplicates, so a comparison catches a reordered list as well
    // as a leftover entry.
    std::vector<d3_viewport_t*> listed(const d3_device_t& owner)
    {
        std::vector<d3_viewport_t*> objects;
        for (const live_handle_t<d3_viewport_t>& entry : owner.viewports)
            objects.push_back(entry.object());
        return objects;
    }
};

TEST_F(d3d_records_test, every_record_describes_itself_with_its_handle)
{
    const live_handle_t<direct3d_t> d3d = direct3d();
    const live_handle_t<d3_device_t> dev = device();
    const struct {
        const windows::handle_base_t* object;
        const char* text;
    } cases[] = {
        {d3d.object(), "C04h[IDirect3D]"},
        {dev.object(), "C04h[IDirect3DDevice]"},
        {table().create<d3_viewport_t>(d3d).object(), "C04h[IDirect3DViewport]"},
        {table().create<d3_material_t>(d3d).object(), "C04h[IDirect3DMaterial]"},
        {table().create<d3_execbuffer_t>(dev, windows::guest_block_t()).object(), "C04h[IDirect3DExecuteBuffer]"},
        {table().create<d3_vertexbuf_t>(d3d, windows::guest_block_t(), 0x1C4u, 1u, false).object(),
         "C04h[IDirect3DVertexBuffer]"},
    };
    // The handle to print is an argument, so the same value 0xC04 serves every record whatever its
    // real handle is.
    for (const auto& [object, text] : cases)
        EXPECT_EQ(std::string(object->describe(0xC04).c_str()), text);
    EXPECT_EQ(d3d->type, 34);
    EXPECT_EQ(dev->type, 35);
    EXPECT_EQ(dev->category, windows::handle_base_t::com);
}

TEST_F(d3d_records_test, a_destroyed_device_leaves_its_viewports_unlinked)
{
    live_handle_t<d3_device_t> dev = device();
    const live_handle_t<d3_viewport_t> first = viewport_of(dev);
    const live_handle_t<d3_viewport_t> second = viewport_of(dev);
    const uint32_t handle = dev.handle();
    // The test's own live handle goes first, so that it does not keep the device alive past the
    // close; the number was saved because an emptied handle no longer has it.
    dev.reset();
    table().close(handle);
    EXPECT_EQ(table().lookup(handle), nullptr);
    EXPECT_EQ(first->device, 0u);
    EXPECT_EQ(second->device, 0u);
    // Closing a viewport afterwards reaches no device.
    const live_handle_t<d3_device_t> other = device();
    other->viewports.push_back(second);
    table().close(second.handle());
    // The entry was pushed without setting the viewport's `device`, which is still 0 from before.
    // Its close therefore has no device whose list it could search, and the entry stays.
    EXPECT_EQ(other->viewports.size(), 1u);
}

TEST_F(d3d_records_test, a_closed_viewport_leaves_its_device_list_in_order)
{
    const live_handle_t<d3_device_t> dev = device();
    const live_handle_t<d3_viewport_t> a = viewport_of(dev);
    const live_handle_t<d3_viewport_t> b = viewport_of(dev);
    const live_handle_t<d3_viewport_t> c = viewport_of(dev);
    // Listed twice: both entries go.
    dev->viewports.push_back(b);
    table().close(b.handle());
    // Removal closes the gap without swapping: a, b, c, b becomes a, c.
    EXPECT_EQ(listed(*dev.object()), (std::vector<d3_viewport_t*>{a.object(), c.object()}));
    EXPECT_EQ(b->device, 0u);
}

TEST_F(d3d_records_test, a_vertex_buffer_of_tl_vertices_keeps_its_clip_codes_after_them)
{
    const live_handle_t<direct3d_t> d3d = direct3d();
    const live_handle_t<d3_vertexbuf_t> clipped =
        table().create<d3_vertexbuf_t>(d3d, windows::guest_block_t(), 0x1C4u, 100u, true);
    // 0x1C4 is a transformed position of 4 dwords, diffuse and specular colour of 1 each and one
    // texture set of 2, together 8. The clip codes start after all the vertices: 100 * 8 * 4 =
    // 3200 bytes.
    EXPECT_EQ(clipped->vertex_dwords, 8u);
    EXPECT_EQ(clipped->clip_offset, 3200u);
    const live_handle_t<d3_vertexbuf_t> unclipped =
        table().create<d3_vertexbuf_t>(d3d, windows::guest_block_t(), 0x1C4u, 100u, false);
    // 0 stands for no clip codes; it cannot be mistaken for a real offset, as the vertices come
    // first.
    EXPECT_EQ(unclipped->clip_offset, 0u);
    // XYZB3 with a normal, diffuse colour and two texture sets: 6 + 3 + 1 + 4.
    EXPECT_EQ(table().create<d3_vertexbuf_t>(d3d, windows::guest_block_t(), 0x25Au, 1u, false)->vertex_dwords, 14u);
}

} // namespace
} // namespace windows_test
