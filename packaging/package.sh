#!/usr/bin/env bash
# Makes the downloads of one target from a build folder's deliverables.
# Usage: packaging/package.sh TARGET BIN_DIR OUT_DIR
#        packaging/package.sh --list TARGET BIN_DIR   the deliverables that the packages hold
#   TARGET   win32 or win64: Lumo-<version>-<target>.zip and Lumo-<version>-<target>-setup.exe
#            linux: lumo_<version>_amd64.deb and lumo-<version>-linux-x86_64.tar.gz
#   BIN_DIR  the build's bin/ folder, where the deliverables are
#   OUT_DIR  the folder the packages are written to (created; other files in it are kept)
# The files come from packaging/manifest. The version is VERSION's. Every time stamp is
# SOURCE_DATE_EPOCH (unset: the time of the checked-out commit), and owners, modes and the order
# of entries are fixed, so that the same deliverables pack to the same bytes.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(cd "$here/.." && pwd)"
usage() { sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
list_only=0
if [ "${1:-}" = --list ]; then
  list_only=1
  shift
  [ $# -eq 2 ] || usage
else
  [ $# -eq 3 ] || usage
fi
target="$1"
bin="$(cd "$2" && pwd)"
case "$target" in win32 | win64 | linux) ;; *) echo "package: unknown target '$target'" >&2; exit 2 ;; esac

# The manifest's files of this target, one file name a line; stops at a missing required file.
shipped_files() {
  local kind name need targets file
  while read -r kind name need targets; do
    case "$kind" in '' | '#'*) continue ;; esac
    [[ " $targets " == *" $target "* ]] || continue
    case "$kind:$target" in
      library:linux) file="$name.so" ;;
      library:*) file="$name.dll" ;;
      executable:linux) file="$name" ;;
      executable:*) file="$name.exe" ;;
      *) echo "package: manifest: unknown kind '$kind'" >&2; return 1 ;;
    esac
    if [ -f "$bin/$file" ]; then
      printf '%s\n' "$file"
    elif [ "$need" = required ]; then
      echo "package: $bin/$file is missing" >&2
      return 1
    fi
  done <"$here/manifest"
}

if [ "$list_only" = 1 ]; then
  shipped_files
  exit
fi
mkdir -p "$3"
out="$(cd "$3" && pwd)"
version="$(tr -d ' \r\n' <"$top/VERSION")"
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH="$(git -C "$top" log -1 --format=%ct 2>/dev/null || stat -c %Y "$top/VERSION")"
fi
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
umask 022

work="$out/.work-$target"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# stage DIR: the shipped files of the target into DIR, executables 0755, the rest 0644.
stage() {
  local dir="$1" files file
  files="$(shipped_files)" || return 1
  install -d -m 0755 "$dir"
  while read -r file; do
    if [[ "$file" == *.so || "$file" == *.dll ]] || [ ! -x "$bin/$file" ]; then
      install -m 0644 "$bin/$file" "$dir/$file"
    else
      install -m 0755 "$bin/$file" "$dir/$file"
    fi
  done <<<"$files"
}

# text TEMPLATE DEST [crlf]: a read-me with the version filled in.
text() {
  local ending="${3:-}"
  sed "s/@VERSION@/$version/g" "$1" | if [ "$ending" = crlf ]; then sed 's/$/\r/'; else cat; fi >"$2"
  chmod 0644 "$2"
}

# finish MADE DEST: a complete package under its name (never a half-written one), dated.
finish() {
  touch -d "@$SOURCE_DATE_EPOCH" "$1"
  mv -f "$1" "$2"
}

# Every entry under DIR at SOURCE_DATE_EPOCH.
fix_times() { find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +; }

package_windows() {
  local folder="$work/Lumo" zip="$out/Lumo-$version-$target.zip" setup="$out/Lumo-$version-$target-setup.exe"
  stage "$folder"
  text "$here/readme-windows.txt" "$folder/README.txt" crlf
  text "$top/LICENSE.txt" "$folder/LICENSE.txt" crlf
  fix_times "$work"

  # The zip: a Lumo folder to copy into the VST plug-in folder. No extra attributes (owners,
  # Unix times); DOS times in UTC; entries in sorted order.
  (cd "$work" && find Lumo -print | sort | zip -q -X -9 -@ "$work/out.zip")
  finish "$work/out.zip" "$zip"

  # The installer: one File and one Delete line per file.
  local nsh="$work/files.nsh" file
  {
    echo '!macro LumoInstallFiles'
    (cd "$folder" && find . -maxdepth 1 -type f -printf '%f\n' | sort) |
      while read -r file; do echo "  File \"$folder/$file\""; done
    echo '!macroend'
    echo '!macro LumoRemoveFiles DIR'
    (cd "$folder" && find . -maxdepth 1 -type f -printf '%f\n' | sort) |
      while read -r file; do echo "  Delete \"\${DIR}\\$file\""; done
    echo '!macroend'
  } >"$nsh"
  makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DARCH="$target" -DSTAGE="$folder" \
    -DFILES="$nsh" -DOUTFILE="$work/made.exe" "$here/installer.nsi" >"$work/makensis.log" 2>&1 || {
    cat "$work/makensis.log" >&2; return 1; }
  finish "$work/made.exe" "$setup"
  echo "$zip"
  echo "$setup"
}

# The run-time packages the Linux libraries link (dpkg-shlibdeps: libc6, libcairo2, libx11-6 ...).
linux_depends() {
  local root="$1" scratch="$work/shlibdeps" libs=()
  mkdir -p "$scratch/debian"
  printf 'Source: lumo\n\nPackage: lumo\nArchitecture: amd64\n' >"$scratch/debian/control"
  mapfile -t libs < <(find "$root" -type f \( -name '*.so' -o -perm -u+x \) | sort)
  (cd "$scratch" && dpkg-shlibdeps -O "${libs[@]/#/-e}") | sed -n 's/^shlibs:Depends=//p'
}

package_linux() {
  local deb="$out/lumo_${version}_amd64.deb" tarball="$out/lumo-$version-linux-x86_64.tar.gz"
  # The .deb, built from debian/lumo/ so that dpkg-shlibdeps finds the files in their package.
  local root="$work/debian/lumo"
  stage "$root/usr/lib/vst/lumo"
  install -d -m 0755 "$root/usr/share/doc/lumo" "$root/DEBIAN"
  text "$here/readme-deb.txt" "$root/usr/share/doc/lumo/README"
  text "$top/LICENSE.txt" "$root/usr/share/doc/lumo/copyright"
  local depends size
  depends="$(linux_depends "$root/usr/lib/vst/lumo")"
  [ -n "$depends" ] || { echo "package: dpkg-shlibdeps found no dependencies" >&2; return 1; }
  size="$(du -sk --exclude=DEBIAN "$root" | cut -f1)"
  sed -e "s/@VERSION@/$version/g" -e "s/@DEPENDS@/$depends/" -e "s/@SIZE@/$size/" \
    "$here/deb-control" >"$root/DEBIAN/control"
  chmod 0644 "$root/DEBIAN/control"
  fix_times "$root"
  dpkg-deb --root-owner-group -Zxz --build "$root" "$work/out.deb" >/dev/null
  finish "$work/out.deb" "$deb"

  # The tarball: a lumo folder to unpack into ~/.vst.
  local folder="$work/tar/lumo"
  stage "$folder"
  text "$here/readme-linux.txt" "$folder/README.txt"
  text "$top/LICENSE.txt" "$folder/LICENSE.txt"
  fix_times "$work/tar"
  tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
    --format=gnu -C "$work/tar" -cf - lumo | gzip -n -9 >"$work/out.tar.gz"
  finish "$work/out.tar.gz" "$tarball"
  echo "$deb"
  echo "$tarball"
}

case "$target" in
  linux) package_linux ;;
  *) package_windows ;;
esac
