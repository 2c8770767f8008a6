#pragma once
// File > Import: accounts from otpauth URIs, as text on the clipboard or in QR codes.
#include <cstddef>

#include "commands/outcome.h"
#include "pm/pm.h"
#include "transfer/import_list.h"

// What an import read, before importListed: large, so kept out of the stack; it holds secrets,
// and importListed wipes it whatever becomes of it.
extern ImportList importList;

// The accounts in importList, planned against the table once its key follows the file, then
// taken through the editor (one account, when oneInEditor) or the import window, where OK
// appends every "add" row in one rewrite.
CommandOutcome importListed(HWND owner, bool oneInEditor);

// What the URIs in text hold: one account opens the editor filled in, several the list of
// what will happen to each, OK there appends them all in one rewrite.
CommandOutcome importText(HWND owner, const char *text, size_t length);

CommandOutcome importPastedUri(HWND owner);       // the clipboard's text
CommandOutcome importClipboardImage(HWND owner);  // QR codes in the clipboard's picture
CommandOutcome importImageFile(HWND owner);       // QR codes in a PNG or JPEG the user picks
CommandOutcome importScreen(HWND owner);          // QR codes anywhere on the screens
