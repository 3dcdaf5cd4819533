/*
 * Builds, once, the array that turns an SDL scan code into a PC keyboard code, and hands out a
 * reference to it. Runs of keys with a regular order are filled by loops, the rest from a list of
 * pairs. Entries that nothing writes stay 0, which pc_scancode() passes on as no entry.
 */
#include "host/scancode_table.h"

#include <SDL_scancode.h>

namespace {

scancode_table_t build_scancode_table()
{
    // The braces zero all 256 entries; without them the unlisted keys would hold garbage.
    scancode_table_t table{};
    // In alphabetical order, as SDL numbers the letters; the PC codes follow the keyboard rows
    // instead, so Q, W, E, R are 0x10 to 0x13.
    static constexpr uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                            0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; ++i)
        table[SDL_SCANCODE_A + i] = letters[i];
    // SDL orders the digits 1 ... 9, 0 as the PC does.
    for (int i = 0; i < 10; ++i)
        table[SDL_SCANCODE_1 + i] = static_cast<uint8_t>(0x02 + i);

    // Extended keys carry bit 7: RIGHT is 0xCD where KP_6 is 0x4D, so the two stay distinct.
    static constexpr struct {
        SDL_Scancode key;
        uint8_t code;
    } keys[] = {
        {SDL_SCANCODE_RETURN, 0x1C},       {SDL_SCANCODE_ESCAPE, 0x01},      {SDL_SCANCODE_BACKSPACE, 0x0E},
        {SDL_SCANCODE_TAB, 0x0F},          {SDL_SCANCODE_SPACE, 0x39},       {SDL_SCANCODE_MINUS, 0x0C},
        {SDL_SCANCODE_EQUALS, 0x0D},       {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
        {SDL_SCANCODE_BACKSLASH, 0x2B},    {SDL_SCANCODE_SEMICOLON, 0x27},   {SDL_SCANCODE_APOSTROPHE, 0x28},
        {SDL_SCANCODE_GRAVE, 0x29},        {SDL_SCANCODE_COMMA, 0x33},       {SDL_SCANCODE_PERIOD, 0x34},
        {SDL_SCANCODE_SLASH, 0x35},        {SDL_SCANCODE_CAPSLOCK, 0x3A},    {SDL_SCANCODE_F11, 0x57},
        {SDL_SCANCODE_F12, 0x58},          {SDL_SCANCODE_SCROLLLOCK, 0x46},  {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
        {SDL_SCANCODE_SYSREQ, 0x54},       {SDL_SCANCODE_INSERT, 0xD2},      {SDL_SCANCODE_HOME, 0xC7},
        {SDL_SCANCODE_PAGEUP, 0xC9},       {SDL_SCANCODE_DELETE, 0xD3},      {SDL_SCANCODE_END, 0xCF},
        {SDL_SCANCODE_PAGEDOWN, 0xD1},     {SDL_SCANCODE_RIGHT, 0xCD},       {SDL_SCANCODE_LEFT, 0xCB},
        {SDL_SCANCODE_DOWN, 0xD0},         {SDL_SCANCODE_UP, 0xC8},          {SDL_SCANCODE_KP_DIVIDE, 0xB5},
        {SDL_SCANCODE_KP_MULTIPLY, 0x37},  {SDL_SCANCODE_KP_MINUS, 0x4A},    {SDL_SCANCODE_KP_PLUS, 0x4E},
        {SDL_SCANCODE_KP_ENTER, 0x9C},     {SDL_SCANCODE_KP_1, 0x4F},        {SDL_SCANCODE_KP_2, 0x50},
        {SDL_SCANCODE_KP_3, 0x51},         {SDL_SCANCODE_KP_4, 0x4B},        {SDL_SCANCODE_KP_5, 0x4C},
        {SDL_SCANCODE_KP_6, 0x4D},         {SDL_SCANCODE_KP_7, 0x47},        {SDL_SCANCODE_KP_8, 0x48},
        {SDL_SCANCODE_KP_9, 0x49},         {SDL_SCANCODE_KP_0, 0x52},        {SDL_SCANCODE_KP_PERIOD, 0x53},
        {SDL_SCANCODE_LCTRL, 0x1D},        {SDL_SCANCODE_LSHIFT, 0x2A},      {SDL_SCANCODE_LALT, 0x38},
        {SDL_SCANCODE_RCTRL, 0x9D},        {SDL_SCANCODE_RSHIFT, 0x36},      {SDL_SCANCODE_RALT, 0xB8},
    };
    // Each key value must stay below 256, the size of the array, as operator[] does no range
    // check.
    for (auto [key, code] : keys)
        table[key] = code;
    // F1 ... F10 are consecutive on both sides.
    for (int i = 0; i < 10; ++i)
        table[SDL_SCANCODE_F1 + i] = static_cast<uint8_t>(0x3B + i);
    return table;
}

}

const scancode_table_t& scancode_table()
{
    // A function-local static is built on the first call, and C++ makes other threads wait until
    // that is finished.
    static const scancode_table_t table = build_scancode_table();
    return table;
}
