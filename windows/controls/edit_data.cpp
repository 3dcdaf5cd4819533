/*
 * Applies editing keys and typed characters to an edit control's text, caret and selection,
 * without layout or painting. Backspace, Delete and typing first try erase_selection, and the
 * caret is clamped before it serves as a position, since stored indexes may lie outside the text.
 * The rows still describe the old text afterwards, so the caller must lay them out again and then
 * call clamp_to_text.
 */
#include "windows/controls/edit_data.h"
#include "windows/core/virtual_keys.h"

namespace windows {

void edit_data_t::clamp_to_text()
{
    // Only the upper side is clamped: a negative selection end must survive, as it stands for the
    // end of the text.
    if (caret > length())
        caret = length();
    if (sel_start > length())
        sel_start = length();
    if (sel_end > length())
        sel_end = length();
    if (top_row >= int32_t(rows.size()))
        top_row = rows.empty() ? 0 : int32_t(rows.size()) - 1;
}

bool edit_data_t::erase_selection()
{
    const range_t selection = edit_selection();
    if (selection.empty())
        return false;
    text.erase(size_t(selection.start), size_t(selection.end - selection.start));
    // In "Hello" with 1 to 4 selected, "Ho" remains and the caret is at 1.
    caret = sel_start = sel_end = selection.start;
    return true;
}

bool edit_data_t::key_down(uint32_t key, bool shift, bool control, bool read_only)
{
    if (disabled())
        return false;
    const int32_t old_caret = clamp_index(caret);
    switch (key) {
    case vk_back:
        // Erasing a selection is the key's whole effect; no further character goes.
        if (read_only || erase_selection())
            break;
        if (old_caret > 0) {
            caret = sel_start = sel_end = old_caret - 1;
            text.erase(size_t(caret), 1);
        }
        break;
    case vk_delete:
        if (read_only || erase_selection())
            break;
        if (old_caret != length()) {
            caret = sel_start = sel_end = old_caret;
            text.erase(size_t(caret), 1);
        }
        break;
    case vk_home:
    case vk_end:
        if (shift)
            sel_start = sel_end = old_caret;
        caret = key == vk_home ? 0 : length();
        if (!shift)
            sel_start = sel_end = caret;
        break;
    case vk_left:
        if (old_caret == 0)
            break;
        caret = old_caret - 1;
        // With Shift, the end the caret leaves moves along. Selection 2 to 5 with the caret at 5
        // becomes 2 to 4; with the caret at 2 it becomes 1 to 5.
        if (!shift)
            sel_start = sel_end = caret;
        else if (caret < sel_start)
            sel_start = caret;
        else if (caret < sel_end)
            sel_end = caret;
        break;
    case vk_right:
        if (old_caret == length())
            break;
        caret = old_caret + 1;
        if (!shift)
            sel_start = sel_end = caret;
        else if (caret > sel_end)
            sel_end = caret;
        else if (caret > sel_start)
            sel_start = caret;
        break;
    // The clipboard keys are taken without a sound.
    case 'C':
    case 'V':
    case 'X':
    case 'Z':
        break;
    default:
        // An unlisted key beeps when Ctrl is held.
        return control;
    }
    return false;
}

bool edit_data_t::character(char16_t code, bool multiline, bool read_only)
{
    // Backspace also arrives here as character 8 and is dropped, key_down having done its work.
    if (disabled() || read_only || (code < 0x20 && !(code == 0x0D && multiline)))
        return false;
    // Erasing before the limit test makes room: a full text with one character selected can still
    // take a new one.
    erase_selection();
    caret = clamp_index(caret);
    bool beep = false;
    // Equality only: a text made longer by WM_SETTEXT still takes
    // characters.
    if (limit == 0 || uint32_t(length()) != limit) {
        text.insert(size_t(caret), 1, code);
        ++caret;
    } else
        beep = true;
    sel_start = sel_end = caret;
    return beep;
}

} // namespace windows
