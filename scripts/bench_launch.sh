#!/usr/bin/env bash
# Times how soon the desktop program shows a song, as a user sees it: under Xvfb, from the launch
# of `davuvi FILE` until a window whose title names the file is mapped and the process then uses
# under 0.25 CPU-seconds in the following second (when it uses more, the time moves on by that
# second and the next one is measured). The median of 4 runs is compared with the target, and the
# process's peak memory (VmHWM) with its limit. Builds nothing: run it after the release build.
#
# Usage: scripts/bench_launch.sh [BUILD_DIR]      (default: build-release)
#   RUNS=n                  runs per song (default 4)
#   SMALL_EVENTS=n          events of the smaller 16-track song (default 40000)
#   DAVUVI_BENCH_STRICT=1   exit with status 3 when a target is missed
#
# Needs xvfb-run and xwininfo (packages xvfb, x11-utils). Starts its own X server through
# xvfb-run and stops every program it started by its process id.
set -euo pipefail

runs=${RUNS:-4}
small_events=${SMALL_EVENTS:-40000}

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-build-release}"
if [ ! -d "$build" ] && [ -d "$root/$build" ]; then build="$root/$build"; fi
app="$build/src/app/shell/davuvi"
maker="$build/bench/davuvi_make_bench_song"
for tool in "$app" "$maker"; do
  if [ ! -x "$tool" ]; then
    echo "bench_launch: $tool not found; build the release folder first (cmake --build $build)" >&2
    exit 1
  fi
done

# Inside the X server: the measuring loop.
if [ "${BENCH_LAUNCH_INSIDE:-}" != 1 ]; then
  export BENCH_LAUNCH_INSIDE=1 RUNS="$runs" SMALL_EVENTS="$small_events"
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$build"
fi

work="$(mktemp -d /tmp/davuvi_bench_launch.XXXXXX)"
app_pid=""
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# CPU seconds (user + system) a process has used so far.
cpu_seconds() {
  local fields
  read -r -a fields <"/proc/$1/stat"
  # utime and stime are fields 14 and 15; the name field has no blanks for this program.
  calc "(${fields[13]} + ${fields[14]}) / $(getconf CLK_TCK)"
}

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
holds() { awk "BEGIN { exit !($1) }"; }

# One launch: prints "SECONDS PEAK_KB".
launch_once() {
  local file="$1" title start visible c0 c1 peak
  title="$(basename "$file")"
  start="$(now)"
  "$app" "$file" >/dev/null 2>&1 &
  app_pid=$!
  until xwininfo -root -tree 2>/dev/null | grep -F -- "$title" | grep -qv "has no name"; do
    if ! kill -0 "$app_pid" 2>/dev/null; then
      echo "bench_launch: davuvi ended before it showed $title" >&2
      exit 1
    fi
    sleep 0.005
  done
  visible="$(now)"
  while true; do
    c0="$(cpu_seconds "$app_pid")"
    sleep 1
    c1="$(cpu_seconds "$app_pid")"
    if holds "$c1 - $c0 < 0.25"; then break; fi
    visible="$(calc "$visible + 1")"
  done
  peak="$(awk '/VmHWM/ {print $2}' "/proc/$app_pid/status")"
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
  echo "$(calc "$visible - $start") $peak"
}

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

status=0
check() {  # name events target_seconds peak_limit_mb
  local name="$1" events="$2" target="$3" limit="$4" song times="" peaks="" line t p mid top
  song="$work/$name.mid"
  "$maker" "$song" "$events" >/dev/null
  for ((i = 0; i < runs; ++i)); do
    line="$(launch_once "$song")"
    t="${line% *}"
    p="${line#* }"
    times+="$t"$'\n'
    peaks+="$p"$'\n'
  done
  mid="$(printf '%s' "$times" | median)"
  top="$(printf '%s' "$peaks" | sort -g | tail -1)"
  printf '%-28s %9s events: visible after %.3f s (median of %d, target %s s), peak %d MB' \
    "$name" "$events" "$mid" "$runs" "$target" "$((top / 1024))"
  [ -n "$limit" ] && printf ' (limit %s MB)' "$limit"
  echo
  if holds "$mid > $target"; then status=3; fi
  if [ -n "$limit" ] && [ "$((top / 1024))" -gt "$limit" ]; then status=3; fi
}

check "sixteen_tracks" "$small_events" 0.5 ""
check "million_events" 1000000 1.0 150

if [ "$status" -ne 0 ] && [ "${DAVUVI_BENCH_STRICT:-}" = 1 ]; then exit "$status"; fi
exit 0
