/*
 * Names the numbers by which programs and windows address each other, as plain constants with no
 * code behind them. The values are a binary interface compiled into programs, so they cannot be
 * renumbered. Window messages and those of the older controls are distinct below 400h; from 400h
 * on, and among the notification codes, values repeat, and a number has a meaning only together
 * with the kind of window it concerns. As the constants share one type, the compiler does not
 * notice a mix-up, except as duplicate labels within one switch.
 */
#pragma once

// The numbers of the window messages and of the built-in and common controls'
// messages and notifications, under the Windows SDK's names in lower case.

#include <cstdint>

namespace windows {

// Window messages.
constexpr uint32_t wm_null = 0x00;
// Numeric order is not order of arrival: wm_nccreate comes before wm_create, and wm_ncdestroy
// after wm_destroy, though both have higher numbers.
constexpr uint32_t wm_create = 0x01;
constexpr uint32_t wm_destroy = 0x02;
constexpr uint32_t wm_move = 0x03;
constexpr uint32_t wm_size = 0x05;
constexpr uint32_t wm_activate = 0x06;
constexpr uint32_t wm_setfocus = 0x07;
constexpr uint32_t wm_killfocus = 0x08;
constexpr uint32_t wm_enable = 0x0A;
constexpr uint32_t wm_setredraw = 0x0B;
constexpr uint32_t wm_settext = 0x0C;
// The buffer size passed with wm_gettext counts the terminating null; the length that
// wm_gettextlength returns does not.
constexpr uint32_t wm_gettext = 0x0D;
constexpr uint32_t wm_gettextlength = 0x0E;
constexpr uint32_t wm_paint = 0x0F;
constexpr uint32_t wm_close = 0x10;
// Makes GetMessage return 0, which ends the message loop; it is not dispatched to a window
// procedure.
constexpr uint32_t wm_quit = 0x12;
constexpr uint32_t wm_erasebkgnd = 0x14;
constexpr uint32_t wm_showwindow = 0x18;
constexpr uint32_t wm_activateapp = 0x1C;
constexpr uint32_t wm_cancelmode = 0x1F;
constexpr uint32_t wm_setcursor = 0x20;
constexpr uint32_t wm_mouseactivate = 0x21;
constexpr uint32_t wm_childactivate = 0x22;
constexpr uint32_t wm_getminmaxinfo = 0x24;
constexpr uint32_t wm_nextdlgctl = 0x28;
constexpr uint32_t wm_drawitem = 0x2B;
constexpr uint32_t wm_vkeytoitem = 0x2E;
constexpr uint32_t wm_chartoitem = 0x2F;
constexpr uint32_t wm_setfont = 0x30;
constexpr uint32_t wm_getfont = 0x31;
constexpr uint32_t wm_querydragicon = 0x37;
constexpr uint32_t wm_compareitem = 0x39;
// The first of this pair can still change the new position through the structure it points to, the
// second only reports it. Default handling of wm_windowposchanged is what sends wm_size and
// wm_move, so a window procedure that consumes it gets neither.
constexpr uint32_t wm_windowposchanging = 0x46;
constexpr uint32_t wm_windowposchanged = 0x47;
constexpr uint32_t wm_notify = 0x4E;
constexpr uint32_t wm_stylechanging = 0x7C;
constexpr uint32_t wm_stylechanged = 0x7D;
constexpr uint32_t wm_seticon = 0x80;
constexpr uint32_t wm_nccreate = 0x81;
constexpr uint32_t wm_ncdestroy = 0x82;
constexpr uint32_t wm_nccalcsize = 0x83;
constexpr uint32_t wm_nchittest = 0x84;
constexpr uint32_t wm_ncpaint = 0x85;
constexpr uint32_t wm_ncactivate = 0x86;
constexpr uint32_t wm_getdlgcode = 0x87;
constexpr uint32_t wm_syncpaint = 0x88;
// The non-client mouse messages run parallel to the client ones, 160h lower: A0h matches
// wm_mousemove at 200h, and A4h matches wm_rbuttondown at 204h.
constexpr uint32_t wm_ncmousemove = 0xA0;
constexpr uint32_t wm_nclbuttondown = 0xA1;
constexpr uint32_t wm_nclbuttonup = 0xA2;
constexpr uint32_t wm_nclbuttondblclk = 0xA3;
constexpr uint32_t wm_ncrbuttondown = 0xA4;
constexpr uint32_t wm_ncrbuttonup = 0xA5;
constexpr uint32_t wm_ncmbuttondown = 0xA7;
constexpr uint32_t wm_ncmbuttonup = 0xA8;
constexpr uint32_t wm_keydown = 0x100;
constexpr uint32_t wm_keyup = 0x101;
// Character messages are not produced by the keyboard directly: TranslateMessage posts them from
// the key-down messages, wm_syschar from wm_syskeydown. The system forms are each 4 above the
// plain ones.
constexpr uint32_t wm_char = 0x102;
constexpr uint32_t wm_syskeydown = 0x104;
constexpr uint32_t wm_syskeyup = 0x105;
constexpr uint32_t wm_syschar = 0x106;
constexpr uint32_t wm_initdialog = 0x110;
constexpr uint32_t wm_command = 0x111;
constexpr uint32_t wm_syscommand = 0x112;
constexpr uint32_t wm_timer = 0x113;
constexpr uint32_t wm_hscroll = 0x114;
constexpr uint32_t wm_vscroll = 0x115;
constexpr uint32_t wm_initmenu = 0x116;
constexpr uint32_t wm_initmenupopup = 0x117;
constexpr uint32_t wm_menuselect = 0x11F;
constexpr uint32_t wm_enteridle = 0x121;
constexpr uint32_t wm_uninitmenupopup = 0x125;
constexpr uint32_t wm_changeuistate = 0x127;
constexpr uint32_t wm_updateuistate = 0x128;
// These seven are consecutive, 132h to 138h, so a range check covers them. The answer to each is a
// brush for the background.
constexpr uint32_t wm_ctlcolormsgbox = 0x132;
constexpr uint32_t wm_ctlcoloredit = 0x133;
constexpr uint32_t wm_ctlcolorlistbox = 0x134;
constexpr uint32_t wm_ctlcolorbtn = 0x135;
constexpr uint32_t wm_ctlcolordlg = 0x136;
constexpr uint32_t wm_ctlcolorscrollbar = 0x137;
constexpr uint32_t wm_ctlcolorstatic = 0x138;
constexpr uint32_t wm_mousemove = 0x200;
constexpr uint32_t wm_lbuttondown = 0x201;
constexpr uint32_t wm_lbuttonup = 0x202;
// Double clicks are sent only to windows whose class has the CS_DBLCLKS style; others get a second
// button-down instead.
constexpr uint32_t wm_lbuttondblclk = 0x203;
constexpr uint32_t wm_rbuttondown = 0x204;
constexpr uint32_t wm_rbuttonup = 0x205;
constexpr uint32_t wm_rbuttondblclk = 0x206;
constexpr uint32_t wm_mbuttondown = 0x207;
constexpr uint32_t wm_mbuttonup = 0x208;
constexpr uint32_t wm_entermenuloop = 0x211;
constexpr uint32_t wm_exitmenuloop = 0x212;
constexpr uint32_t wm_capturechanged = 0x215;
constexpr uint32_t wm_querynewpalette = 0x30F;

// Dialog box messages.
constexpr uint32_t dm_getdefid = 0x400;
// Dialog messages begin at 400h (WM_USER), where each window class has its own numbering: 401h is
// also pbm_setrange and tbm_getrangemin.
constexpr uint32_t dm_setdefid = 0x401;
constexpr uint32_t dm_reposition = 0x402;

// Button messages and the notifications a button sends in WM_COMMAND.
constexpr uint32_t bm_getcheck = 0xF0;
constexpr uint32_t bm_setcheck = 0xF1;
constexpr uint32_t bm_getstate = 0xF2;
constexpr uint32_t bm_setstate = 0xF3;
constexpr uint32_t bm_setstyle = 0xF4;
constexpr uint32_t bm_click = 0xF5;
constexpr uint32_t bm_getimage = 0xF6;
constexpr uint32_t bm_setimage = 0xF7;
constexpr uint32_t bm_setdontclick = 0xF8;
// The code travels in the high word of wParam. A menu choice has 0 there too, so it is told from a
// click by lParam, which holds the button's handle for a click and 0 for a menu.
constexpr uint32_t bn_clicked = 0;
constexpr uint32_t bn_paint = 1;
constexpr uint32_t bn_setfocus = 6;
constexpr uint32_t bn_killfocus = 7;

// Edit control messages.
constexpr uint32_t em_getsel = 0xB0;
constexpr uint32_t em_setsel = 0xB1;
constexpr uint32_t em_linescroll = 0xB6;
constexpr uint32_t em_scrollcaret = 0xB7;
constexpr uint32_t em_getlinecount = 0xBA;
constexpr uint32_t em_replacesel = 0xC2;
// Limits what the user can type, not what wm_settext puts in.
constexpr uint32_t em_limittext = 0xC5;

// Static control messages.
constexpr uint32_t stm_seticon = 0x170;
constexpr uint32_t stm_geticon = 0x171;

// List box messages and notifications.
constexpr uint32_t lb_addstring = 0x180;
constexpr uint32_t lb_insertstring = 0x181;
constexpr uint32_t lb_deletestring = 0x182;
constexpr uint32_t lb_resetcontent = 0x184;
// An index of -1 clears the selection. A selection set by message does not send lbn_selchange,
// which reports the user's choices.
constexpr uint32_t lb_setcursel = 0x186;
constexpr uint32_t lb_getcursel = 0x188;
constexpr uint32_t lb_gettext = 0x189;
constexpr uint32_t lb_gettextlen = 0x18A;
constexpr uint32_t lb_getcount = 0x18B;
constexpr uint32_t lb_findstring = 0x18F;
constexpr uint32_t lb_getitemdata = 0x199;
constexpr uint32_t lb_setitemdata = 0x19A;
// Matches the whole string, where lb_findstring accepts one that begins with the text sought;
// neither looks at case.
constexpr uint32_t lb_findstringexact = 0x1A2;
// List box, combo box and button codes overlap: 1 is lbn_selchange, cbn_selchange and bn_paint,
// and 4 is lbn_setfocus but cbn_killfocus. The sender has to be known before the code is read.
constexpr uint32_t lbn_selchange = 1;
constexpr uint32_t lbn_dblclk = 2;
constexpr uint32_t lbn_selcancel = 3;
constexpr uint32_t lbn_setfocus = 4;
constexpr uint32_t lbn_killfocus = 5;

// Combo box messages and notifications.
constexpr uint32_t cb_addstring = 0x143;
constexpr uint32_t cb_getcount = 0x146;
constexpr uint32_t cb_getcursel = 0x147;
constexpr uint32_t cb_resetcontent = 0x14B;
constexpr uint32_t cb_findstring = 0x14C;
constexpr uint32_t cb_setcursel = 0x14E;
constexpr uint32_t cb_showdropdown = 0x14F;
constexpr uint32_t cb_getitemdata = 0x150;
constexpr uint32_t cb_setitemdata = 0x151;
constexpr uint32_t cb_findstringexact = 0x158;
constexpr uint32_t cbn_selchange = 1;
constexpr uint32_t cbn_setfocus = 3;
constexpr uint32_t cbn_killfocus = 4;
constexpr uint32_t cbn_dropdown = 7;
constexpr uint32_t cbn_closeup = 8;
constexpr uint32_t cbn_selendok = 9;
constexpr uint32_t cbn_selendcancel = 10;

// Scroll bar messages.
constexpr uint32_t sbm_setpos = 0xE0;
constexpr uint32_t sbm_getpos = 0xE1;
constexpr uint32_t sbm_setrange = 0xE2;
constexpr uint32_t sbm_getrange = 0xE3;
constexpr uint32_t sbm_enable_arrows = 0xE4;
constexpr uint32_t sbm_setrangeredraw = 0xE6;
constexpr uint32_t sbm_setscrollinfo = 0xE9;
constexpr uint32_t sbm_getscrollinfo = 0xEA;
constexpr uint32_t sbm_getscrollbarinfo = 0xEB;

// Notifications common to the common controls, sent in WM_NOTIFY; these
// and the controls' own are negative numbers in the SDK.
constexpr uint32_t nm_releasedcapture = 0xFFFFFFF0;
// Read as signed 32-bit numbers these are small negatives: FFFFFFFEh is -2, FFFFFFFAh is -6. A
// code widened to 64 bits with its sign no longer equals the constant.
constexpr uint32_t nm_rdblclk = 0xFFFFFFFA;
constexpr uint32_t nm_rclick = 0xFFFFFFFB;
constexpr uint32_t nm_return = 0xFFFFFFFC;
constexpr uint32_t nm_dblclk = 0xFFFFFFFD;
constexpr uint32_t nm_click = 0xFFFFFFFE;

// Progress bar messages.
constexpr uint32_t pbm_setrange = 0x401;
constexpr uint32_t pbm_setpos = 0x402;
constexpr uint32_t pbm_deltapos = 0x403;
constexpr uint32_t pbm_setstep = 0x404;
constexpr uint32_t pbm_stepit = 0x405;
// Takes the two bounds as full 32-bit values in wParam and lParam, while pbm_setrange packs both
// into lParam as 16-bit halves.
constexpr uint32_t pbm_setrange32 = 0x406;
constexpr uint32_t pbm_getrange = 0x407;
constexpr uint32_t pbm_getpos = 0x408;
constexpr uint32_t pbm_setbarcolor = 0x409;
// Lies outside the run from 400h because it is a number shared by the common controls.
constexpr uint32_t pbm_setbkcolor = 0x2001;

// Trackbar messages and notifications.
constexpr uint32_t tbm_getpos = 0x400;
constexpr uint32_t tbm_getrangemin = 0x401;
constexpr uint32_t tbm_getrangemax = 0x402;
// From here the trackbar's numbers again coincide with the progress bar's: 405h is also
// pbm_stepit, 406h pbm_setrange32.
constexpr uint32_t tbm_setpos = 0x405;
constexpr uint32_t tbm_setrange = 0x406;
constexpr uint32_t tbm_setrangemin = 0x407;
constexpr uint32_t tbm_setrangemax = 0x408;
constexpr uint32_t tbm_setticfreq = 0x414;
constexpr uint32_t tbm_setpagesize = 0x415;
constexpr uint32_t tbm_getpagesize = 0x416;
constexpr uint32_t tbm_setlinesize = 0x417;
constexpr uint32_t tbm_getlinesize = 0x418;
constexpr uint32_t trbn_thumbposchanging = 0xFFFFFA22;

// Tab control messages and notifications.
constexpr uint32_t tcm_getitemcount = 0x1304;
// The a form carries ANSI text and the w form UTF-16. For tabs they are 37h apart, 1307h and
// 133Eh.
constexpr uint32_t tcm_insertitema = 0x1307;
constexpr uint32_t tcm_getcursel = 0x130B;
constexpr uint32_t tcm_setcursel = 0x130C;
constexpr uint32_t tcm_setmintabwidth = 0x1331;
constexpr uint32_t tcm_insertitemw = 0x133E;
// Sent before the switch, and a nonzero answer prevents it; tcn_selchange follows once the new tab
// is selected. As signed numbers they are -552 and -551.
constexpr uint32_t tcn_selchanging = 0xFFFFFDD8;
constexpr uint32_t tcn_selchange = 0xFFFFFDD9;

// List view messages and notifications.
constexpr uint32_t lvm_getbkcolor = 0x1000;
constexpr uint32_t lvm_setbkcolor = 0x1001;
constexpr uint32_t lvm_getimagelist = 0x1002;
constexpr uint32_t lvm_setimagelist = 0x1003;
constexpr uint32_t lvm_getitemcount = 0x1004;
// Each w form in this group is its a form plus 46h: 1005h gives 104Bh, 102Eh gives 1074h. Messages
// without text have a single number.
constexpr uint32_t lvm_getitema = 0x1005;
constexpr uint32_t lvm_setitema = 0x1006;
constexpr uint32_t lvm_insertitema = 0x1007;
constexpr uint32_t lvm_deleteitem = 0x1008;
constexpr uint32_t lvm_deleteallitems = 0x1009;
constexpr uint32_t lvm_getnextitem = 0x100C;
constexpr uint32_t lvm_getstringwidtha = 0x1011;
constexpr uint32_t lvm_hittest = 0x1012;
constexpr uint32_t lvm_ensurevisible = 0x1013;
constexpr uint32_t lvm_insertcolumna = 0x101B;
constexpr uint32_t lvm_getcolumnwidth = 0x101D;
constexpr uint32_t lvm_setcolumnwidth = 0x101E;
constexpr uint32_t lvm_getcountperpage = 0x1028;
constexpr uint32_t lvm_setitemstate = 0x102B;
constexpr uint32_t lvm_getitemstate = 0x102C;
constexpr uint32_t lvm_getitemtexta = 0x102D;
constexpr uint32_t lvm_setitemtexta = 0x102E;
constexpr uint32_t lvm_getselectedcount = 0x1032;
constexpr uint32_t lvm_setextendedlistviewstyle = 0x1036;
constexpr uint32_t lvm_getextendedlistviewstyle = 0x1037;
constexpr uint32_t lvm_subitemhittest = 0x1039;
constexpr uint32_t lvm_getitemw = 0x104B;
constexpr uint32_t lvm_setitemw = 0x104C;
constexpr uint32_t lvm_insertitemw = 0x104D;
constexpr uint32_t lvm_getstringwidthw = 0x1057;
constexpr uint32_t lvm_insertcolumnw = 0x1061;
constexpr uint32_t lvm_getitemtextw = 0x1073;
constexpr uint32_t lvm_setitemtextw = 0x1074;
constexpr uint32_t lvn_keydown = 0xFFFFFF65;
// From here to lvn_itemchanging the codes run from -104 to -100. The last asks before a change and
// a nonzero answer refuses it, while lvn_itemchanged reports one already made.
constexpr uint32_t lvn_deleteallitems = 0xFFFFFF98;
constexpr uint32_t lvn_deleteitem = 0xFFFFFF99;
constexpr uint32_t lvn_insertitem = 0xFFFFFF9A;
constexpr uint32_t lvn_itemchanged = 0xFFFFFF9B;
constexpr uint32_t lvn_itemchanging = 0xFFFFFF9C;

// Property sheet messages.
constexpr uint32_t psm_setcursel = 0x465;
// Property sheet messages count from 400h as well, here 400h + 110, so they too are valid only for
// a property sheet window.
constexpr uint32_t psm_apply = 0x46E;
constexpr uint32_t psm_getcurrentpagehwnd = 0x476;

} // namespace windows
