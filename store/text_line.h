#pragma once
// Reading the entry file's lines, and the small text routines of the store.
#include <cstdint>
#include <cstdio>

enum class LineRead : int {
  end = 0,    // end of file: nothing read, the buffer untouched
  whole = 1,  // a whole line
  cut = 2,    // the line had more than size - 1 characters; the rest of it was skipped
};

// Reads one line: CR bytes dropped, 0x1A read as an end of file, LF ends the line. length, when
// given, receives the number of bytes stored, which counts NUL bytes inside the line.
LineRead readTextLine(FILE *file, char *buffer, int size, int *length = nullptr);

// djb2 of the text without its trailing blanks, tabs, CR and LF.
uint32_t lineHashOf(const char *text);

// Removes blanks and tabs at both ends, in place.
void trimBlanks(char *text);
