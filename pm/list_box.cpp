// The list box's messages on a QListWidget: single selection, items in insertion order.
// Each item keeps the bytes it was given, so that its text reads back unchanged.
#include "pm/pm_qt.h"

#include <QListWidget>

namespace {

// List indexes travel as 16-bit values; LIT_NONE is -1 in them.
MRESULT answerIndex(int index) {
  return MRFROMSHORT(static_cast<USHORT>(static_cast<SHORT>(index)));
}

MRESULT insertItem(QListWidget *list, MPARAM mp1, MPARAM mp2) {
  const auto position = static_cast<SHORT>(SHORT1FROMMP(mp1));
  const char *text = static_cast<const char *>(PVOIDFROMMP(mp2));
  auto *item = new QListWidgetItem(pmTextFromBytes(text));
  item->setData(Qt::UserRole, QByteArray(text != nullptr ? text : ""));
  const int index = position < 0 || position > list->count() ? list->count() : position;
  list->insertItem(index, item);
  return answerIndex(index);
}

MRESULT selectItem(QListWidget *list, MPARAM mp1, MPARAM mp2) {
  QListWidgetItem *item = list->item(static_cast<SHORT>(SHORT1FROMMP(mp1)));
  if (item == nullptr) return MRFROMLONG(FALSE);
  if (SHORT1FROMMP(mp2) != FALSE)
    list->setCurrentItem(item);  // current too, so arrows start there
  else
    item->setSelected(false);
  return MRFROMLONG(TRUE);
}

// The first selected item after the one given; LIT_FIRST asks from the start.
MRESULT querySelection(QListWidget *list, MPARAM mp1) {
  const int after = static_cast<SHORT>(SHORT1FROMMP(mp1));
  for (const QListWidgetItem *item : list->selectedItems()) {
    if (list->row(item) > after) return answerIndex(list->row(item));
  }
  return answerIndex(LIT_NONE);
}

MRESULT queryItemText(QListWidget *list, MPARAM mp1, MPARAM mp2) {
  const QListWidgetItem *item = list->item(static_cast<SHORT>(SHORT1FROMMP(mp1)));
  if (item == nullptr) return MRFROMLONG(0);
  QByteArray bytes = item->data(Qt::UserRole).toByteArray();
  if (item->text() != pmTextFromBytes(bytes.constData(), static_cast<size_t>(bytes.size())))
    bytes = item->text().toUtf8();
  return MRFROMLONG(
      static_cast<ULONG>(pmCopyOut(bytes, SHORT2FROMMP(mp1), static_cast<PCH>(PVOIDFROMMP(mp2)))));
}

}  // namespace

MRESULT pmListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto *list = static_cast<QListWidget *>(pmWidgetOf(hwnd));
  if (list == nullptr) return nullptr;
  switch (msg) {
    case WM_CHAR: return pmControlChar(hwnd, mp1, mp2);
    case LM_DELETEALL: list->clear(); return MRFROMLONG(TRUE);
    case LM_INSERTITEM: return insertItem(list, mp1, mp2);
    case LM_SELECTITEM: return selectItem(list, mp1, mp2);
    case LM_QUERYSELECTION: return querySelection(list, mp1);
    case LM_QUERYITEMCOUNT: return MRFROMLONG(static_cast<ULONG>(list->count()));
    case LM_QUERYITEMTEXT: return queryItemText(list, mp1, mp2);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}
