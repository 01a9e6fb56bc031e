#!/usr/bin/env bash
# The Linux downloads of this build: the .deb holds the libraries under /usr/lib/vst/lumo/ and
# depends on the packages of every library they link; unpacked into a scratch root, the
# plug-ins load from there. The tarball holds one lumo/ folder that loads from ~/.vst/lumo.
# Usage: linux_packages_test.sh SOURCE_DIR BIN_DIR WORK_DIR
set -euo pipefail
top="$1" bin="$2" work="$3"
. "$(dirname "$0")/check.sh"

rm -rf "$work"
mkdir -p "$work"
out="$work/out"
"$top/packaging/package.sh" linux "$bin" "$out" >/dev/null
version="$(tr -d ' \r\n' <"$top/VERSION")"
shipped="$("$top/packaging/package.sh" --list linux "$bin" | sort)"
check_shipped so
vendor="$(expected_vendor_line)"

# loads FOLDER: the Control and the Client load from FOLDER, find the hub beside them (two
# Clients take numbers 1 and 2) and tell the host this release's vendor version.
loads() {
  local folder="$1" lib info
  for lib in LumoControl LumoClient; do
    info="$("$bin/lumohost" info "$folder/$lib.so")" || fail "$folder/$lib.so does not load"
    grep -qxF "$vendor" <<<"$info" || fail "$lib from $folder: no '$vendor' in: $info"
    grep -qxF "file     $folder/$lib.so" <<<"$info" || fail "$lib was not loaded from $folder"
  done
  local numbers
  numbers="$("$bin/lumohost" many "$folder/LumoClient.so" 2 | awk '{print $NF}' | tr '\n' ' ')"
  [ "$numbers" = "1 2 " ] || fail "two Clients from $folder took numbers '$numbers', not 1 and 2"
}

# ---- the .deb
deb="$out/lumo_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $deb"
[ "$(dpkg-deb -f "$deb" Package)" = lumo ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "architecture"
depends="$(dpkg-deb -f "$deb" Depends)"
# Whether Depends names the package; names such as libstdc++6 are compared as plain text.
depends_on() {
  local entry
  while read -r entry; do
    [ "${entry%% *}" = "$1" ] && return 0
  done < <(tr ',' '\n' <<<"$depends" | sed 's/^ *//')
  return 1
}
# Every library the plug-ins link comes from a package the .deb depends on.
while read -r needed; do
  owner="$(dpkg -S "*/$needed" 2>/dev/null | grep -E '(x86_64-linux-gnu|/lib64)/' | head -n 1 | cut -d: -f1)"
  [ -n "$owner" ] || fail "no installed package holds $needed"
  depends_on "$owner" || fail "Depends '$depends' lacks $owner ($needed)"
done < <(for f in $shipped; do objdump -p "$bin/$f" | awk '/NEEDED/{print $2}'; done | sort -u)
for p in libcairo2 libx11-6; do
  depends_on "$p" || fail "Depends '$depends' lacks $p"
done

expected="$(
  printf '%s\n' ./ ./usr/ ./usr/lib/ ./usr/lib/vst/ ./usr/lib/vst/lumo/ ./usr/share/ \
    ./usr/share/doc/ ./usr/share/doc/lumo/ ./usr/share/doc/lumo/README ./usr/share/doc/lumo/copyright
  for f in $shipped; do echo "./usr/lib/vst/lumo/$f"; done
)"
listing="$(dpkg-deb -c "$deb")"
same_lines "the .deb's files" "$(sort <<<"$expected")" "$(awk '{print $6}' <<<"$listing" | sort)"
[ -z "$(awk '$2 != "root/root"' <<<"$listing")" ] || fail "the .deb has files not owned by root"
[ -z "$(awk '$1 ~ /^-/ && $1 != "-rw-r--r--" && $1 != "-rwxr-xr-x"' <<<"$listing")" ] ||
  fail "the .deb has files of unusual modes: $listing"

root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in $shipped; do cmp -s "$bin/$f" "$root/usr/lib/vst/lumo/$f" || fail "$f differs in the .deb"; done
loads "$root/usr/lib/vst/lumo"

# ---- the tarball
tarball="$out/lumo-$version-linux-x86_64.tar.gz"
[ -f "$tarball" ] || fail "no $tarball"
expected="$(printf '%s\n' lumo/ lumo/README.txt lumo/LICENSE.txt; for f in $shipped; do echo "lumo/$f"; done)"
listing="$(tar -tvzf "$tarball")"
same_lines "the tarball's files" "$(sort <<<"$expected")" "$(awk '{print $6}' <<<"$listing" | sort)"
[ -z "$(awk '$2 != "0/0"' <<<"$listing")" ] || fail "the tarball has entries not owned by 0/0"
[ "$(awk '{print $4, $5}' <<<"$listing" | sort -u | wc -l)" = 1 ] || fail "the tarball's times differ"
grep -q "tar -xzf lumo-$version-linux-x86_64.tar.gz -C ~/.vst" < <(tar -xzOf "$tarball" lumo/README.txt) ||
  fail "the read-me does not say how to unpack into ~/.vst"
home="$work/home"
mkdir -p "$home/.vst"
tar -xzf "$tarball" -C "$home/.vst"
loads "$home/.vst/lumo"
echo "packages of $version: the .deb and the tarball install and load"
