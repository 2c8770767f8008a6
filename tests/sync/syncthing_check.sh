#!/usr/bin/env bash
# Two real Syncthing instances on loopback share a folder that holds the entry file, as two
# computers would. Paused, each side adds a different account with kavrin-cli; resumed,
# Syncthing keeps one side's file and leaves the other's as a conflict copy. Then:
#   always     nothing is lost: the entry file and the copy hold every account between them,
#              and both sides hold the same entry file;
#   --sealed   the same with the file under a master password, the same on both sides;
#   --merge    kavrin-cli conflicts names the copy Syncthing made, kavrin-cli merge takes it
#              in there, and once Syncthing has carried that over, both sides hold every
#              account and no copy, every code is oathtool's and the lines above the first
#              account (the first comment line; the "#KDF" line before it when sealed) are
#              still the first;
#   --window PROBE
#              the window program open on one side (tests/tools/list_follow_probe.cpp, the
#              real start-up, offscreen) lists an account added on the other side and carried
#              over by Syncthing, without F5.
#   syncthing_check.sh KAVRIN_CLI [--sealed] [--merge] [--window PROBE]
# Exits 0 on success, 1 on a failure (with the tail of both instances' logs), 77 when
# syncthing is not installed. Every wait is bounded, the whole run by 100 s; both instances
# are stopped by their process ids and their state removed, also after a failure.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
usage="usage: syncthing_check.sh KAVRIN_CLI [--sealed] [--merge] [--window PROBE]"
cli="$(realpath -m "${1:?$usage}")"
shift
password=""
merge=0
probe=""
while [ $# -gt 0 ]; do
  case "$1" in
    --sealed) password="the same on both computers" ;;
    --merge) merge=1 ;;
    --window) probe="$(realpath -m "${2:?--window needs the probe program}")"; shift ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
  shift
done

if ! command -v syncthing >/dev/null; then
  echo "SKIPPED: syncthing is not installed (tools/deps.sh test installs it)"
  exit 77
fi
for tool in oathtool python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing; run tools/deps.sh test"; exit 1; }
done
[ -x "$cli" ] || { echo "FAIL: no kavrin-cli at $cli"; exit 1; }
[ -z "$probe" ] || [ -x "$probe" ] || { echo "FAIL: no window probe at $probe"; exit 1; }

end=$((SECONDS + 100))  # CTest gives 120 s; the stop and clean-up fit in the rest
work="$(mktemp -d)"
pids=()

# Stops every process started here by its id: asked first, killed after 5 s.
stop_all() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "FAIL: $*"
  echo "--- the last REST calls that failed"
  tail -n 5 "$work/rest.log" 2>/dev/null | sed 's/^/  /'
  for side in a b; do
    echo "--- the last lines of Syncthing's log, side $side"
    tail -n 15 "$work/$side/home/log" 2>/dev/null | sed 's/^/  /'
  done
  exit 1
}

# Runs the command until it succeeds, at most $2 seconds and never past the whole run's end;
# fails with "$1" otherwise.
wait_until() {
  local what="$1" until=$((SECONDS + $2))
  shift 2
  [ "$until" -le "$end" ] || until=$end
  while ! "$@"; do
    [ "$SECONDS" -lt "$until" ] || fail "$what (waited until the bound)"
    sleep 0.2
  done
}

# The REST API of side $1: rest SIDE METHOD PATH [FIELD...] (see syncthing_rest.py).
rest() {
  local side="$1"
  shift
  local port key
  eval "port=\$gui_$side key=\$key_$side"
  python3 "$here/syncthing_rest.py" "$port" "$key" "$@" 2>>"$work/rest.log"
}

folder=kavrin
other() { [ "$1" = a ] && echo b || echo a; }
peer_id() { eval "echo \$id_$(other "$1")"; }
entry() { echo "$work/$1/folder/totp.txt"; }
# The conflict copies Syncthing made of the entry file on side $1, one a line.
copies() { find "$work/$1/folder" -maxdepth 1 -name 'totp.sync-conflict-*.txt' | sort; }

connected() { [ "$(rest "$1" GET /rest/system/connections connections "$(peer_id "$1")" connected)" = true ]; }
disconnected() { [ "$(rest "$1" GET /rest/system/connections connections "$(peer_id "$1")" connected)" = false ]; }
# Side $1 has nothing to pull and knows the other side has nothing to pull from it.
idle() {
  [ "$(rest "$1" GET "/rest/db/status?folder=$folder" state)" = idle ] &&
    [ "$(rest "$1" GET "/rest/db/status?folder=$folder" needTotalItems)" = 0 ] &&
    [ "$(rest "$1" GET "/rest/db/completion?folder=$folder&device=$(peer_id "$1")" completion)" = 100 ]
}
same_files() { cmp -s "$(entry a)" "$(entry b)" && [ "$(copies a | xargs -rn1 basename)" = "$(copies b | xargs -rn1 basename)" ]; }
settled() { idle a && idle b && same_files; }
scan() { rest "$1" POST "/rest/db/scan?folder=$folder" >/dev/null || fail "side $1 did not scan"; }
any_copy() { [ -n "$(copies a)$(copies b)" ]; }
no_copy() { [ -z "$(copies a)$(copies b)" ]; }

# kavrin-cli on the entry file of side $1, the master password (when sealed) and then the
# lines of $2 on its standard input.
run_cli() {
  local side="$1" input="$2"
  shift 2
  if [ -n "$password" ]; then
    printf '%s\n%s' "$password" "$input" | "$cli" -f "$(entry "$side")" --password-stdin "$@"
  else
    printf '%s' "$input" | "$cli" -f "$(entry "$side")" "$@"
  fi
}

# ---- Two instances, each with its own home, folder, ports and key, knowing only each other
# Four free loopback ports, held together while chosen so that they differ.
read -r listen_a listen_b gui_a gui_b < <(python3 -c '
import socket
held = [socket.socket() for _ in range(4)]
for s in held:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in held))')
for side in a b; do
  mkdir -p "$work/$side/home" "$work/$side/folder/.stfolder"
  syncthing generate --home="$work/$side/home" --no-default-folder >/dev/null 2>&1 ||
    fail "syncthing generate failed on side $side"
  eval "id_$side=\$(syncthing serve --home=\"\$work/\$side/home\" --device-id)"
  eval "key_$side=\$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')"
done

# Written whole, so that nothing is left to a default: no discovery of any kind, no relays,
# no NAT traversal, no usage or crash reports, no upgrades; the folder scanned only when the
# check asks (no watcher, an hourly rescan), and maxConflicts given, since a folder written
# here without it would keep no conflict copy at all.
write_config() {
  local side="$1" peer
  peer="$(other "$side")"
  local own_id peer_id peer_listen listen gui key
  eval "own_id=\$id_$side peer_id=\$id_$peer peer_listen=\$listen_$peer listen=\$listen_$side"
  eval "gui=\$gui_$side key=\$key_$side"
  cat > "$work/$side/home/config.xml" <<EOF
<configuration version="36">
    <folder id="$folder" label="$folder" path="$work/$side/folder" type="sendreceive" rescanIntervalS="3600" fsWatcherEnabled="false" fsWatcherDelayS="10" ignorePerms="false" autoNormalize="true">
        <filesystemType>basic</filesystemType>
        <device id="$own_id" introducedBy=""></device>
        <device id="$peer_id" introducedBy=""></device>
        <minDiskFree unit="%">0</minDiskFree>
        <maxConflicts>10</maxConflicts>
        <markerName>.stfolder</markerName>
    </folder>
    <device id="$own_id" name="side-$side" compression="metadata" introducer="false">
        <address>dynamic</address>
    </device>
    <device id="$peer_id" name="side-$peer" compression="metadata" introducer="false">
        <address>tcp://127.0.0.1:$peer_listen</address>
        <paused>false</paused>
    </device>
    <gui enabled="true" tls="false" debugging="false">
        <address>127.0.0.1:$gui</address>
        <apikey>$key</apikey>
    </gui>
    <options>
        <listenAddress>tcp://127.0.0.1:$listen</listenAddress>
        <globalAnnounceEnabled>false</globalAnnounceEnabled>
        <localAnnounceEnabled>false</localAnnounceEnabled>
        <relaysEnabled>false</relaysEnabled>
        <natEnabled>false</natEnabled>
        <urAccepted>-1</urAccepted>
        <crashReportingEnabled>false</crashReportingEnabled>
        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
        <startBrowser>false</startBrowser>
        <reconnectionIntervalS>1</reconnectionIntervalS>
        <stunKeepaliveStartS>0</stunKeepaliveStartS>
        <minHomeDiskFree unit="%">0</minHomeDiskFree>
    </options>
</configuration>
EOF
}

# ---- The entry file: a first comment line, then two accounts; sealed, the "#KDF" line first
first_line="# Shared by two computers: this line stays first"
# name, secret, algorithm, digits, step: those of the file, then the one each side adds.
accounts=(
  "alpha@example.org JBSWY3DPEHPK3PXP SHA1 6 30"
  "bank GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZA SHA256 8 60"
  "added-on-a GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ SHA1 6 30"
  "added-on-b MFRGGZDFMZTWQ2LKNNWG23TPOBYXE43UOV3HO6DZPI SHA512 7 45"
)
printf '%s\n%s\n%s\n' "$first_line" "alpha@example.org:JBSWY3DPEHPK3PXP" \
  "bank:GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZA;SHA256,8,60" > "$(entry a)"
chmod 600 "$(entry a)"
if [ -n "$password" ]; then
  run_cli a "$password"$'\n' passwd >"$work/passwd.out" 2>&1 || fail "kavrin-cli passwd: $(cat "$work/passwd.out")"
  rm -f "$(entry a).before-password-change"
fi
# The lines above the first account, which every change keeps first (the line's end aside:
# every rewrite ends lines with CR LF).
head_lines() { sed -n '/^#/!q;p' "$(entry "$1")" | tr -d '\r'; }
expected_head="$(head_lines a)"

for side in a b; do
  write_config "$side"
  HOME="$work/$side/home" STNOUPGRADE=1 STNODEFAULTFOLDER=1 \
    syncthing serve --home="$work/$side/home" --no-browser --no-restart --no-upgrade \
    --no-default-folder --logflags=3 >"$work/$side/home/log" 2>&1 &
  pids+=($!)
done
for side in a b; do
  wait_until "side $side's REST API did not answer" 30 rest "$side" GET /rest/system/ping >/dev/null
done
: >"$work/rest.log"  # refusals while they started say nothing
wait_until "the two instances did not connect" 30 connected a
wait_until "side b did not connect back" 10 connected b
# Side b gets the file from side a, so that both hold the same file and the same history.
wait_until "side b did not get the entry file" 20 settled
echo "ok ($SECONDS s): two Syncthing instances on 127.0.0.1:$listen_a and :$listen_b hold the same entry file"

# ---- Paused, each side adds its own account, as two computers offline would
for side in a b; do rest "$side" POST "/rest/system/pause?device=$(peer_id "$side")" >/dev/null; done
wait_until "side a did not see the pause" 10 disconnected a
wait_until "side b did not see the pause" 10 disconnected b
add() {
  local side="$1" name secret algorithm digits step
  read -r name secret algorithm digits step <<<"$2"
  run_cli "$side" "$secret"$'\n' add --name "$name" --algorithm "$algorithm" --digits "$digits" \
    --period "$step" >"$work/add.out" 2>&1 ||
    fail "kavrin-cli add $name on side $side: $(cat "$work/add.out")"
}
add a "${accounts[2]}"
add b "${accounts[3]}"
scan a
scan b
for side in a b; do rest "$side" POST "/rest/system/resume?device=$(peer_id "$side")" >/dev/null; done
wait_until "the instances did not connect again after the resume" 30 connected a
scan a
scan b
wait_until "Syncthing made no conflict copy of the entry file" 30 any_copy
# Where the copy was made; then carried to the other side as any new file is.
made_on=a
[ -n "$(copies a)" ] || made_on=b
scan a
scan b
wait_until "the two sides did not settle after the conflict" 30 settled
copy="$(copies "$made_on" | head -1)"
echo "ok ($SECONDS s): Syncthing left the conflict copy $(basename "$copy"), made on side $made_on"

# The accounts in the file $1, one name a line, sorted.
names() { "$cli" -f "$1" list 2>/dev/null | sort; }
all_names="$(for account in "${accounts[@]}"; do echo "${account%% *}"; done | sort)"
[ "$(cat <(names "$(entry a)") <(names "$copy") | sort -u)" = "$all_names" ] ||
  fail "the entry file and the copy do not hold every account between them"
echo "ok ($SECONDS s): the entry file and the copy hold every account between them"

# ---- kavrin-cli finds the copy and merges it there
if [ "$merge" = 1 ]; then
  for side in a b; do
    found="$("$cli" -f "$(entry "$side")" conflicts 2>&1)" ||
      fail "kavrin-cli conflicts on side $side: $found"
    [ "$(echo "$found" | xargs -rn1 basename)" = "$(copies "$side" | xargs -rn1 basename)" ] ||
      fail "kavrin-cli conflicts on side $side printed '$found', Syncthing made '$(copies "$side")'"
  done
  # The account that only the copy holds, which the merge must say it adds.
  only="$(comm -13 <(names "$(entry "$made_on")") <(names "$copy"))"
  # A dry run says what it would do and changes nothing.
  cp "$(entry "$made_on")" "$work/before-merge"
  run_cli "$made_on" "" merge --dry-run >"$work/merge.out" 2>&1 ||
    fail "kavrin-cli merge --dry-run on side $made_on: $(cat "$work/merge.out")"
  cmp -s "$(entry "$made_on")" "$work/before-merge" && [ -f "$copy" ] ||
    fail "kavrin-cli merge --dry-run changed the entry file or removed the copy"
  run_cli "$made_on" "" merge >"$work/merge.out" 2>&1 ||
    fail "kavrin-cli merge on side $made_on: $(cat "$work/merge.out")"
  echo "ok ($SECONDS s): kavrin-cli merge on side $made_on:"
  sed 's/^/  /' "$work/merge.out"
  grep -qx "$only: add" "$work/merge.out" || fail "kavrin-cli merge printed no row '$only: add'"
  scan "$made_on"
  scan "$(other "$made_on")"
  wait_until "a conflict copy is still there after the merge" 30 no_copy
  wait_until "the two sides did not settle after the merge" 30 settled
  at=1700000000
  for side in a b; do
    [ "$(names "$(entry "$side")")" = "$all_names" ] || fail "side $side lacks an account after the merge"
    [ "$(head_lines "$side")" = "$expected_head" ] ||
      fail "side $side's first lines are now '$(head_lines "$side")', not '$expected_head'"
    [ -z "$("$cli" -f "$(entry "$side")" conflicts 2>&1)" ] || fail "kavrin-cli still finds a copy on side $side"
    for account in "${accounts[@]}"; do
      read -r name secret algorithm digits step <<<"$account"
      ours="$(run_cli "$side" "" code --at "$at" "$name" 2>&1)"
      theirs="$(oathtool --totp="${algorithm,,}" --digits="$digits" --time-step-size="${step}s" \
                --now="@$at" --base32 "$secret")"
      [ "$ours" = "$theirs" ] || fail "side $side, $name: kavrin-cli gives '$ours', oathtool '$theirs'"
    done
  done
  echo "ok ($SECONDS s): both sides hold every account and no copy, codes as oathtool's, the lines above the accounts in place"
else
  echo "NOT RUN: kavrin-cli conflicts and merge on the copy (not given --merge)"
fi

# ---- The window on one side follows a change that Syncthing brings from the other
if [ -n "$probe" ]; then
  if [ "$merge" = 0 ]; then
    # Without the merge the copies are still there: none is left for the window to ask about.
    rm -f $(copies a) $(copies b)
    scan a
    scan b
    wait_until "the two sides did not settle once the copies were removed" 30 settled
  fi
  watcher="$(other "$made_on")"
  : >"$work/probe.out"  # there before the probe opens it, for the wait below
  QT_QPA_PLATFORM=offscreen "$probe" "$(entry "$watcher")" added-in-the-window-check 30 \
    >>"$work/probe.out" 2>&1 &
  probe_pid=$!
  pids+=("$probe_pid")
  probe_ready() { grep -q '^ready' "$work/probe.out" || ! kill -0 "$probe_pid" 2>/dev/null; }
  wait_until "the window did not open on side $watcher" 20 probe_ready
  grep -q '^ready' "$work/probe.out" || fail "the window probe ended early: $(cat "$work/probe.out")"
  run_cli "$made_on" JBSWY3DPEHPK3PXP$'\n' add --name added-in-the-window-check \
    >"$work/add.out" 2>&1 || fail "kavrin-cli add on side $made_on: $(cat "$work/add.out")"
  scan "$made_on"
  probe_done() { ! kill -0 "$probe_pid" 2>/dev/null; }
  wait_until "the window probe did not end" 40 probe_done
  wait "$probe_pid"
  status=$?
  [ "$status" = 0 ] || fail "the window on side $watcher: $(cat "$work/probe.out")"
  echo "ok ($SECONDS s): the window on side $watcher listed the account added on side $made_on, without F5"
else
  echo "NOT RUN: the window following a change brought by Syncthing (not given --window)"
fi
echo "PASS"
