#!/usr/bin/env bash
# Runs a Windows program under wine with a prefix of its own under the build folder.
# Usage: wine-run.sh PREFIX ARCH [--gui] PROGRAM ARGS...
#
# The prefix is created once, under a lock, so that parallel tests do not race to make it.
# Programs that open windows (--gui) get a prefix of their own (PREFIX-gui) that is only ever
# started on a virtual X display: a wine server started without a display, by a console test
# or by creating the prefix, cannot create windows later. Windowed runs are serialised and
# stop their wine server when done, so that the next one starts on its own display.
set -u
prefix="$1"; arch="$2"; shift 2
export WINEARCH="$arch" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

prepare_prefix() {
  export WINEPREFIX="$1"
  mkdir -p "$(dirname "$1")"
  if [ ! -f "$1/.lumo-ready" ]; then
    (
      flock 9
      if [ ! -f "$1/.lumo-ready" ]; then
        wineboot -i >/dev/null 2>&1
        wineserver -w
        touch "$1/.lumo-ready"
      fi
    ) 9>"$1.lock"
  fi
}

case "${1:-}" in
  --gui)
    shift
    gui="${prefix%-gui}-gui"
    mkdir -p "$(dirname "$gui")"
    exec flock "$gui.run.lock" xvfb-run -a -s "-screen 0 1280x1024x24" \
      "$0" "$gui" "$arch" --on-display "$@"
    ;;
  --on-display)
    shift
    prepare_prefix "$prefix"
    wine "$@"
    status=$?
    wineserver -k >/dev/null 2>&1
    exit $status
    ;;
esac

prepare_prefix "$prefix"
exec wine "$@"
