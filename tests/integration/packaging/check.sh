# Helpers of the package tests: a failed check says what was expected and stops the test.
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# same_lines WHAT EXPECTED ACTUAL: two sorted lists of lines, compared.
same_lines() {
  if [ "$2" != "$3" ]; then
    echo "FAILED: $1" >&2
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") >&2 || true
    exit 1
  fi
}

# The three libraries are among the manifest's files: a manifest that lost one fails here.
check_shipped() {
  local ext="$1" lib
  for lib in LumoControl LumoClient LumoSys; do
    grep -qx "$lib.$ext" <<<"$shipped" || fail "$lib.$ext is not among the shipped files"
  done
}

# The plug-in's identity as lumohost reads it: "vendor   Korvane (version N)".
expected_vendor_line() {
  local major minor patch
  IFS=. read -r major minor patch <"$top/VERSION"
  echo "vendor   Korvane (version $((major * 1000 + minor * 100 + patch * 10)))"
}
