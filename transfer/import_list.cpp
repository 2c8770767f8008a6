// The list of an import, filled in the order the readers find the accounts.
#include "transfer/import_list.h"

ImportItem *addImportItem(ImportList *list) {
  if (list->count >= maxImportCount) {
    list->more++;
    return nullptr;
  }
  ImportItem *item = &list->items[list->count++];
  *item = ImportItem{};
  return item;
}
