#include "video/register_file.h"

#include "cpu/handler.h"
#include "cpu/i386.h"
#include "video/video_system.h"

indexed_registers_t::indexed_registers_t(video_system_t& video_system, int count, const char* file_name,
                                         zul::logger_t* channel)
    : video(video_system), logger(channel), name(file_name), registers(size_t(count))
{
}

void indexed_registers_t::on_write(uint8_t)
{
    video.frame.request_redraw();
}

uint8_t indexed_registers_t::on_read(uint8_t, uint8_t)
{
    return 0xFF;
}

void indexed_registers_t::install_io(i386::i386_t& cpu, uint16_t index_port, uint16_t data_port)
{
    i386::i386_handler_t* index_record = cpu.alloc_handler();
    index_record->owner = this;
    // A wide write to the index port alone latches each byte in turn, so the
    // last one stays; with the data port next to it, a word is index + data.
    index_record->set_write8_all<indexed_registers_t, &indexed_registers_t::port_write_index>();
    if (data_port == index_port + 1)
        index_record->set_write16<indexed_registers_t, &indexed_registers_t::port_write_index_data>();
    cpu.map_io(index_port, 1, index_record);

    i386::i386_handler_t* data_record = cpu.alloc_handler();
    data_record->owner = this;
    data_record->set_read8_all<indexed_registers_t, &indexed_registers_t::port_read_data>()
        ->set_write8_all<indexed_registers_t, &indexed_registers_t::port_write_data>();
    cpu.map_io(data_port, 1, data_record);
}
