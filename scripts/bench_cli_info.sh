#!/usr/bin/env bash
# Times the whole `davuvi-cli info FILE` process on the one-million-event benchmark song and
# compares the mean with the 70 ms target. Builds nothing: run it after the release build.
#
# Usage: scripts/bench_cli_info.sh [BUILD_DIR]      (default: build-release)
#   RUNS=n                  timed runs (default 20)
#   DAVUVI_BENCH_STRICT=1   exit with status 3 when the mean misses the target
#
# Uses hyperfine when it is installed, else a loop timed with date +%s%N.
set -euo pipefail

target_ms=70
events=1000000
runs=${RUNS:-20}

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-build-release}"
if [ ! -d "$build" ] && [ -d "$root/$build" ]; then build="$root/$build"; fi

cli="$build/src/cli/davuvi-cli"
maker="$build/bench/davuvi_make_bench_song"
for tool in "$cli" "$maker"; do
  if [ ! -x "$tool" ]; then
    echo "bench_cli_info: $tool not found; build the release folder first" \
         "(cmake --build $build)" >&2
    exit 1
  fi
done

song="$(mktemp /tmp/davuvi_bench_song.XXXXXX.mid)"
trap 'rm -f "$song" "$song.json" "$song.err"' EXIT
"$maker" "$song" "$events" >/dev/null

# One run first: the command must work on the file, and the file is then in the page cache.
if ! "$cli" info "$song" >/dev/null 2>"$song.err"; then
  echo "bench_cli_info: davuvi-cli info failed on the benchmark song:" >&2
  cat "$song.err" >&2
  exit 1
fi

size=$(stat -c %s "$song")
echo "davuvi-cli info on a $events-event song ($size bytes), $runs runs:"

if command -v hyperfine >/dev/null 2>&1; then
  hyperfine --warmup 3 --runs "$runs" --export-json "$song.json" --style basic \
    "$cli info $song 2>/dev/null" >&2
  mean_ms=$(sed -n 's/^ *"mean": *\([0-9.eE+-]*\),*$/\1/p' "$song.json" | head -n 1 |
            awk '{ printf "%.1f", $1 * 1000 }')
  min_ms=$(sed -n 's/^ *"min": *\([0-9.eE+-]*\),*$/\1/p' "$song.json" | head -n 1 |
           awk '{ printf "%.1f", $1 * 1000 }')
else
  for _ in 1 2 3; do "$cli" info "$song" >/dev/null 2>&1; done  # warm-up
  times=()
  for ((i = 0; i < runs; ++i)); do
    start=$(date +%s%N)
    "$cli" info "$song" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($((end - start)))
  done
  read -r mean_ms min_ms < <(printf '%s\n' "${times[@]}" |
    awk '{ sum += $1; if (NR == 1 || $1 < min) min = $1 }
         END { printf "%.1f %.1f\n", sum / NR / 1e6, min / 1e6 }')
fi

if awk -v mean="$mean_ms" -v target="$target_ms" 'BEGIN { exit !(mean <= target) }'; then
  verdict="within"
else
  verdict="MISSES"
fi
echo "davuvi-cli info: mean $mean_ms ms (min $min_ms ms); $verdict the $target_ms ms target"
if [ "$verdict" = "MISSES" ] && [ "${DAVUVI_BENCH_STRICT:-0}" = "1" ]; then exit 3; fi
exit 0
