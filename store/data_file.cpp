// Where the entry file and its temporary copy live.
#include "store/data_file.h"

#include <cstring>

char dataFilePath[dataFilePathSize] = "totp.txt";
char tempFilePath[tempFilePathSize];
bool dataFilePathTooLong = false;

bool setDataFilePath(const char *path) {
  size_t n = strnlen(path, dataFilePathSize);
  dataFilePathTooLong = n >= size_t(dataFilePathSize);
  if (dataFilePathTooLong) n = dataFilePathSize - 1;
  memcpy(dataFilePath, path, n);
  dataFilePath[n] = '\0';
  return !dataFilePathTooLong;
}

void makeTempFilePath(const char *path) {
  size_t n = strnlen(path, dataFilePathSize - 1);
  memcpy(tempFilePath, path, n);
  tempFilePath[n] = '\0';
  char *dot = strrchr(tempFilePath, '.');
  char *slash = strrchr(tempFilePath, '/');
  char *backslash = strrchr(tempFilePath, '\\');
  char *separator = slash > backslash ? slash : backslash;
  // A "." before the last separator belongs to a directory name, not to the file's.
  if (dot != nullptr && (separator == nullptr || dot > separator)) n = size_t(dot - tempFilePath);
  memcpy(tempFilePath + n, ".$$$", 5);
}
