#!/usr/bin/env bash
# Runs a Windows program under wine with a prefix of its own under the build folder.
# Usage: wine-run.sh PREFIX ARCH [--gui] PROGRAM ARGS...
# The prefix is created once (under a lock, so that parallel tests do not race to make it).
# With --gui the program runs on a virtual X display.
set -u
prefix="$1"; arch="$2"; shift 2
gui=0
if [ "${1:-}" = "--gui" ]; then gui=1; shift; fi
export WINEPREFIX="$prefix" WINEARCH="$arch" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$(dirname "$prefix")"
if [ ! -f "$prefix/.lumo-ready" ]; then
  (
    flock 9
    if [ ! -f "$prefix/.lumo-ready" ]; then
      wineboot -i >/dev/null 2>&1
      wineserver -w
      touch "$prefix/.lumo-ready"
    fi
  ) 9>"$prefix.lock"
fi
if [ "$gui" = 1 ] && [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" wine "$@"
fi
exec wine "$@"
