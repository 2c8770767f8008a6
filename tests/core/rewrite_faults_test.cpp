// Makes every way a rewrite can fail on the system happen for real, to each rewrite (append,
// modify and delete through rewriteLine; a password change through rewriteAllSealed), by
// running tests/tools/rewrite_driver under strace's fault injection or a file size limit, or
// with something planted at the temporary file's path. After every fault: the right result and
// message; the entry file's bytes, permission bits and inode unchanged; the temporary file gone,
// except after replaceFailed, where it holds the complete changed content.
//
// Runs as root in CI, where permission bits make nothing fail: hence the injected faults.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "store/rewrite.h"
#include "tools/file_meaning.h"

using enum RewriteResult;

namespace {

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct Finished {
  int status = -1;
  std::string output;
};

// Runs argv with standard output captured; fileSizeLimit > 0 sets RLIMIT_FSIZE in the child,
// with SIGXFSZ ignored so that a write past it fails with EFBIG instead of killing it.
Finished run(const std::vector<std::string> &argv, rlim_t fileSizeLimit = 0) {
  int out[2];
  if (pipe(out) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    if (fileSizeLimit > 0) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {fileSizeLimit, fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  Finished result;
  char chunk[4096];
  ssize_t n;
  while ((n = read(out[0], chunk, sizeof chunk)) > 0) result.output.append(chunk, size_t(n));
  close(out[0]);
  waitpid(pid, &result.status, 0);
  return result;
}

// strace installed, and allowed to trace here.
bool haveStrace() { return run({"strace", "-qq", "-o", "/dev/null", "true"}).status == 0; }

// A file of a few pages, so that the copy takes several writes and reads.
std::string entryFileContent(bool sealedHeader) {
  std::string text = "# accounts\r\n";
  for (int i = 0; i < 300; i++)
    text += "account " + std::to_string(i) + ":GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ;SHA256,8,60\r\n";
  // Past the 100th entry: a password change must seal these too (none are sealed here, so
  // the plain ones stay as they are).
  return sealedHeader ? "#KDF 1000 GEZDGNBVGY3TQOJQGEZDGNBVGY\r\n" + text : text;
}

struct Operation {
  const char *name;
  std::vector<std::string> arguments;  // after the driver's FILE argument
  bool sealedFile;                     // deterministic output for rewriteLine only
};

const Operation operations[] = {
    {"append", {"append", "new account:MZXW6YTBOI"}, false},
    {"modify", {"modify", "3", "changed account:MZXW6YTBOI;SHA512"}, false},
    {"delete", {"delete", "5"}, false},
    {"password change", {"reseal"}, true},
};

class RewriteFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveStrace())
      GTEST_SKIP() << "strace is missing or may not trace; tools/deps.sh installs it";
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kavrin-faults-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir = pattern;
    entry = dir + "/totp.txt";
    temp = dir + "/totp.$$$";
  }
  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(dir, error);
  }

  // A fresh entry file with permission bits of its own; returns its inode.
  ino_t prepare(const Operation &op) {
    std::error_code error;
    std::filesystem::remove_all(temp, error);
    std::filesystem::remove(entry + ".before-password-change", error);  // of a run before
    original = entryFileContent(op.sealedFile);
    std::ofstream(entry, std::ios::binary | std::ios::trunc) << original;
    chmod(entry.c_str(), 0640);
    struct stat status {};
    stat(entry.c_str(), &status);
    return status.st_ino;
  }

  std::vector<std::string> driver(const Operation &op) {
    std::vector<std::string> argv = {REWRITE_DRIVER, entry};
    argv.insert(argv.end(), op.arguments.begin(), op.arguments.end());
    return argv;
  }

  // What the operation makes without a fault; how often the entry file is opened and read
  // before the rewrite opens it (the header reader and the load come first), and how many
  // writes the copy takes.
  struct Clean {
    std::string content;
    int readsBeforeRewrite = 0, opensBeforeRewrite = -1, writes = 0;
  };
  Clean cleanRun(const Operation &op) {
    prepare(op);
    std::string trace = dir + "/trace";
    std::vector<std::string> argv = {"strace", "-qq", "-o", trace, "-P",
                                     entry,    "-P",  temp, "-e",  "trace=openat,open,read,write"};
    auto rest = driver(op);
    argv.insert(argv.end(), rest.begin(), rest.end());
    Finished r = run(argv);
    EXPECT_EQ("result 0\nmessage \n", r.output);
    Clean clean;
    clean.content = readFile(entry);
    std::istringstream lines(readFile(trace));
    int reads = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.find("open") != std::string::npos && line.find(entry) != std::string::npos) {
        clean.readsBeforeRewrite = reads;
        clean.opensBeforeRewrite++;
      }
      if (line.rfind("read(", 0) == 0) reads++;
      if (line.rfind("write(", 0) == 0) clean.writes++;
    }
    unlink(trace.c_str());
    return clean;
  }

  std::string dir, entry, temp, original;
};

// One way to fail: what it does to the run, and the result it must give.
struct Fault {
  const char *name;
  RewriteResult result;
  // The password change's result where it differs (its copy of the file as it was fails
  // first), ok where it is result; noRandomSource: the fault is the password change's alone.
  RewriteResult passwordChange;
  // strace arguments (empty: no strace); {} placeholders: $E entry, $T temporary file, $B the
  // copy a password change keeps (-P matches a rename by the name it renames),
  // $R the first read of the entry file by the rewrite + offset, $W the last write.
  std::vector<std::string> strace;
  rlim_t fileSizeLimit;
  // What is at the temporary file's path before the rewrite, or nullptr: "directory", "link"
  // (to a victim file), "hard link" (to it), "FIFO", or "foreign file" (another user's, 0666).
  const char *planted;
};

const Fault faults[] = {
    {"a directory at the temporary file's path", tempFileInTheWay, ok, {}, 0, "directory"},
    {"a symbolic link at the temporary file's path", tempFileInTheWay, ok, {}, 0, "link"},
    {"a hard link at the temporary file's path", tempFileInTheWay, ok, {}, 0, "hard link"},
    {"a FIFO at the temporary file's path", tempFileInTheWay, ok, {}, 0, "FIFO"},
    {"another user's file at the temporary file's path", tempFileInTheWay, ok, {}, 0,
     "foreign file"},
    {"a file size limit (EFBIG)", writeFailed, backupFailed, {}, 2048, nullptr},
    {"ENOSPC at the first write",
     writeFailed,
     ok,
     {"-P", "$T", "-e", "inject=write:error=ENOSPC:when=1"},
     0,
     nullptr},
    {"ENOSPC at the last write, from the flush",
     writeFailed,
     ok,
     {"-P", "$T", "-e", "inject=write:error=ENOSPC:when=$W"},
     0,
     nullptr},
    {"EIO from fsync",
     writeFailed,
     ok,
     {"-P", "$T", "-e", "inject=fsync,fdatasync:error=EIO:when=1"},
     0,
     nullptr},
    {"EIO from close", writeFailed, ok, {"-P", "$T", "-e", "inject=close:error=EIO"}, 0, nullptr},
    {"EXDEV from the rename onto the entry file",
     replaceFailed,
     ok,
     {"-P", "$T", "-e", "inject=rename,renameat,renameat2:error=EXDEV"},
     0,
     nullptr},
    {"ENOSPC writing the copy of the file as it was",
     backupFailed,
     noRandomSource,
     {"-P", "$B.$$$", "-e", "inject=write:error=ENOSPC:when=2"},
     0,
     nullptr},
    {"EXDEV from the rename of the copy of the file as it was",
     backupFailed,
     noRandomSource,
     {"-P", "$B.$$$", "-e", "inject=rename,renameat,renameat2:error=EXDEV"},
     0,
     nullptr},
    {"EACCES opening the entry file",
     readFailed,
     ok,
     {"-P", "$E", "-e", "inject=openat:error=EACCES:when=$O"},
     0,
     nullptr},
    {"EIO reading the entry file midway",
     readFailed,
     ok,
     {"-P", "$E", "-e", "inject=read:error=EIO:when=$R"},
     0,
     nullptr},
};

std::string expand(std::string text, const std::string &entry, const std::string &temp, int read,
                   int write, int open) {
  for (auto [key, value] : {std::pair<std::string, std::string>{"$E", entry},
                            {"$T", temp},
                            {"$B", entry + ".before-password-change"},
                            {"$R", std::to_string(read)},
                            {"$W", std::to_string(write)},
                            {"$O", std::to_string(open)}}) {
    for (size_t at; (at = text.find(key)) != std::string::npos;)
      text.replace(at, key.size(), value);
  }
  return text;
}

std::string messageOf(RewriteResult result, const std::string &entry, const std::string &temp) {
  switch (result) {
    case ok: return "";
    case replaceFailed: return "Could not replace " + entry + ". Nothing was changed.";
    case backupFailed:
      return "Could not keep the file as it was in " + entry +
             ".before-password-change. Nothing was changed.";
    case readFailed: return "Could not read " + entry + ".";
    case fileChanged:
      return "The file was changed by another program. Press F5 to reload it, then try again.";
    case tempFileInTheWay:
      return "Another file is in the way at " + temp +
             ". Find out where it comes from and remove it, then try again.";
    default: return "Could not write the file.";
  }
}

TEST_F(RewriteFaultsTest, EveryFaultInEveryRewriteLosesNothing) {
  int injected = 0;
  for (const Operation &op : operations) {
    Clean clean = cleanRun(op);
    ASSERT_GT(clean.writes, 2) << op.name << ": the copy should take several writes";
    for (const Fault &fault : faults) {
      SCOPED_TRACE(std::string(op.name) + ", " + fault.name);
      const bool passwordChange = op.sealedFile;
      if (fault.passwordChange == noRandomSource && !passwordChange) continue;
      const RewriteResult expected =
          passwordChange && fault.passwordChange != ok && fault.passwordChange != noRandomSource
              ? fault.passwordChange
              : fault.result;
      ino_t inode = prepare(op);
      std::string victim = dir + "/victim";
      const std::string planted = fault.planted != nullptr ? fault.planted : "";
      if (!planted.empty()) {
        std::ofstream(victim) << "not to be touched\n";
        chmod(victim.c_str(), 0644);
        if (planted == "directory") {
          ASSERT_EQ(0, mkdir(temp.c_str(), 0700));
        } else if (planted == "link") {
          ASSERT_EQ(0, symlink(victim.c_str(), temp.c_str()));
        } else if (planted == "hard link") {
          ASSERT_EQ(0, link(victim.c_str(), temp.c_str()));
        } else if (planted == "FIFO") {
          ASSERT_EQ(0, mkfifo(temp.c_str(), 0666));
        } else {
          // Made in advance by another user of a shared directory, for all to read.
          if (geteuid() != 0) continue;  // only root can give a file to another user
          ASSERT_EQ(0, rename(victim.c_str(), temp.c_str()));
          ASSERT_EQ(0, chown(temp.c_str(), 65534, 65534));
          ASSERT_EQ(0, chmod(temp.c_str(), 0666));
          std::ofstream(victim) << "not to be touched\n";
          chmod(victim.c_str(), 0644);
        }
      }
      std::vector<std::string> argv;
      if (!fault.strace.empty()) {
        argv = {"strace", "-qq", "-o", "/dev/null"};
        for (const std::string &a : fault.strace)
          argv.push_back(expand(a, entry, temp, clean.readsBeforeRewrite + 2, clean.writes,
                                clean.opensBeforeRewrite + 1));
      }
      auto rest = driver(op);
      argv.insert(argv.end(), rest.begin(), rest.end());
      Finished r = run(argv, fault.fileSizeLimit);
      injected++;

      EXPECT_EQ(0, r.status);
      EXPECT_EQ("result " + std::to_string(int(expected)) + "\nmessage " +
                    messageOf(expected, entry, temp) + "\n",
                r.output);
      struct stat status {};
      ASSERT_EQ(0, lstat(entry.c_str(), &status));
      EXPECT_EQ(inode, status.st_ino) << "the entry file was replaced";
      EXPECT_EQ(0640u, status.st_mode & 07777);
      EXPECT_TRUE(readFile(entry) == original) << "the entry file changed";

      struct stat tempStatus {};
      bool tempThere = lstat(temp.c_str(), &tempStatus) == 0;
      if (!planted.empty()) {
        // Neither followed, written nor removed: the planted path is as it was, the file behind
        // a link untouched, another user's file still empty, theirs and readable by all.
        ASSERT_TRUE(tempThere);
        EXPECT_EQ(planted == "directory", S_ISDIR(tempStatus.st_mode));
        EXPECT_EQ(planted == "FIFO", S_ISFIFO(tempStatus.st_mode));
        EXPECT_EQ("not to be touched\n", readFile(victim));
        struct stat victimStatus {};
        stat(victim.c_str(), &victimStatus);
        EXPECT_EQ(0644u, victimStatus.st_mode & 07777);
        if (planted == "foreign file") {
          EXPECT_EQ("not to be touched\n", readFile(temp));
          EXPECT_EQ(65534u, tempStatus.st_uid);
          EXPECT_EQ(0666u, tempStatus.st_mode & 07777);
        }
        EXPECT_TRUE(std::filesystem::is_directory(temp) ? std::filesystem::is_empty(temp) : true);
      } else {
        EXPECT_FALSE(tempThere) << "the temporary file stayed";
      }
      EXPECT_FALSE(std::filesystem::exists(entry + ".before-password-change"))
          << "a failed change keeps no copy";
      EXPECT_FALSE(std::filesystem::exists(entry + ".before-password-change.$$$"));
      std::error_code error;
      std::filesystem::remove_all(temp, error);
      unlink(victim.c_str());
    }
  }
  printf(
      "fault injection: %d faults injected (%zu kinds, into append, modify, delete and a "
      "password change, and into the copy a password change keeps), none lost or changed the "
      "entry file\n",
      injected, std::size(faults));
}

// The order that makes a rewrite survive a crash at any moment: the new content written and
// synced before it takes the entry file's name, and the directory synced after the rename so
// that the new name itself is on the disk.
TEST_F(RewriteFaultsTest, ContentIsSyncedBeforeTheRenameAndTheDirectoryAfterIt) {
  for (const Operation &op : operations) {
    SCOPED_TRACE(op.name);
    prepare(op);
    std::string trace = dir + "/trace";
    std::vector<std::string> argv = {"strace",
                                     "-qq",
                                     "-y",
                                     "-o",
                                     trace,
                                     "-e",
                                     "trace=write,fsync,fdatasync,rename,renameat,renameat2"};
    auto rest = driver(op);
    argv.insert(argv.end(), rest.begin(), rest.end());
    ASSERT_EQ("result 0\nmessage \n", run(argv).output);
    int at = 0, lastWrite = -1, contentSync = -1, renamed = -1, directorySync = -1;
    std::istringstream lines(readFile(trace));
    for (std::string line; std::getline(lines, line); at++) {
      bool onTemp = line.find("<" + temp + ">") != std::string::npos;
      if (line.rfind("write(", 0) == 0 && onTemp) lastWrite = at;
      if ((line.rfind("fsync(", 0) == 0 || line.rfind("fdatasync(", 0) == 0) && onTemp)
        contentSync = at;
      if (line.rfind("rename", 0) == 0 && line.find(temp) != std::string::npos &&
          line.find(entry) != std::string::npos && line.find("= 0") != std::string::npos)
        renamed = at;
      if (line.rfind("fsync(", 0) == 0 && line.find("<" + dir + ">") != std::string::npos)
        directorySync = at;
    }
    unlink(trace.c_str());
    EXPECT_GE(lastWrite, 0) << "no write to the temporary file";
    EXPECT_GT(contentSync, lastWrite) << "the content is not synced after its last write";
    EXPECT_GT(renamed, contentSync) << "the rename comes before the content is synced";
    EXPECT_GT(directorySync, renamed) << "the directory is not synced after the rename";
  }
}

// Another program appends to the entry file while a save is between its copy and its rename:
// the save must give up rather than throw that change away with the old file.
TEST_F(RewriteFaultsTest, ChangeByAnotherProgramDuringASaveIsNotLost) {
  for (const Operation &op : operations) {
    SCOPED_TRACE(op.name);
    const size_t copySize = cleanRun(op).content.size();
    prepare(op);
    // The temporary file's sync waits, with its whole content written: the moment to meddle.
    std::vector<std::string> argv = {
        "strace", "-qq", "-o", "/dev/null",
        "-P",     temp,  "-e", "inject=fsync,fdatasync:delay_enter=1500000"};
    auto rest = driver(op);
    argv.insert(argv.end(), rest.begin(), rest.end());
    Finished r;
    std::thread save([&] { r = run(argv); });
    bool copied = false;
    for (int i = 0; i < 2000 && !copied; i++) {
      struct stat status {};
      copied = stat(temp.c_str(), &status) == 0 && size_t(status.st_size) == copySize;
      if (!copied) usleep(5000);
    }
    const std::string appended = "added elsewhere:MZXW6YTBOI\r\n";
    if (copied) std::ofstream(entry, std::ios::binary | std::ios::app) << appended;
    save.join();
    ASSERT_TRUE(copied) << "the save never reached its sync";
    EXPECT_EQ("result " + std::to_string(int(fileChanged)) + "\nmessage " +
                  messageOf(fileChanged, entry, temp) + "\n",
              r.output);
    EXPECT_TRUE(readFile(entry) == original + appended) << "the other program's change was lost";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temp)));
  }
}

}  // namespace

// While a save runs, its temporary file holds every secret: it is the user's alone, whatever the
// mode of the entry file it replaces (here one that all may read and write, as another user's
// in a shared folder may be). The entry file's mode comes to the new file only with its name.
TEST_F(RewriteFaultsTest, TheTemporaryFileIsTheUsersAloneUntilItHasTheEntryFilesName) {
  for (const Operation &op : operations) {
    SCOPED_TRACE(op.name);
    const size_t copySize = cleanRun(op).content.size();
    prepare(op);
    chmod(entry.c_str(), 0666);
    std::vector<std::string> argv = {
        "strace", "-qq", "-o", "/dev/null",
        "-P",     temp,  "-e", "inject=fsync,fdatasync:delay_enter=500000"};
    auto rest = driver(op);
    argv.insert(argv.end(), rest.begin(), rest.end());
    Finished r;
    std::thread save([&] { r = run(argv); });
    mode_t seen = 0;
    for (int i = 0; i < 2000 && seen == 0; i++) {
      struct stat status {};
      if (stat(temp.c_str(), &status) == 0 && size_t(status.st_size) == copySize)
        seen = status.st_mode & 07777;
      else
        usleep(2000);
    }
    save.join();
    EXPECT_EQ(0600u, seen) << "the temporary file's mode during the save";
    EXPECT_EQ("result 0\nmessage \n", r.output);
    struct stat status {};
    ASSERT_EQ(0, stat(entry.c_str(), &status));
    EXPECT_EQ(0666u, status.st_mode & 07777) << "the entry file keeps its mode";
  }
}

// An edit in place that keeps the file's size and inode (another program's "1111" to "2222")
// while a save is between its copy and its rename: only the modification time tells, and the
// save must give up rather than lose it.
TEST_F(RewriteFaultsTest, SameSizeEditInPlaceDuringASaveIsNotLost) {
  for (const Operation &op : operations) {
    SCOPED_TRACE(op.name);
    const size_t copySize = cleanRun(op).content.size();
    prepare(op);
    const size_t at = original.find("account 42:");
    ASSERT_NE(std::string::npos, at);
    std::vector<std::string> argv = {
        "strace", "-qq", "-o", "/dev/null",
        "-P",     temp,  "-e", "inject=fsync,fdatasync:delay_enter=1500000"};
    auto rest = driver(op);
    argv.insert(argv.end(), rest.begin(), rest.end());
    Finished r;
    std::thread save([&] { r = run(argv); });
    bool copied = false;
    for (int i = 0; i < 2000 && !copied; i++) {
      struct stat status {};
      copied = stat(temp.c_str(), &status) == 0 && size_t(status.st_size) == copySize;
      if (!copied) usleep(5000);
    }
    std::string edited = original;
    edited.replace(at, 11, "account 43:");
    if (copied) {
      // Written in place through the same inode: size and inode stay.
      std::fstream file(entry, std::ios::binary | std::ios::in | std::ios::out);
      file.seekp(std::streamoff(at));
      file << "account 43:";
    }
    save.join();
    ASSERT_TRUE(copied) << "the save never reached its sync";
    EXPECT_EQ("result " + std::to_string(int(fileChanged)) + "\nmessage " +
                  messageOf(fileChanged, entry, temp) + "\n",
              r.output);
    EXPECT_TRUE(readFile(entry) == edited) << "the other program's change was lost";
  }
}
