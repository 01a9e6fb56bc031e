#!/usr/bin/env bash
# Runs every fuzzer of the native-fuzz build for N executions (default 1,000,000) each, starting
# from the committed corpus; new interesting inputs land in build/native-fuzz/corpus/<name>/.
# Usage: tests/fuzz/run.sh TOP [N]
set -euo pipefail
top="$1"; runs="${2:-1000000}"
bin="$top/build/native-fuzz/bin"
status=0
for f in "$bin"/*_fuzzer; do
  [ -x "$f" ] || continue
  name="$(basename "$f" _fuzzer)"
  work="$top/build/native-fuzz/corpus/$name"
  mkdir -p "$work"
  # Fresh seeds from the real code paths of this build (saved chunks name this build's fixtures).
  "$bin/${name}_replay" --write-seeds "$work" >/dev/null
  echo "== $name: $runs executions"
  if ! "$f" -runs="$runs" -max_len=60000 -print_final_stats=1 "$work" "$top/tests/fuzz/corpus/$name" \
       2> "$top/build/native-fuzz/$name.log"; then
    status=1
    tail -n 40 "$top/build/native-fuzz/$name.log"
  fi
  grep -E 'stat::number_of_executed_units|stat::peak_rss_mb|Done [0-9]+ runs' \
    "$top/build/native-fuzz/$name.log" | sed 's/^/   /' || true
done
exit $status
