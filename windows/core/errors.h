/*
 * Supplies the numbers that the emulated API functions hand back to the guest as results. The
 * families share one integer type and their values overlap, so the compiler cannot tell them
 * apart: 5 is `error_access_denied` as a last error and `mmsyserr_invalhandle` as a multimedia
 * result. A code therefore has to be returned through the channel of its own family. Within each
 * family the values ascend.
 */
#pragma once

// The error codes the Windows API reports: the last errors, the HRESULTs of
// the COM interfaces and the multimedia error codes, under the Windows SDK's
// names in lower case.

#include <cstdint>

namespace windows {

// Last errors (GetLastError).
constexpr uint32_t error_success = 0;
constexpr uint32_t error_file_not_found = 2;
constexpr uint32_t error_path_not_found = 3;
constexpr uint32_t error_too_many_open_files = 4;
constexpr uint32_t error_access_denied = 5;
constexpr uint32_t error_invalid_handle = 6;
constexpr uint32_t error_not_enough_memory = 8;
constexpr uint32_t error_invalid_access = 12;
constexpr uint32_t error_no_more_files = 18;
constexpr uint32_t error_read_fault = 30;
constexpr uint32_t error_sharing_violation = 32;
constexpr uint32_t error_file_exists = 80;
constexpr uint32_t error_invalid_parameter = 87;
constexpr uint32_t error_open_failed = 110;
constexpr uint32_t error_buffer_overflow = 111;
constexpr uint32_t error_disk_full = 112;
constexpr uint32_t error_insufficient_buffer = 122;
constexpr uint32_t error_invalid_name = 123;
constexpr uint32_t error_mod_not_found = 126;
constexpr uint32_t error_proc_not_found = 127;
constexpr uint32_t error_dir_not_empty = 145;
constexpr uint32_t error_signal_refused = 156;
constexpr uint32_t error_already_exists = 183;
constexpr uint32_t error_envvar_not_found = 203;
constexpr uint32_t error_filename_exced_range = 206;
constexpr uint32_t error_more_data = 234;
constexpr uint32_t error_no_more_items = 259;
constexpr uint32_t error_invalid_address = 487;
constexpr uint32_t error_mapped_alignment = 1132;
constexpr uint32_t error_not_found = 1168;
constexpr uint32_t error_invalid_window_handle = 1400;
constexpr uint32_t error_tlw_with_wschild = 1406;
constexpr uint32_t error_cannot_find_wnd_class = 1407;
constexpr uint32_t error_window_of_other_thread = 1408;
constexpr uint32_t error_invalid_gw_command = 1443;
constexpr uint32_t error_invalid_thread_id = 1444;
constexpr uint32_t error_invalid_showwin_command = 1449;
constexpr uint32_t error_no_system_resources = 1450;
constexpr uint32_t error_not_enough_quota = 1816;

// HRESULTs.
constexpr uint32_t s_ok = 0;
// HRESULTs are unsigned here, so a failure shows in the top bit and not as a negative number:
// 80004002h has it set, while `s_ok` does not.
constexpr uint32_t e_nointerface = 0x80004002;
constexpr uint32_t e_fail = 0x80004005;
constexpr uint32_t e_outofmemory = 0x8007000E;
// The low word of an 8007xxxxh value is a last error: 57h is 87, `error_invalid_parameter`. By the
// same rule `e_outofmemory` carries 14, which differs from `error_not_enough_memory`, 8.
constexpr uint32_t e_invalidarg = 0x80070057;

// Multimedia system errors.
constexpr uint32_t mmsyserr_noerror = 0;
constexpr uint32_t mmsyserr_baddeviceid = 2;
constexpr uint32_t mmsyserr_invalhandle = 5;
constexpr uint32_t mmsyserr_nomem = 7;
constexpr uint32_t mmsyserr_invalparam = 11;

// MCI errors.
constexpr uint32_t mcierr_unrecognized_command = 0x105;
// MCI codes start above 100h, which keeps them clear of the small multimedia system codes, so both
// can travel in one return value.
constexpr uint32_t mcierr_invalid_device_name = 0x107;
constexpr uint32_t mcierr_out_of_memory = 0x108;
constexpr uint32_t mcierr_missing_command_string = 0x10B;
constexpr uint32_t mcierr_unsupported_function = 0x112;
constexpr uint32_t mcierr_file_not_found = 0x113;
constexpr uint32_t mcierr_outofrange = 0x11A;
constexpr uint32_t mcierr_duplicate_alias = 0x121;
constexpr uint32_t mcierr_invalid_file = 0x128;
constexpr uint32_t mcierr_new_requires_alias = 0x12B;
constexpr uint32_t mcierr_filename_required = 0x130;

} // namespace windows
