#!/usr/bin/env bash
# What the routing adds, in instructions, to the hosted plug-in's own call for one linked
# 256-frame stereo Client block (the host kit's call aside): callgrind counts hub_block_probe
# linked and direct at two block counts, and the per-block difference is ours.
# Usage: bench/hub/routing_instructions.sh BIN_DIR
set -euo pipefail
bin="$1"
goal=150
if ! command -v valgrind >/dev/null 2>&1; then
  echo "routing instructions: valgrind is not installed, not counted"
  exit 0
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
count() {  # count MODE BLOCKS: instructions of one run
  valgrind --tool=callgrind --callgrind-out-file="$tmp/cg" "$bin/hub_block_probe" "$2" "$1" \
    >/dev/null 2>"$tmp/log" || { cat "$tmp/log" >&2; exit 1; }
  awk '/^summary:|^totals:/ { print $2; exit }' "$tmp/cg"
}
low=1000
high=3000
linked=$(( ($(count linked $high) - $(count linked $low)) ))
direct=$(( ($(count direct $high) - $(count direct $low)) ))
blocks=$(( high - low ))
awk -v l="$linked" -v d="$direct" -v n="$blocks" -v goal="$goal" 'BEGIN {
  ours = (l - d) / n
  printf "routing instructions per linked block: %.1f (goal %d; block %.1f, plug-in alone %.1f)\n",
         ours, goal, l / n, d / n
}'
