#!/usr/bin/env bash
# ./lumo demo: the shared-effects session under wine, as a 32-bit Windows host would run it.
# One LumoControl hosts fx_gain in row 1 (or the plug-in given with --plugin) and fx_delay in
# row 2; two LumoClients are linked to the rows and play their tracks (generated, or the WAV
# files given with --in) on two threads. The session is saved, restored in a fresh process and
# played again, and the table says whether it sounds the same.
# Usage: demo.sh TOP [--plugin FILE] [--in WAV]... [--seconds S] [--out DIR]
set -euo pipefail
top="$1"; shift
build="$(realpath "${LUMO_BUILD:-$top/build}")"
win32="$build/win32/bin"
out="$top/out/demo"
prefix="$build/win32/wineprefix"
wine_run=("$top/cmake/wine-run.sh" "$prefix" win32)

# Paths for the Windows program: wine sees the file system on drive Z:.
windows_path() { printf 'Z:%s' "$(realpath "$1" | tr '/' '\\')"; }

args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --plugin|--in)
      [ $# -ge 2 ] || { echo "demo: $1 needs a file" >&2; exit 2; }
      [ -f "$2" ] || { echo "demo: no such file: $2" >&2; exit 2; }
      args+=("$1" "$(windows_path "$2")"); shift 2 ;;
    --seconds)
      [ $# -ge 2 ] || { echo "demo: --seconds needs a number" >&2; exit 2; }
      args+=("$1" "$2"); shift 2 ;;
    --out)
      [ $# -ge 2 ] || { echo "demo: --out needs a folder" >&2; exit 2; }
      out="$2"; shift 2 ;;
    *) echo "demo: unknown option $1 (use --plugin FILE, --in WAV, --seconds S, --out DIR)" >&2; exit 2 ;;
  esac
done

for f in lumohost.exe LumoControl.dll LumoClient.dll LumoSys.dll fx_gain.dll fx_delay.dll; do
  [ -f "$win32/$f" ] || { echo "demo: $win32/$f is not built (./lumo build win32)" >&2; exit 1; }
done
mkdir -p "$out"
out="$(cd "$out" && pwd)"
rm -f "$out"/first-track*.wav "$out"/restored-track*.wav "$out"/session-*.bin

say() { printf '\033[1m== %s\033[0m\n' "$*"; }
say "first run: the set-up restored into a new Control, two tracks played and the session saved"
"${wine_run[@]}" "$win32/lumohost.exe" shared --out "$(windows_path "$out")" "${args[@]}"
say "second run, in a fresh process: the saved session restored and played again"
"${wine_run[@]}" "$win32/lumohost.exe" shared --restore --out "$(windows_path "$out")" "${args[@]}"
say "written to $out"
ls -1 "$out" | sed 's/^/  /'
