#pragma once
// Where the entry file and its temporary copy live (data_file.cpp), and the file its links
// lead to (link_target.cpp).

constexpr int dataFilePathSize = 260;        // at most 259 characters
constexpr int tempFilePathSize = 264;        // the longest path and ".$$$"
extern char dataFilePath[dataFilePathSize];  // "totp.txt" until the command line names another
extern char tempFilePath[tempFilePathSize];

// Takes the entry file's path. A path of more than 259 characters is refused, never cut: a cut
// path names another file. Then dataFilePath keeps its first 259 characters, for messages only,
// dataFilePathTooLong is set, and every reader and rewrite fails without touching any file.
// False when the path was too long.
bool setDataFilePath(const char *path);
extern bool dataFilePathTooLong;

// Sets tempFilePath from a path of at most 259 characters (the entry file's, its links
// followed): the extension replaced by ".$$$", or ".$$$" appended.
void makeTempFilePath(const char *path);

// The file a rewrite replaces: dataFilePath with its symbolic links followed, so that a link
// stays a link and the file it points to gets the new content. dataFilePath itself keeps the
// path as the user gave it.
extern char targetFilePath[dataFilePathSize];

enum class LinkResult : int {
  ok = 0,              // target is the path at the chain's end (path itself when no link)
  loop = -1,           // the links loop or chain too deep
  tooLong = -2,        // the target's path does not fit in 259 characters
  untrustedLink = -3,  // a link in a sticky folder that everyone may write to, belonging neither
                       // to the user nor to the folder's owner: someone else planted it, and it
                       // is not followed, as the kernel would not follow it
};

// Follows path's symbolic links into target.
LinkResult resolveLinks(const char *path, char target[dataFilePathSize]);

// Sets targetFilePath and, beside it, tempFilePath (never equal to targetFilePath); the
// result of resolveLinks.
LinkResult resolveTargetFilePath();
