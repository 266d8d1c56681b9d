#!/usr/bin/env bash
# Runs korvel_init on one end-to-end case and compares, byte for byte, standard
# output, standard error, the exit status and the set of files left in the work
# folder (inputs plus every file the run writes) with the case's expected/ folder.
# An expected file that is a symbolic link must be left as a link to the same
# name. Two optional files of the case set up the run itself (they are not
# inputs): `ulimit`, a file-size limit in 1024-byte blocks (as `ulimit -f`
# takes it), and `stdout_device`, a path that standard output goes to instead
# of being captured (such as /dev/full; the captured output is then empty), or
# the word closed-pipe: a pipe whose reading end is closed before the run.
set -u
program=$1
case_dir=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Inputs: everything in the case folder except args and expected/.
for f in "$case_dir"/*; do
  name=$(basename "$f")
  case $name in args | expected | ulimit | stdout_device) continue ;; esac
  cp -R "$f" "$work/"
done

args=()
if [ -f "$case_dir/args" ]; then
  while IFS= read -r line || [ -n "$line" ]; do args+=("$line"); done < "$case_dir/args"
fi

limit=
[ -f "$case_dir/ulimit" ] && limit=$(cat "$case_dir/ulimit")
stdout_to=$work.stdout
: >"$work.stdout"
[ -f "$case_dir/stdout_device" ] && stdout_to=$(cat "$case_dir/stdout_device")

if [ "$stdout_to" = closed-pipe ]; then
  # Both ends are opened through the FIFO, then the reading end is closed:
  # every write to fd 4 fails with EPIPE.
  mkfifo "$work.fifo"
  exec 3<>"$work.fifo" 4>"$work.fifo" 3<&-
  rm -f "$work.fifo"
  (cd "$work" && exec "$program" "${args[@]}" >&4 2>"$work.stderr" </dev/null)
  status=$?
  exec 4>&-
else
  (cd "$work" && { [ -z "$limit" ] || ulimit -f "$limit"; } && exec "$program" "${args[@]}" >"$stdout_to" 2>"$work.stderr" </dev/null)
  status=$?
fi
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
expected_list=$( (cd "$case_dir" && ls -A | grep -v -x -e args -e expected -e ulimit -e stdout_device; \
                  [ -d "$exp/files" ] && (cd "$exp/files" && ls -A)) | sort -u)
actual_list=$(cd "$work" && ls -A | sort)
if [ "$expected_list" != "$actual_list" ]; then
  echo "--- files in the work folder differ (expected vs actual):"
  diff <(echo "$expected_list") <(echo "$actual_list")
  fail=1
fi
if [ -d "$exp/files" ]; then
  for f in "$exp/files"/*; do
    [ -e "$f" ] || [ -L "$f" ] || continue
    actual=$work/$(basename "$f")
    if [ -L "$f" ] && { [ ! -L "$actual" ] || [ "$(readlink "$f")" != "$(readlink "$actual")" ]; }; then
      echo "--- file $(basename "$f") should be a link to $(readlink "$f")"
      fail=1
    fi
    compare "$f" "$actual" "file $(basename "$f")"
  done
fi
rm -f "$work.stdout" "$work.stderr" "$work.status"
exit $fail
