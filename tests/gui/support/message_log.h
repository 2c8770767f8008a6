#pragma once
// A recording window procedure for tests of the window layer: every message a window of a
// recorded class gets is logged in order, so that a test compares the log with a table of
// the messages its scenario must produce.
#include "pm/pm.h"

#include <functional>
#include <initializer_list>
#include <vector>

namespace gui {

struct LoggedMessage {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1;
  MPARAM mp2;
};

struct MessageLog {
  std::vector<LoggedMessage> entries;
  // What the procedure does after logging; by default the default processing.
  std::function<MRESULT(HWND, ULONG, MPARAM, MPARAM)> behaviour;

  void clear() { entries.clear(); }

  // The message numbers of the log, in order, keeping only those named.
  std::vector<ULONG> only(std::initializer_list<ULONG> kept) const {
    std::vector<ULONG> result;
    for (const LoggedMessage &e : entries) {
      for (const ULONG k : kept) {
        if (e.msg == k) result.push_back(e.msg);
      }
    }
    return result;
  }

  // The logged messages of one kind, in order.
  std::vector<LoggedMessage> of(ULONG msg) const {
    std::vector<LoggedMessage> result;
    for (const LoggedMessage &e : entries) {
      if (e.msg == msg) result.push_back(e);
    }
    return result;
  }

  int count(ULONG msg) const { return static_cast<int>(of(msg).size()); }
};

inline MessageLog &messageLog() {
  static MessageLog log;
  return log;
}

inline MRESULT recordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  MessageLog &log = messageLog();
  log.entries.push_back(LoggedMessage{hwnd, msg, mp1, mp2});
  if (log.behaviour) return log.behaviour(hwnd, msg, mp1, mp2);
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace gui
