#pragma once
// Where the entry file and its temporary copy live.

constexpr int dataFilePathSize = 260;   // at most 259 characters
constexpr int tempFilePathSize = 264;   // the longest path and ".$$$"
extern char dataFilePath[dataFilePathSize];  // "totp.txt" until the command line names another
extern char tempFilePath[tempFilePathSize];

// Sets tempFilePath from dataFilePath: the extension replaced by ".$$$", or ".$$$" appended.
void makeTempFilePath();
