#!/usr/bin/env bash
# Runs one test with a fresh, private HOME and XDG folders, so no test ever
# touches the real user's files. Mode "offscreen" or "xvfb".
set -u
mode=$1; shift
# A runner that was killed (a test's time-out) left its folder behind: each
# folder names the runner's pid, and those of runners gone are removed.
# The pid file is put in place whole, so a folder being set up is never taken
# for a dead runner's.
for stale in "${TMPDIR:-/tmp}"/lnvo3-test.*; do
  [ -f "$stale/runner.pid" ] && [ ! -L "$stale" ] && [ -O "$stale" ] || continue
  pid=$(cat "$stale/runner.pid" 2>/dev/null)
  [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null || continue
  runtime=$(cat "$stale/runtime.path" 2>/dev/null)
  case "$runtime" in
    /tmp/lnvo3-run.*) [ -d "$runtime" ] && [ ! -L "$runtime" ] && [ -O "$runtime" ] && rm -rf "$runtime" ;;
  esac
  rm -rf "$stale"
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lnvo3-test.XXXXXXXX")
echo $$ > "$scratch/runner.pid.new" && mv "$scratch/runner.pid.new" "$scratch/runner.pid"
# The runtime folder holds sockets, whose paths have room for 107 bytes: it is
# short whatever TMPDIR is, as a desktop's /run/user/<uid> is (mode 0700).
runtime=$(mktemp -d /tmp/lnvo3-run.XXXXXXXX)
echo "$runtime" > "$scratch/runtime.path"
trap 'rm -rf "$scratch" "$runtime"' EXIT
export HOME="$scratch/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$runtime"
export TMPDIR="$scratch/tmp"
# Nor the user's desktop bus: a test that needs one starts its own.
unset DBUS_SESSION_BUS_ADDRESS
mkdir -p "$HOME/Pictures" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$TMPDIR"
# Every host the program contacts on its own points at a port that refuses at
# once, so no test reaches outside this machine; a test that serves sets its own.
mkdir -p "$XDG_CONFIG_HOME/Orvane Labs/lnvo3"
cat > "$XDG_CONFIG_HOME/Orvane Labs/lnvo3/Preferences.ini" <<'INI'
[CheckForUpdate]
HostName="http://127.0.0.1:1"
[CAF]
CafModuleHost="http://127.0.0.1:1"
CafDownloadHost="http://127.0.0.1:1"
[ReportCourier]
HostName="http://127.0.0.1:1"
[Statistics]
TrackingHost="http://127.0.0.1:1"
INI
# The consent an installer would have asked for ("no"), so a start does not
# stop at the first-start question; a test of that question removes it.
printf '[General]\nOrvaneSendStat=0\n' > "$XDG_CONFIG_HOME/Orvane Labs/lnvo3/Data.plist"
chmod 600 "$XDG_CONFIG_HOME/Orvane Labs/lnvo3/Data.plist"
# ThreadSanitizer's shadow memory, faulted in by many threads of one process at
# once, can stall a test in the kernel for minutes on a machine of many cores:
# LNVO3_TEST_CPUS=N keeps each test on N neighbouring cores, chosen by its pid.
pin=()
cpus=$(nproc)
if [ -n "${LNVO3_TEST_CPUS:-}" ] && [ "$cpus" -gt "$LNVO3_TEST_CPUS" ]; then
  first=$(($$ % (cpus - LNVO3_TEST_CPUS + 1)))
  pin=(taskset -c "$first-$((first + LNVO3_TEST_CPUS - 1))")
fi
if [ "$mode" = xvfb ]; then
  unset QT_QPA_PLATFORM
  # An X server of the test's own, which takes the first free display itself
  # (-displayfd) and ends with this runner even when it is killed. (xvfb-run
  # -a picks a number first and gives up after 10 taken ones: tests started
  # together then ran on no server or on another's, and its end signalled the
  # pid of a server long gone, whoever holds that pid now.)
  auth="$scratch/Xauthority"
  cookie=$(mcookie)
  # The server reads its cookie from any entry; clients look theirs up by display.
  xauth -q -f "$auth" add :0 . "$cookie" 2>/dev/null
  "${pin[@]}" setpriv --pdeathsig TERM Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -auth "$auth" \
    3> "$scratch/display" > "$scratch/xvfb.log" 2>&1 &
  trap 'kill %1 2>/dev/null; wait; rm -rf "$scratch" "$runtime"' EXIT
  for _ in $(seq 1200); do
    [ -s "$scratch/display" ] && break
    kill -0 %1 2>/dev/null || break
    sleep 0.05
  done
  display=$(head -n 1 "$scratch/display")
  if [ -z "$display" ]; then
    echo "run-test.sh: the X server did not start:" >&2
    cat "$scratch/xvfb.log" >&2
    exit 1
  fi
  xauth -q -f "$auth" add ":$display" . "$cookie"
  export DISPLAY=":$display" XAUTHORITY="$auth"
else
  export QT_QPA_PLATFORM=offscreen
fi
"${pin[@]}" "$@"
