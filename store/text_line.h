#pragma once
// Reading the entry file's lines, and the small text routines of the store.
#include <cstdint>
#include <cstdio>

// Reads one line: CR bytes dropped, 0x1A read as an end of file, LF ends the line.
// Returns 0 at end of file (buffer untouched), 1 for a whole line, 2 when the line had more
// than size - 1 characters (the rest of it is skipped). length, when given, receives the
// number of bytes stored, which counts NUL bytes inside the line.
int readTextLine(FILE *file, char *buffer, int size, int *length = nullptr);

// djb2 of the text without its trailing blanks, tabs, CR and LF.
uint32_t lineHashOf(const char *text);

// Removes blanks and tabs at both ends, in place.
void trimBlanks(char *text);

// The characters a new or renamed entry's name may hold: letters, digits, '_', '-' and '.'.
bool isNameChar(int c);
