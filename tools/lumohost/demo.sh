#!/usr/bin/env bash
# Renders the demo sessions with lumohost: natively with the fixtures and Debian's Linux
# plug-ins, and as a 32-bit Windows program under wine with the fixtures and the deliverables,
# whose editors are also captured to PNG files. Sessions whose programs or plug-ins are not
# built or installed are skipped with a note.
# Usage: demo.sh TOP [OUT]   (OUT defaults to TOP/out/demo; LUMO_BUILD names another build
# folder than TOP/build)
set -euo pipefail
top="$1"
out="${2:-$top/out/demo}"
build="${LUMO_BUILD:-$top/build}"
sessions="$top/tools/lumohost/demo"
native="$build/native/bin"
win32="$build/win32/bin"
wine_run=("$top/cmake/wine-run.sh" "$build/win32/wineprefix" win32)
# Windows with a display need a prefix whose desktop was started with one.
wine_gui=("$top/cmake/wine-run.sh" "$build/win32/wineprefix-gui" win32 --gui)
mkdir -p "$out"
out="$(cd "$out" && pwd)"
cd "$out"

say() { printf '\033[1m== %s\033[0m\n' "$*"; }
status=0

# render LABEL SESSION PROGRAM...: copies the session beside its outputs and renders it there.
render() {
  local label="$1" session="$2"
  shift 2
  cp "$sessions/$session" "$out/$session"
  say "$label: $session"
  if ! "$@" render "$session" 2>&1 | grep -v '^\[WRN\]'; then status=1; fi
}

missing_peers() {
  local file
  for file in $(grep -E '^plugin /' "$sessions/peers.session" | awk '{print $2}'); do
    [ -f "$file" ] || { echo "$file"; return 0; }
  done
  return 1
}

if [ -x "$native/lumohost" ]; then
  render native fixtures.session "$native/lumohost"
  if file="$(missing_peers)"; then
    echo "skipped peers.session: $file is not installed"
  else
    render native peers.session "$native/lumohost"
  fi
else
  echo "skipped the native sessions: $native/lumohost is not built"
fi

if [ -f "$win32/lumohost.exe" ]; then
  render win32 fixtures.session "${wine_run[@]}" "$win32/lumohost.exe"
  if [ -f "$win32/LumoControl.dll" ] && [ -f "$win32/LumoClient.dll" ]; then
    for plugin in LumoControl LumoClient; do
      say "win32: $plugin"
      "${wine_run[@]}" "$win32/lumohost.exe" info "$plugin" | head -n 7 || status=1
      "${wine_gui[@]}" "$win32/lumohost.exe" capture "$plugin" "$plugin-editor.png" || status=1
    done
    render win32 lumo.session "${wine_run[@]}" "$win32/lumohost.exe"
  else
    echo "skipped lumo.session: LumoControl.dll and LumoClient.dll are not built in $win32"
  fi
else
  echo "skipped the win32 sessions: $win32/lumohost.exe is not built"
fi

say "demo output in $out"
ls -1 "$out" | grep -E '\.(wav|png)$' || true
exit $status
