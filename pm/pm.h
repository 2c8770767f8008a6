#pragma once
// The window operations and constants that the program's windows use, under the platform's
// names. Implemented on Qt 6 Widgets, one source per group of operations (frame.cpp,
// queue.cpp, clipboard.cpp...); nothing here exposes a Qt type.
#include <cstdint>

// ---- Types -----------------------------------------------------------------------------
using BOOL = unsigned long;
using ULONG = unsigned long;
using LONG = long;
using USHORT = unsigned short;
using SHORT = short;
using UCHAR = unsigned char;
using CHAR = char;
using BYTE = unsigned char;
using PSZ = char *;
using PCSZ = const char *;
using PCH = char *;
using PVOID = void *;
using PPVOID = void **;
using APIRET = unsigned long;

using LHANDLE = unsigned long;
using HWND = LHANDLE;
using HAB = LHANDLE;
using HMQ = LHANDLE;
using HPS = LHANDLE;
using HPOINTER = LHANDLE;
using HMODULE = LHANDLE;

using MPARAM = void *;
using MRESULT = void *;
using PFNWP = MRESULT (*)(HWND, ULONG, MPARAM, MPARAM);

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
constexpr LHANDLE NULLHANDLE = 0;

struct POINTL {
  LONG x;
  LONG y;
};
struct RECTL {
  LONG xLeft;
  LONG yBottom;
  LONG xRight;
  LONG yTop;
};  // origin lower left, y up
struct QMSG {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1;
  MPARAM mp2;
  ULONG time;
  POINTL ptl;
  ULONG reserved;
};
struct SWP {
  ULONG fl;
  LONG cy, cx, y, x;  // outer size and position of a frame, desktop pixels from the lower left
  HWND hwndInsertBehind;
  HWND hwnd;
  ULONG ulReserved1, ulReserved2;
};
struct MENUITEM {
  SHORT iPosition;
  USHORT afStyle;
  USHORT afAttribute;
  USHORT id;
  HWND hwndSubMenu;
  ULONG hItem;
};
struct FONTMETRICS {
  LONG lEmHeight;
  LONG lXHeight;
  LONG lMaxAscender;
  LONG lMaxDescender;
  LONG lLowerCaseAscent;
  LONG lLowerCaseDescent;
  LONG lInternalLeading;
  LONG lExternalLeading;
  LONG lAveCharWidth;
  LONG lMaxCharInc;
  LONG lMaxBaselineExt;
};

// ---- Message parameter packing ---------------------------------------------------------
inline MPARAM MPVOID = nullptr;
inline MPARAM MPFROMP(const void *p) { return const_cast<void *>(p); }
inline MPARAM MPFROMHWND(HWND h) { return reinterpret_cast<MPARAM>(static_cast<uintptr_t>(h)); }
inline MPARAM MPFROMLONG(ULONG l) {
  return reinterpret_cast<MPARAM>(static_cast<uintptr_t>(static_cast<uint32_t>(l)));
}
inline MPARAM MPFROMSHORT(USHORT s) { return reinterpret_cast<MPARAM>(static_cast<uintptr_t>(s)); }
inline MPARAM MPFROM2SHORT(USHORT s1, USHORT s2) {
  return reinterpret_cast<MPARAM>(static_cast<uintptr_t>(s1 | (static_cast<uint32_t>(s2) << 16)));
}
inline MPARAM MPFROMSH2CH(USHORT s, UCHAR c1, UCHAR c2) {
  return reinterpret_cast<MPARAM>(static_cast<uintptr_t>(s | (static_cast<uint32_t>(c1) << 16) |
                                                         (static_cast<uint32_t>(c2) << 24)));
}
inline USHORT SHORT1FROMMP(MPARAM mp) {
  return static_cast<USHORT>(reinterpret_cast<uintptr_t>(mp));
}
inline USHORT SHORT2FROMMP(MPARAM mp) {
  return static_cast<USHORT>(reinterpret_cast<uintptr_t>(mp) >> 16);
}
inline UCHAR CHAR3FROMMP(MPARAM mp) {
  return static_cast<UCHAR>(reinterpret_cast<uintptr_t>(mp) >> 16);
}
inline UCHAR CHAR4FROMMP(MPARAM mp) {
  return static_cast<UCHAR>(reinterpret_cast<uintptr_t>(mp) >> 24);
}
inline ULONG LONGFROMMP(MPARAM mp) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mp));
}
inline PVOID PVOIDFROMMP(MPARAM mp) { return mp; }
inline HWND HWNDFROMMP(MPARAM mp) { return static_cast<HWND>(reinterpret_cast<uintptr_t>(mp)); }
inline MRESULT MRFROMLONG(ULONG l) {
  return reinterpret_cast<MRESULT>(static_cast<uintptr_t>(static_cast<uint32_t>(l)));
}
inline MRESULT MRFROMSHORT(USHORT s) {
  return reinterpret_cast<MRESULT>(static_cast<uintptr_t>(s));
}
inline ULONG LONGFROMMR(MRESULT mr) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mr));
}
inline USHORT SHORT1FROMMR(MRESULT mr) {
  return static_cast<USHORT>(reinterpret_cast<uintptr_t>(mr));
}

// ---- Special windows and window queries ------------------------------------------------
constexpr HWND HWND_DESKTOP = 1;
constexpr HWND HWND_OBJECT = 2;
constexpr HWND HWND_TOP = 3;
constexpr HWND HWND_BOTTOM = 4;
constexpr LONG QW_OWNER = 4;
constexpr LONG QW_PARENT = 5;
constexpr LONG QWS_ID = -1;
constexpr ULONG FID_MENU = 0x8005;
constexpr ULONG FID_CLIENT = 0x8008;
constexpr ULONG DID_OK = 1;
constexpr ULONG DID_CANCEL = 2;

// ---- Messages --------------------------------------------------------------------------
constexpr ULONG WM_NULL = 0x0000;
constexpr ULONG WM_CREATE = 0x0001;
constexpr ULONG WM_DESTROY = 0x0002;
constexpr ULONG WM_ENABLE = 0x0004;
constexpr ULONG WM_SHOW = 0x0005;
constexpr ULONG WM_MOVE = 0x0006;
constexpr ULONG WM_SIZE = 0x0007;
constexpr ULONG WM_ACTIVATE = 0x000D;
constexpr ULONG WM_SETFOCUS = 0x000F;
constexpr ULONG WM_COMMAND = 0x0020;
constexpr ULONG WM_PAINT = 0x0023;
constexpr ULONG WM_TIMER = 0x0024;
constexpr ULONG WM_CLOSE = 0x0029;
constexpr ULONG WM_QUIT = 0x002A;
constexpr ULONG WM_CONTROL = 0x0030;
constexpr ULONG WM_INITMENU = 0x0031;
constexpr ULONG WM_UPDATEFRAME = 0x0042;
constexpr ULONG WM_CHAR = 0x007A;
// Not of the platform: a watched file changed (see WinWatchFile); mp1 and mp2 are 0.
constexpr ULONG WM_FILECHANGED = 0x0050;
// Not of the platform: the desktop session was locked (see pmWatchSessionLock); mp1, mp2 0.
constexpr ULONG WM_SESSIONLOCKED = 0x0051;
constexpr ULONG WM_USER = 0x1000;

// WM_COMMAND sources (high half of mp2)
constexpr USHORT CMDSRC_PUSHBUTTON = 1;
constexpr USHORT CMDSRC_MENU = 2;

// WM_CHAR: mp1 = flags (low half), repeat, scan code; mp2 = character (low half), virtual key (high
// half)
constexpr USHORT KC_CHAR = 0x0001;
constexpr USHORT KC_VIRTUALKEY = 0x0002;
constexpr USHORT KC_SCANCODE = 0x0004;
constexpr USHORT KC_SHIFT = 0x0008;
constexpr USHORT KC_CTRL = 0x0010;
constexpr USHORT KC_ALT = 0x0020;
constexpr USHORT KC_KEYUP = 0x0040;

constexpr USHORT VK_BACKSPACE = 0x05;
constexpr USHORT VK_TAB = 0x06;
constexpr USHORT VK_BACKTAB = 0x07;
constexpr USHORT VK_NEWLINE = 0x08;
constexpr USHORT VK_SHIFT = 0x09;
constexpr USHORT VK_CTRL = 0x0A;
constexpr USHORT VK_ALT = 0x0B;
constexpr USHORT VK_ESC = 0x0F;
constexpr USHORT VK_SPACE = 0x10;
constexpr USHORT VK_PAGEUP = 0x11;
constexpr USHORT VK_PAGEDOWN = 0x12;
constexpr USHORT VK_END = 0x13;
constexpr USHORT VK_HOME = 0x14;
constexpr USHORT VK_LEFT = 0x15;
constexpr USHORT VK_UP = 0x16;
constexpr USHORT VK_RIGHT = 0x17;
constexpr USHORT VK_DOWN = 0x18;
constexpr USHORT VK_INSERT = 0x1A;
constexpr USHORT VK_DELETE = 0x1B;
constexpr USHORT VK_ENTER = 0x1E;  // the keypad Enter
constexpr USHORT VK_F1 = 0x20;
constexpr USHORT VK_F2 = 0x21;
constexpr USHORT VK_F3 = 0x22;
constexpr USHORT VK_F4 = 0x23;
constexpr USHORT VK_F5 = 0x24;
constexpr USHORT VK_F6 = 0x25;
constexpr USHORT VK_F7 = 0x26;
constexpr USHORT VK_F8 = 0x27;
constexpr USHORT VK_F9 = 0x28;
constexpr USHORT VK_F10 = 0x29;
constexpr USHORT VK_F11 = 0x2A;
constexpr USHORT VK_F12 = 0x2B;

// ---- Window classes and styles ---------------------------------------------------------
inline PCSZ const WC_FRAME = "#1";
inline PCSZ const WC_BUTTON = "#3";
inline PCSZ const WC_STATIC = "#5";  // a line of text the user reads and never focuses
inline PCSZ const WC_MENU = "#4";
inline PCSZ const WC_ENTRYFIELD = "#6";
inline PCSZ const WC_LISTBOX = "#7";

constexpr ULONG WS_VISIBLE = 0x80000000UL;
constexpr ULONG WS_DISABLED = 0x40000000UL;

constexpr ULONG CS_SIZEREDRAW = 0x00000004UL;
constexpr ULONG CS_CLIPCHILDREN = 0x20000000UL;

constexpr ULONG FCF_TITLEBAR = 0x00000001UL;
constexpr ULONG FCF_SYSMENU = 0x00000002UL;
constexpr ULONG FCF_MENU = 0x00000004UL;
constexpr ULONG FCF_SIZEBORDER = 0x00000008UL;
constexpr ULONG FCF_MINBUTTON = 0x00000010UL;
constexpr ULONG FCF_MAXBUTTON = 0x00000020UL;
constexpr ULONG FCF_DLGBORDER = 0x00000100UL;
constexpr ULONG FCF_BORDER = 0x00000200UL;
constexpr ULONG FCF_SHELLPOSITION = 0x00000400UL;
constexpr ULONG FCF_TASKLIST = 0x00000800UL;

constexpr ULONG LS_MULTIPLESEL = 0x00000001UL;
constexpr ULONG LS_NOADJUSTPOS = 0x00000004UL;

constexpr ULONG ES_LEFT = 0x00000000UL;
constexpr ULONG ES_AUTOSCROLL = 0x00000004UL;
constexpr ULONG ES_MARGIN = 0x00000008UL;
constexpr ULONG ES_READONLY = 0x00000020UL;
constexpr ULONG ES_UNREADABLE = 0x00000080UL;

constexpr ULONG BS_PUSHBUTTON = 0x00000000UL;
constexpr ULONG BS_DEFAULT = 0x00000400UL;

constexpr ULONG MS_ACTIONBAR = 0x00000001UL;

constexpr ULONG SS_TEXT = 0x00000001UL;

// ---- Window position flags -------------------------------------------------------------
constexpr ULONG SWP_SIZE = 0x0001;
constexpr ULONG SWP_MOVE = 0x0002;
constexpr ULONG SWP_ZORDER = 0x0004;
constexpr ULONG SWP_SHOW = 0x0008;
constexpr ULONG SWP_HIDE = 0x0010;
constexpr ULONG SWP_ACTIVATE = 0x0080;

// ---- List box --------------------------------------------------------------------------
constexpr ULONG LM_QUERYITEMCOUNT = 0x0160;  // answers the number of items
constexpr ULONG LM_INSERTITEM = 0x0161;      // mp1 position (LIT_END), mp2 text; answers the index
constexpr ULONG LM_SELECTITEM = 0x0164;      // mp1 index, mp2 TRUE to select
constexpr ULONG LM_QUERYSELECTION = 0x0165;  // mp1 LIT_FIRST; answers the index or LIT_NONE
constexpr ULONG LM_QUERYITEMTEXT = 0x0168;   // mp1 MPFROM2SHORT(index, buffer size), mp2 buffer
constexpr ULONG LM_DELETEALL = 0x016E;
constexpr SHORT LIT_END = -1;
constexpr SHORT LIT_FIRST = -1;
constexpr SHORT LIT_NONE = -1;
constexpr USHORT LN_SELECT = 1;
constexpr USHORT LN_ENTER = 5;  // Enter or a double click; sent to the owner in WM_CONTROL
// A character typed into a list box (a printable one, without Ctrl or Alt; Space among them)
// goes to its owner's WM_CHAR first, as for a list that wants the keyboard's input; only when
// the owner answers FALSE does the list select by it (its first-letter jump).

// ---- Entry field -----------------------------------------------------------------------
constexpr ULONG EM_SETTEXTLIMIT = 0x0143;  // mp1 the limit in bytes of the 8-bit text

// ---- Menus -----------------------------------------------------------------------------
constexpr ULONG MM_INSERTITEM = 0x0180;  // mp1 MENUITEM*, mp2 text; answers the position
constexpr ULONG MM_SETITEMATTR =
    0x0192;  // mp1 MPFROM2SHORT(id, include submenus), mp2 MPFROM2SHORT(mask, value)
constexpr ULONG MM_QUERYITEMATTR = 0x0193;
constexpr ULONG MM_QUERYITEMTEXT = 0x018B;  // mp1 MPFROM2SHORT(id, buffer size), mp2 buffer
constexpr SHORT MIT_END = -1;
constexpr USHORT MIS_TEXT = 0x0001;
constexpr USHORT MIS_SEPARATOR = 0x0004;
constexpr USHORT MIS_SUBMENU = 0x0010;
constexpr USHORT MIA_DISABLED = 0x4000;

// ---- Message boxes ---------------------------------------------------------------------
constexpr ULONG MB_OK = 0x0000;
constexpr ULONG MB_OKCANCEL = 0x0001;
constexpr ULONG MB_YESNO = 0x0004;
constexpr ULONG MB_QUERY = 0x0010;
constexpr ULONG MB_WARNING = 0x0020;
constexpr ULONG MB_INFORMATION = 0x0030;
constexpr ULONG MB_ERROR = 0x0040;
constexpr ULONG MB_DEFBUTTON1 = 0x0000;
constexpr ULONG MB_DEFBUTTON2 = 0x0100;
constexpr ULONG MB_APPLMODAL = 0x0000;
constexpr ULONG MB_MOVEABLE = 0x4000;
constexpr ULONG MBID_OK = 1;
constexpr ULONG MBID_CANCEL = 2;
constexpr ULONG MBID_YES = 6;
constexpr ULONG MBID_NO = 7;
constexpr ULONG MBID_ERROR = 0xFFFF;

// ---- Painting --------------------------------------------------------------------------
constexpr LONG CLR_WHITE = -2;
constexpr LONG CLR_BLACK = -1;
constexpr LONG CLR_BLUE = 1;
constexpr LONG CLR_RED = 2;
constexpr LONG CLR_DARKGRAY = 8;
constexpr LONG CLR_PALEGRAY = 15;
// The desktop's palette, as its theme has it at the time of the paint: a dark theme gives a
// dark background and light text. The program's own windows paint with these.
constexpr LONG SYSCLR_WINDOWSTATICTEXT = -26;
constexpr LONG SYSCLR_DIALOGBACKGROUND = -34;
// Not of the platform: a red that reads on SYSCLR_DIALOGBACKGROUND, whatever its lightness:
// darker on a light background, lighter on a dark one, at a contrast of at least 4.5:1.
constexpr LONG SYSCLR_ALERTTEXT = -100;
constexpr ULONG DT_LEFT = 0x0000;
constexpr ULONG DT_TOP = 0x0000;
constexpr ULONG DT_CENTER = 0x0100;
constexpr ULONG DT_RIGHT = 0x0200;
constexpr ULONG DT_VCENTER = 0x0400;
constexpr ULONG DT_BOTTOM = 0x0800;

// ---- File dialog -----------------------------------------------------------------------
constexpr ULONG CCHMAXPATH = 260;
constexpr ULONG FDS_CENTER = 0x00000001UL;
constexpr ULONG FDS_OPEN_DIALOG = 0x00000100UL;
constexpr ULONG FDS_SAVEAS_DIALOG = 0x00000200UL;
struct FILEDLG {
  ULONG cbSize;      // sizeof(FILEDLG)
  ULONG fl;          // FDS_OPEN_DIALOG or FDS_SAVEAS_DIALOG, and FDS_CENTER
  LONG lReturn;      // DID_OK or DID_CANCEL once the dialog closed
  PCSZ pszTitle;     // nullptr: "Open" or "Save As"
  PCSZ pszOKButton;  // nullptr: the dialog's own
  PCSZ pszIType;     // the name filter, "Images (*.png *.jpg *.jpeg)"; nullptr for all files
  CHAR szFullFile[CCHMAXPATH];  // in: the file proposed (may be empty); out: the file chosen
  // Not of the platform: nullptr, or a check of the file chosen (its full path) before the
  // dialog takes it; a text returned says why it may not be taken, and the dialog shows it and
  // stays open.
  PCSZ (*pfnRefuse)(PCSZ fullFile);
};

// ---- Pointer ---------------------------------------------------------------------------
constexpr LONG SPTR_ARROW = 1;
constexpr LONG SPTR_WAIT = 3;

// ---- Clipboard and shared memory -------------------------------------------------------
constexpr ULONG CF_TEXT = 1;
constexpr ULONG CFI_POINTER = 0x0400;
// Not of the platform: with CFI_POINTER, CF_TEXT that is a secret. It carries the hint that
// tells clipboard managers to keep no copy (x-kde-passwordManagerHint: secret), and the layer
// takes it off the clipboard again when asked to (pmClearClipboardSecretAfter) and when it
// ends (WinTerminate), each time only while the clipboard still holds that very copy.
constexpr ULONG CFI_SECRET = 0x00010000;
constexpr ULONG PAG_READ = 0x0001;
constexpr ULONG PAG_WRITE = 0x0002;
constexpr ULONG PAG_COMMIT = 0x0010;
constexpr ULONG OBJ_GIVEABLE = 0x0200;
constexpr APIRET NO_ERROR = 0;

// ---- Operations ------------------------------------------------------------------------
// Start and end.
HAB WinInitialize(ULONG options);
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG queueSize);
BOOL WinDestroyMsgQueue(HMQ hmq);
BOOL WinRegisterClass(HAB hab, PCSZ className, PFNWP procedure, ULONG classStyle,
                      ULONG windowWords);

// Windows. Texts are 8-bit: valid UTF-8 shows as UTF-8, any other byte as Latin-1, and a
// text read back unchanged gives the same bytes.
HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, ULONG *createFlags, PCSZ clientClass,
                        PCSZ title, ULONG clientStyle, HMODULE resource, ULONG id, HWND *client);
HWND WinCreateWindow(HWND parent, PCSZ windowClass, PCSZ text, ULONG style, LONG x, LONG y, LONG cx,
                     LONG cy, HWND owner, HWND insertBehind, ULONG id, PVOID controlData,
                     PVOID presParams);
BOOL WinDestroyWindow(HWND hwnd);
BOOL WinIsWindow(HAB hab, HWND hwnd);
HAB WinQueryAnchorBlock(HWND hwnd);
HWND WinQueryWindow(HWND hwnd, LONG command);
HWND WinWindowFromID(HWND parent, ULONG id);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
BOOL WinSetOwner(HWND hwnd, HWND owner);
BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags);
BOOL WinQueryWindowPos(HWND hwnd, SWP *position);
BOOL WinQueryWindowRect(HWND hwnd, RECTL *rectangle);
BOOL WinSetWindowText(HWND hwnd, PCSZ text);
LONG WinQueryWindowText(HWND hwnd, LONG bufferSize,
                        PCH buffer);  // at most bufferSize - 1 bytes and a NUL
BOOL WinEnableWindow(HWND hwnd, BOOL enable);
BOOL WinIsWindowEnabled(HWND hwnd);
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinSetFocus(HWND desktop, HWND hwnd);
HWND WinQueryFocus(HWND desktop);
BOOL WinSetActiveWindow(HWND desktop, HWND hwnd);
HWND WinQueryActiveWindow(HWND desktop);
PFNWP WinSubclassWindow(HWND hwnd, PFNWP procedure);  // answers the former procedure

// Messages.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// FALSE for WM_QUIT. Input reaches the procedures while WinGetMsg waits; after such input it
// may answer WM_NULL for no window, so that a loop that tests a flag comes round to test it.
// The window filter and the message range are not supported: pass 0.
BOOL WinGetMsg(HAB hab, QMSG *message, HWND filter, ULONG first, ULONG last);
MRESULT WinDispatchMsg(HAB hab, QMSG *message);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Message boxes: modal to the application; the answer is an MBID_ value.
ULONG WinMessageBox(HWND parent, HWND owner, PCSZ text, PCSZ title, ULONG id, ULONG style);

// Timers: WM_TIMER (mp1 the id) arrives on the queue.
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG id, ULONG milliseconds);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG id);

// Not of the platform: a watch on a file. WM_FILECHANGED is posted to the owner when the file
// changes or the folder that holds it does (the file written, renamed over by a new one,
// deleted, created), at most one pending per owner: a burst of changes may give one message.
// The folder is watched because a save by rename or a delete and re-create replaces the file
// a watch was on; the file's watch then moves to whatever bears the name, and a file that is
// not there yet is seen when it comes. For a link, the folder of the file it leads to is
// watched too. Every change in a folder reports, the file's or not: the owner looks whether
// the file is what changed. One watch per owner: watching again replaces it, and it ends
// with the owner. FALSE when the owner is gone, the path empty, or not even its folder exists.
BOOL WinWatchFile(HWND owner, PCSZ path);
BOOL WinStopWatchFile(HWND owner);  // FALSE when the owner watched nothing

// Painting, inside WM_PAINT only; coordinates from the lower left corner, y upward.
HPS WinBeginPaint(HWND hwnd, HPS ps, RECTL *update);
BOOL WinEndPaint(HPS ps);
BOOL WinFillRect(HPS ps, const RECTL *rectangle, LONG colour);
LONG WinDrawText(HPS ps, LONG length, PCSZ text, RECTL *rectangle, LONG foreground, LONG background,
                 ULONG flags);  // length -1: up to the NUL
BOOL GpiQueryFontMetrics(HPS ps, LONG size, FONTMETRICS *metrics);
// Not of the platform: the font of the texts the paint draws from now on, the window's font at
// percent of its size (100: the window's own); GpiQueryFontMetrics then answers for it.
BOOL pmSetPaintFontSize(HPS ps, LONG percent);
// Not of the platform, and outside a paint as well: the width of a text in the window's font
// at percent of its size, and the height of a line of that font (its leading included, as
// GpiQueryFontMetrics gives it). Either pointer may be nullptr; FALSE when the window is gone.
BOOL pmQueryTextSize(HWND hwnd, PCSZ text, LONG percent, LONG *width, LONG *lineHeight);
BOOL WinInvalidateRect(HWND hwnd, const RECTL *rectangle, BOOL includeChildren);

// The mouse pointer.
HPOINTER WinQueryPointer(HWND desktop);
BOOL WinSetPointer(HWND desktop, HPOINTER pointer);
HPOINTER WinQuerySysPointer(HWND desktop, LONG id, BOOL copy);

// Clipboard and the shared memory that carries its text.
APIRET DosAllocSharedMem(PPVOID block, PCSZ name, ULONG size, ULONG flags);
APIRET DosFreeMem(PVOID block);
BOOL WinOpenClipbrd(HAB hab);
BOOL WinEmptyClipbrd(HAB hab);
BOOL WinSetClipbrdData(HAB hab, ULONG data, ULONG format, ULONG formatInfo);
ULONG WinQueryClipbrdData(HAB hab, ULONG format);
BOOL WinCloseClipbrd(HAB hab);  // wipes what WinQueryClipbrdData answered
// Not of the platform: empties the clipboard while it holds the last CFI_SECRET text this
// program put there, at once or seconds from now (0: not before the layer ends). Whatever was
// copied since, here or in another program, stays. FALSE when the clipboard holds no such text.
BOOL pmClearClipboardSecret(HAB hab);
BOOL pmClearClipboardSecretAfter(HAB hab, ULONG seconds);

// The file dialog, modal to the application over the owner's frame: lReturn DID_OK with the
// chosen file's path in szFullFile (its bytes as the file system has them, NUL-terminated), or
// DID_CANCEL. A path too long for szFullFile, or one that pfnRefuse refuses, is refused in the
// dialog, which says so and stays open. Save-as asks before replacing a file. Non-zero when the dialog ran (the owner's frame,
// or HWND_DESKTOP: the dialog itself is gone by then); 0 for a wanting FILEDLG.
HWND WinFileDlg(HWND parent, HWND owner, FILEDLG *dialog);

// Not of the platform: pictures as grey bytes for the QR reader. cx*cy bytes, rows top to
// bottom, no padding, 0 black .. 255 white; transparent pixels count as white. A picture of
// more than pmMaxImagePixels (a 48-megapixel phone photo still fits) is refused rather than
// read, and so is a colour picture of more than 32 megapixels that cannot be read at half its
// size while decoding (a JPEG can, a PNG cannot): either keeps an import within 256 MB.
struct PMGREYIMAGE {
  LONG cx;
  LONG cy;
  BYTE *bits;  // freed with pmFreeGreyImage
};
constexpr LONG pmMaxImagePixels = 50000000;
// A picture file (PNG, JPEG, what the toolkit reads); FALSE when it is missing, unreadable,
// not a picture or too big. A big colour JPEG may come back at half its size or less.
BOOL pmLoadImageFile(PCSZ path, PMGREYIMAGE *image);
// The clipboard's picture (a screenshot tool's); FALSE when it holds none or one too big.
BOOL pmQueryClipboardImage(HAB hab, PMGREYIMAGE *image);
// Whether the last picture refused by either of them was refused for its size.
BOOL pmLastImageTooBig();
// Each screen as a picture, the primary first, up to capacity: the number of pictures. 0 when
// the display grants no grab (Wayland, where only the desktop's own portal may take one, or a
// grab that came back empty); -1 when images is nullptr or capacity is below 1.
LONG pmGrabScreens(PMGREYIMAGE *images, LONG capacity);
void pmFreeGreyImage(PMGREYIMAGE *image);  // leaves it empty; an empty one is left alone

// Not of the platform: whether a display can be opened at all, so that the program can say
// so plainly instead of aborting inside the toolkit.
BOOL pmDisplayAvailable();

// Not of the platform: the program's identity on the desktop. desktopId names its menu entry
// (desktopId.desktop), by which docks and task switchers group its windows; iconName is the
// icon of every window: the installed icon theme's, else one compiled into the program under
// ":/icons/iconName.png". FALSE, with no icon set, when neither exists.
BOOL pmSetDesktopIdentity(HAB anchor, PCSZ desktopId, PCSZ iconName);

// Not of the platform: a text cut at its end with "…" ("..." for a text that is not UTF-8)
// to fit width pixels in the window's font, into buffer; the text unchanged when it fits.
// The bytes written, or -1 when the window or the buffer is wanting.
LONG pmElideText(HWND hwnd, PCSZ text, LONG width, PCH buffer, LONG bufferSize);
// Not of the platform: what assistive technology (a screen reader, over AT-SPI) reads for a
// window it cannot see into: a window that paints its own text, or a field whose label is
// painted beside it. nullptr leaves that part as it is. Setting the text it already has
// tells nobody, so a window may set it at each paint.
BOOL pmSetAccessibleText(HWND hwnd, PCSZ name, PCSZ description);
// Not of the platform: the tool tip shown while the pointer rests on the window; an empty
// text or nullptr removes it.
BOOL pmSetToolTip(HWND hwnd, PCSZ text);
// Not of the platform: the height of one line of text in the window's font, leading included;
// 0 when the window is gone.
LONG pmLineHeight(HWND hwnd);

// Not of the platform: milliseconds since the last key press or mouse event in any of the
// program's windows; the first call starts the count, so it answers 0 then.
ULONG pmIdleMilliseconds();
// Counts from now, as an input would (a window the program opened on its own, an unlock).
void pmNoteInput();

// Not of the platform: with TRUE, every modal window of the toolkit's that is open (a message
// box, a file dialog) closes as if cancelled (the box's refusing button, the dialog's
// Cancel), and those opened meanwhile answer so at once without showing, until called with
// FALSE. For a lock, which closes whatever is open over the main window.
void pmCancelDialogs(BOOL cancel);
// Whether pmCancelDialogs is in force.
BOOL pmDialogsCancelled();

// Not of the platform: with TRUE, WM_SESSIONLOCKED is posted to owner (at most one pending)
// when the desktop session locks: logind's Lock signal for this process's session on the
// system bus, or the freedesktop screen saver's ActiveChanged(true) on the session bus. FALSE
// stops it. Answers FALSE when neither bus could be listened to; a later watch replaces this.
BOOL pmWatchSessionLock(HWND owner, BOOL watch);
