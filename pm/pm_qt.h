#pragma once
// The inside of the window layer: how handles map to Qt widgets. Only pm/ and the tests
// include this header; the program's windows see pm.h alone.
#include "pm/pm.h"

#include <QByteArray>
#include <QColor>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QWidget>

class QFont;
class QKeyEvent;

// ---- For tests -------------------------------------------------------------------------
// The widget behind a handle (a frame, client, control, menu bar or menu), or nullptr.
QWidget *pmWidgetOf(HWND hwnd);
// The handle of a widget of ours, or of the nearest ancestor that has one; 0 when none.
HWND pmHandleOf(const QWidget *widget);

// What the last WinMessageBox showed: filled when the box opens, answer when it closes.
struct PmMessageBoxRecord {
  int count;      // boxes shown so far
  QString title;  // as shown
  QString text;   // as shown
  ULONG style;
  ULONG answer;  // MBID_ value; 0 while the box is open
};
const PmMessageBoxRecord &pmLastMessageBox();

// ---- Handles ---------------------------------------------------------------------------
enum class PmKind : unsigned char {
  none,
  frame,
  client,
  listBox,
  entryField,
  button,
  staticText,
  menuBar,
  menu
};

struct PmWindow {
  HWND handle;  // 0 when the slot is free
  PmKind kind;
  QWidget *widget;
  PFNWP procedure;  // what WinSendMsg calls: a subclass, the class's or a built-in procedure
  HWND parent;
  HWND owner;
  ULONG id;
  ULONG style;
  bool enabled;  // a disabled frame refuses input but keeps painting
  // Frames only.
  HWND client;
  ULONG frameFlags;
  bool placed;            // position below set by WinSetWindowPos and not changed by the user
  SWP placement;          // outer size and position as asked, lower-left origin
  QRect appliedGeometry;  // the Qt geometry that placement gave, to notice a user's move
  QMargins appliedMargins;
  // Children: position in the parent, lower-left origin, as last set.
  LONG x, y, cx, cy;
  // 8-bit text: the bytes last set and how they were shown.
  QByteArray textBytes;
  QString textShown;
};

constexpr int pmMaxWindows = 256;
constexpr HWND pmFirstHandle = 0x10000;

PmWindow *pmWindow(HWND hwnd);  // nullptr for handles that do not (or no longer) exist
PmWindow *pmNewWindow(PmKind kind, HWND parent, HWND owner, ULONG id, ULONG style, PFNWP procedure);
void pmBindWidget(PmWindow *window, QWidget *widget);
HWND pmFrameOf(HWND hwnd);  // the frame that holds a window, following parents and owners
void pmEnsureLayer();       // installs the application-wide pieces once a QApplication exists
void pmDestroyAllWindows();
HWND pmOwnedFrameOf(HWND owner);  // a shown, enabled frame that it owns, or 0

// ---- Built-in window procedures ---------------------------------------------------------
MRESULT pmFrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT pmListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT pmEntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT pmButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT pmStaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT pmMenuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// ---- Creation of each kind --------------------------------------------------------------
HWND pmCreateControl(PmWindow *parent, PCSZ windowClass, PCSZ text, ULONG style, HWND owner,
                     ULONG id);
HWND pmCreateMenu(PmWindow *parent, ULONG style, HWND owner, ULONG id);
HWND pmCreateClient(PmWindow *parent, PCSZ className, PCSZ text, ULONG style, HWND owner, ULONG id,
                    PVOID controlData);
bool pmFindClass(PCSZ className, PFNWP *procedure, ULONG *classStyle);

// ---- Geometry (positions count from the lower left, y upward) ---------------------------
void pmPlaceChild(PmWindow *window);     // Qt geometry from x, y, cx, cy
void pmPlaceChildrenOf(HWND parent);     // after the parent's height changed
void pmApplyPlacement(PmWindow *frame);  // Qt geometry from the frame's placement
void pmRefitFrame(PmWindow *frame);      // again, once the window manager tells margins
void pmQueryFramePos(PmWindow *frame, SWP *position);

// ---- Messages ---------------------------------------------------------------------------
void pmPostTimer(HWND hwnd, ULONG id);  // WM_TIMER, at most one pending per window and id
void pmStopTimersOf(HWND hwnd);
void pmPostOnce(HWND hwnd, ULONG msg);  // posts msg unless one is pending for hwnd already
void pmStopWatchesOf(HWND hwnd);
void pmDropMessagesFor(HWND hwnd);
void pmCreateWaker();
void pmDestroyWaker();
void pmWakeIfQueued();  // before a loop of Qt's own, so that waiting messages still move

// ---- Keys -------------------------------------------------------------------------------
// The WM_CHAR parameters of a key press; false when the key has no meaning here.
bool pmCharFromKey(const QKeyEvent *event, MPARAM *mp1, MPARAM *mp2);
// Sends a key press of a control to its procedure; true when the key is taken from Qt.
bool pmDeliverControlKey(HWND hwnd, const QKeyEvent *event);
void pmInstallKeyFilter(QWidget *control);
// The WM_CHAR of a built-in control: FALSE leaves the key to Qt; other keys go to the owner.
MRESULT pmControlChar(HWND hwnd, MPARAM mp1, MPARAM mp2);
void pmNotifyEnter(HWND listBox);  // LN_ENTER to the list box's owner

// ---- Texts: 8-bit bytes from the program ------------------------------------------------
bool pmIsUtf8(const char *bytes, size_t length);
QString pmTextFromBytes(const char *bytes, size_t length);  // UTF-8 when valid, else Latin-1
QString pmTextFromBytes(PCSZ text);                         // zero-terminated; nullptr is empty
// Copies bytes into a buffer of bufferSize, at most bufferSize - 1 of them and a NUL, never
// cutting a UTF-8 sequence in two; answers the number of bytes copied.
LONG pmCopyOut(const QByteArray &bytes, LONG bufferSize, PCH buffer);
// "~" marks the mnemonic; a literal "&" is doubled for Qt.
QString pmMnemonicText(const QString &text);
void pmRememberText(PmWindow *window, PCSZ text, const QString &shown);
QByteArray pmBytesOf(const PmWindow *window, const QString &current);
// An entry field's limit in bytes of its text's 8-bit form (pmBytesOf): typed and pasted text
// beyond it is dropped by whole characters. Setting the text cuts it the same way.
void pmSetTextLimit(HWND field, int bytes);
void pmSetFieldText(PmWindow *field, PCSZ text);

// ---- Dialogs ---------------------------------------------------------------------------
// Moves a shown box over the middle of the owner's window, or of the screen, wholly on it.
void pmCentreOver(QWidget *box, const QWidget *owner);

// ---- Widgets ----------------------------------------------------------------------------
// The top-level window of a frame: menu bar above the client, no margins.
class PmFrameWidget : public QWidget {
 public:
  explicit PmFrameWidget(HWND frame);
  HWND frame;
  void setMenuBar(QWidget *bar);
  void setClient(QWidget *client);

 protected:
  bool event(QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void moveEvent(QMoveEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  bool focusNextPrevChild(bool next) override;
};

// The colour of a CLR_ or SYSCLR_ index (black for an unknown one).
QColor pmColour(LONG index);
// WCAG 2's contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double pmContrastRatio(const QColor &a, const QColor &b);
// The red of SYSCLR_ALERTTEXT on that background: at least 4.5:1 against it.
QColor pmReadableRed(const QColor &background);

// The widget of a window of a registered class: Qt's events become the class's messages.
class PmClientWidget : public QWidget {
 public:
  PmClientWidget(HWND hwnd, ULONG classStyle, QWidget *parent);
  HWND hwnd;
  ULONG classStyle;

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool focusNextPrevChild(bool next) override;
};

// Runs one window's WM_PAINT with the painter of the paint event under way.
void pmPaintWindow(HWND hwnd, QWidget *widget, const QRect &updateRect);

// The font at percent of its size (100 or less than 1: unchanged), in points or pixels as it is
// given.
QFont pmScaledFont(const QFont &font, LONG percent);
