#!/usr/bin/env bash
# Runs every benchmark of the native build. Usage: bench/run.sh TOP [filter]
set -euo pipefail
top="$1"; shift || true
bin="${LUMO_BUILD:-$top/build}/native/bin"
status=0
for b in "$bin"/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" ${1:+--benchmark_filter="$1"} || status=1
done
# The routing's own instruction count, beside the ratios (callgrind, when valgrind is there).
if [ -z "${1:-}" ] && [ -x "$bin/hub_block_probe" ]; then
  echo "== routing instructions"
  "$top/bench/hub/routing_instructions.sh" "$bin" || status=1
fi
exit $status
