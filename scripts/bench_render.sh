#!/usr/bin/env bash
# Times `davuvi-cli render` of a three-minute, sixteen-channel General MIDI song (every program,
# drums on channel 10) through the demo kit, and, when Debian's fluidsynth and its GM SoundFont
# are installed, FluidSynth rendering the same file (with its reverb and chorus, and without).
# Builds nothing: run it after the release build.
#
# Usage: scripts/bench_render.sh [BUILD_DIR]      (default: build-release)
#   RUNS=n   timed runs of each (default 3); the best is reported
set -euo pipefail

runs=${RUNS:-3}
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-build-release}"
if [ ! -d "$build" ] && [ -d "$root/$build" ]; then build="$root/$build"; fi

cli="$build/src/cli/davuvi-cli"
maker="$build/tools/demokit/davuvi_make_gm_song"
kit="$build/data/demokit"
for need in "$cli" "$maker" "$kit/demo.igr"; do
  if [ ! -e "$need" ]; then
    echo "bench_render: $need not found; build the release folder first (cmake --build $build)" >&2
    exit 1
  fi
done

work="$(mktemp -d /tmp/davuvi_bench_render.XXXXXX)"
trap 'rm -rf "$work"' EXIT
"$maker" "$work/gm.mid" 180

# The best of RUNS wall-clock times of a command, in seconds.
best_of() {
  local best="" start end seconds
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    seconds=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }')
    if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$seconds
    fi
  done
  echo "$best"
}

ours=$(best_of "$cli" render "$work/gm.mid" "$work/ours.wav" --igr "$kit/demo.igr" \
  --sampler-channels 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16)
echo "davuvi-cli render, 180 s GM song, demo kit: ${ours} s" \
  "($(awk -v s="$ours" 'BEGIN { printf "%.0f", 180 / s }') x real time)"

soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2
if command -v fluidsynth >/dev/null && [ -f "$soundfont" ]; then
  fluid=$(best_of fluidsynth -ni -q -F "$work/fluid.wav" -r 44100 -T wav "$soundfont" "$work/gm.mid")
  dry=$(best_of fluidsynth -ni -q -R 0 -C 0 -F "$work/dry.wav" -r 44100 -T wav "$soundfont" \
    "$work/gm.mid")
  echo "fluidsynth, FluidR3_GM, reverb and chorus: ${fluid} s;" \
    "davuvi is $(awk -v a="$fluid" -v b="$ours" 'BEGIN { printf "%.1f", a / b }') x faster"
  echo "fluidsynth, FluidR3_GM, dry:               ${dry} s;" \
    "davuvi is $(awk -v a="$dry" -v b="$ours" 'BEGIN { printf "%.1f", a / b }') x faster"
else
  echo "fluidsynth or $soundfont not installed: no comparison"
fi
