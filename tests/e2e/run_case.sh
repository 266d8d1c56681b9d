#!/usr/bin/env bash
# Runs korvel_init on one end-to-end case and compares, byte for byte, standard
# output, standard error, the exit status and the set of files left in the work
# folder (inputs plus every file the run writes) with the case's expected/ folder.
set -u
program=$1
case_dir=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Inputs: everything in the case folder except args and expected/.
for f in "$case_dir"/*; do
  name=$(basename "$f")
  [ "$name" = args ] || [ "$name" = expected ] && continue
  cp -R "$f" "$work/"
done

args=()
if [ -f "$case_dir/args" ]; then
  while IFS= read -r line || [ -n "$line" ]; do args+=("$line"); done < "$case_dir/args"
fi

(cd "$work" && "$program" "${args[@]}" >"$work.stdout" 2>"$work.stderr" </dev/null)
status=$?
echo "$status" > "$work.status"

fail=0
compare() {  # expected actual label
  if ! cmp -s "$1" "$2"; then
    echo "--- $3 differs (expected vs actual):"
    diff -u "$1" "$2" | head -40
    fail=1
  fi
}
exp=$case_dir/expected
compare "$exp/stdout" "$work.stdout" stdout
compare "$exp/stderr" "$work.stderr" stderr
compare "$exp/status" "$work.status" "exit status"

# Files: the work folder must hold exactly the inputs and the expected files.
expected_list=$( (cd "$case_dir" && ls -A | grep -v -x -e args -e expected; \
                  [ -d "$exp/files" ] && (cd "$exp/files" && ls -A)) | sort -u)
actual_list=$(cd "$work" && ls -A | sort)
if [ "$expected_list" != "$actual_list" ]; then
  echo "--- files in the work folder differ (expected vs actual):"
  diff <(echo "$expected_list") <(echo "$actual_list")
  fail=1
fi
if [ -d "$exp/files" ]; then
  for f in "$exp/files"/*; do
    [ -e "$f" ] || continue
    compare "$f" "$work/$(basename "$f")" "file $(basename "$f")"
  done
fi
rm -f "$work.stdout" "$work.stderr" "$work.status"
exit $fail
