#!/usr/bin/env bash
# The Windows downloads of this build. The zip holds one Lumo folder. The installer, run
# silently under wine in a fresh prefix, puts the files into the folder asked for (/D=), else
# into a Lumo folder in the registry's VST plug-in folder (in the view of its bitness), else into
# Program Files\VSTPlugins\Lumo; the plug-ins load from there in the host kit; the uninstaller
# removes what was installed and the registry entry, and leaves the user's own files.
# Usage: windows_packages_test.sh SOURCE_DIR BIN_DIR WORK_DIR win32|win64 WINEARCH
set -euo pipefail
top="$1" bin="$2" work="$3" target="$4" winearch="$5"
. "$(dirname "$0")/check.sh"

rm -rf "$work"
mkdir -p "$work"
out="$work/out"
"$top/packaging/package.sh" "$target" "$bin" "$out" >/dev/null
version="$(tr -d ' \r\n' <"$top/VERSION")"
shipped="$("$top/packaging/package.sh" --list "$target" "$bin" | sort)"
check_shipped dll
vendor="$(expected_vendor_line)"
installed="$(printf '%s\n' $shipped LICENSE.txt README.txt Uninstall.exe | sort)"

# ---- the zip
zip="$out/Lumo-$version-$target.zip"
[ -f "$zip" ] || fail "no $zip"
expected="$(printf '%s\n' Lumo/ Lumo/README.txt Lumo/LICENSE.txt; for f in $shipped; do echo "Lumo/$f"; done)"
same_lines "the zip's files" "$(sort <<<"$expected")" "$(unzip -Z1 "$zip" | sort)"
unzip -q "$zip" -d "$work/zip"
for f in $shipped; do cmp -s "$bin/$f" "$work/zip/Lumo/$f" || fail "$f differs in the zip"; done

# ---- the installer, in a prefix of its own
setup="$out/Lumo-$version-$target-setup.exe"
[ -f "$setup" ] || fail "no $setup"
export WINEPREFIX="$work/prefix" WINEARCH="$winearch" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1
wineserver -w
drive="$WINEPREFIX/drive_c"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumo'
# The registry view of the plug-ins' bitness, named: reg.exe under wine is not always the
# prefix's bitness.
view=()
[ "$target" = win64 ] && view=(/reg:64)

# unix_path 'C:\A\B': the folder inside the prefix.
unix_path() { local p="${1#C:\\}"; echo "$drive/${p//\\//}"; }

# files_in FOLDER: the names of the files in FOLDER, sorted.
files_in() { find "$1" -maxdepth 1 -type f -printf '%f\n' | sort; }

# install_silently [/D=FOLDER]: a silent installation; waits until every wine process is done.
# /D= is passed as a user types it, unquoted even with spaces: through cmd, since wine would
# quote an argument with spaces (cmd does not wait for the installer: wineserver -w does).
cp "$setup" "$drive/lumo-setup.exe"
install_silently() {
  if [ $# -eq 0 ]; then
    wine 'C:\lumo-setup.exe' /S || fail "the installer failed (/S)"
  else
    wine cmd /c "C:\lumo-setup.exe /S $1" || fail "the installer failed (/S $1)"
  fi
  wineserver -w
}

# check_installed FOLDER: the files are there, they load from there, the registry knows it.
check_installed() {
  local folder="$1" dir lib info
  dir="$(unix_path "$folder")"
  [ -d "$dir" ] || fail "nothing was installed into $folder"
  same_lines "the files installed into $folder" "$installed" "$(files_in "$dir")"
  for f in $shipped; do cmp -s "$bin/$f" "$dir/$f" || fail "$f differs in $folder"; done
  for lib in LumoControl LumoClient; do
    info="$(wine "$bin/lumohost.exe" info "$folder\\$lib.dll" | tr -d '\r')" ||
      fail "$folder\\$lib.dll does not load"
    grep -qxF "$vendor" <<<"$info" || fail "$lib from $folder: no '$vendor' in: $info"
  done
  local numbers
  numbers="$(wine "$bin/lumohost.exe" many "$folder\\LumoClient.dll" 2 | tr -d '\r' |
    awk '{print $NF}' | tr '\n' ' ')"
  [ "$numbers" = "1 2 " ] || fail "two Clients from $folder took numbers '$numbers', not 1 and 2"
  wine reg query "$uninstall_key" /v InstallLocation "${view[@]}" 2>/dev/null | tr -d '\r' |
    grep -qF "$folder" || fail "the uninstall entry does not name $folder"
  wine reg query "$uninstall_key" /v DisplayVersion "${view[@]}" 2>/dev/null | tr -d '\r' |
    grep -qF "$version" || fail "the uninstall entry does not name version $version"
}

# uninstall FOLDER [LEFT...]: the uninstaller removes everything but the files LEFT (which the
# user put there) and the registry entry; the folder goes when nothing is left.
uninstall() {
  local folder="$1" dir
  shift
  dir="$(unix_path "$folder")"
  wine "$folder\\Uninstall.exe" /S || fail "the uninstaller failed"
  wineserver -w
  if [ $# -eq 0 ]; then
    [ ! -e "$dir" ] || fail "$folder is still there after uninstalling: $(ls -A "$dir")"
  else
    same_lines "the files left in $folder" "$(printf '%s\n' "$@" | sort)" "$(files_in "$dir")"
  fi
  if wine reg query "$uninstall_key" "${view[@]}" >/dev/null 2>&1; then
    fail "the uninstall entry is still in the registry"
  fi
}

# The folder asked for on the command line, with a space in its name. Installed again into
# another folder, the first copy goes: a host must not find two.
install_silently "/D=C:\\Audio Plug-ins\\Lumo Test"
check_installed "C:\\Audio Plug-ins\\Lumo Test"
install_silently "/D=C:\\Moved\\Lumo"
check_installed "C:\\Moved\\Lumo"
[ ! -e "$drive/Audio Plug-ins/Lumo Test" ] || fail "the first installation is still there after moving"
uninstall "C:\\Moved\\Lumo"

# The registry's VST plug-in folder, read in the view of the plug-ins' bitness: on 64-bit Windows
# the 32-bit view is another key (a 32-bit host's), which the 64-bit installer leaves alone.
wine reg add 'HKLM\Software\VST' /v VSTPluginsPath /d 'C:\VST Plugins' /f "${view[@]}" >/dev/null 2>&1
if [ "$target" = win64 ]; then
  wine reg add 'HKLM\Software\VST' /v VSTPluginsPath /d 'C:\VST32' /f /reg:32 >/dev/null 2>&1
fi
install_silently
check_installed "C:\\VST Plugins\\Lumo"
uninstall "C:\\VST Plugins\\Lumo"
wine reg delete 'HKLM\Software\VST' /f "${view[@]}" >/dev/null 2>&1
if [ "$target" = win64 ]; then wine reg delete 'HKLM\Software\VST' /f /reg:32 >/dev/null 2>&1; fi
wineserver -w

# Without the registry value: Program Files\VSTPlugins\Lumo. A copy the user made under another
# channel-count name stays, and so does its folder.
install_silently
check_installed "C:\\Program Files\\VSTPlugins\\Lumo"
cp "$drive/Program Files/VSTPlugins/Lumo/LumoControl.dll" \
  "$drive/Program Files/VSTPlugins/Lumo/LumoControl_1in_1out.dll"
uninstall "C:\\Program Files\\VSTPlugins\\Lumo" LumoControl_1in_1out.dll
echo "packages of $version ($target): the zip, and the installer into four folders, loaded, moved and removed"
