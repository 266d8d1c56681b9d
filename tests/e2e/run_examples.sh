#!/usr/bin/env bash
# Runs korvel_init on the shipped examples and checks their shape: both runs
# end with status 0, every observed point gives a residual row, every cell of
# the bay grid a range row, and the grid field file holds three blocks of
# 10 x 8 values.
set -u
program=$1
examples=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$examples"/faults.txt "$examples"/points.txt "$examples"/bay_points.txt "$examples"/bay.grd \
   "$examples"/bay.dep "$work/"
cd "$work" || exit 1
fail=0
check() {  # label expected actual
  if [ "$2" != "$3" ]; then echo "$1: expected $2, got $3"; fail=1; fi
}
"$program" points.txt faults.txt example.prt residual >console.txt 2>errors.txt
check "status of the points example" 0 $?
check "residual rows" 8 "$(grep -c -v '^\*' example.prt)"
check "points read" 1 "$(grep -c 'Number of ground points read in:        8$' console.txt)"
"$program" bay_points.txt faults.txt bay.prt ascii >bay_console.txt 2>>errors.txt
check "status of the bay example" 0 $?
check "range rows of the bay" 48 "$(grep -c -v '^\*' bay.prt)"
check "values of the grid field file" 240 "$(wc -w <bay.ini | tr -d ' ')"
check "standard error" "" "$(cat errors.txt)"
exit $fail
