#pragma once
// The accounts one import lists, in the order its text gives them, with what becomes of each.
#include <cstdint>

#include "transfer/account.h"

constexpr int maxImportCount = 200;  // accounts one import can list

enum class ImportAction : int { add, alreadyPresent, refused, noRoom };
struct ImportItem {
  ImportedAccount account;  // meaningful unless refused
  UriRefusal refusal;       // none unless refused
  ImportAction action;      // set by planImport
};
struct ImportList {
  ImportItem items[maxImportCount];
  int32_t count;
  int32_t more;  // accounts found beyond maxImportCount, not listed
};

// The next free item of list, zeroed, its action unset; nullptr when the list is full, which
// counts one more account beyond it.
ImportItem *addImportItem(ImportList *list);
