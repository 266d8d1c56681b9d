#!/usr/bin/env bash
# The plug-in as README.md tells a new user to build and run it. In a clean copy of the source
# tree (its files as they stand, no build), each of the README's plug-in commands is run exactly
# as written, from the project root; after each, the spiderweb file it wrote is checked, and in
# the end nothing may have appeared or changed outside build/.
#
#   readme_plugin_test.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
src=$1
scratch=$2
tree=$scratch/tree
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# The commands as README.md writes them, as indented code lines.
commands=(
  "bash scripts/quillabrand_example.sh"
  "octave-cli --no-history examples/quillabrand_example.m"
)
for c in "${commands[@]}"; do
  grep -qxF "    $c" "$src/README.md" || fail "README.md has no command line '$c'"
done

# The clean tree: the tracked and the new, not ignored files, made a repository of their own so
# that git status shows what the commands leave behind.
rm -rf "$scratch"
mkdir -p "$tree"
if git -C "$src" ls-files -z --cached --others --exclude-standard >"$scratch/files" 2>/dev/null; then
  (cd "$src" && tar --null -T "$scratch/files" --ignore-failed-read -cf - 2>/dev/null) | tar -xf - -C "$tree"
else  # a source tree that git cannot read as a repository: everything but builds and git data
  (cd "$src" && tar --exclude='./build*' --exclude='./.git' -cf - .) | tar -xf - -C "$tree"
fi
cd "$tree"
[ ! -e build ] || fail "the copied tree holds a build folder"
git init -q
git add -A
git -c user.name=test -c user.email=test@localhost commit -qm "clean tree"

# The file of examples/quillabrand_example.m: 25 hourly steps, 36 rings of 72 spokes out to
# 600 km. Each step is its TIME line (17 + 10 + 15 + 19 + 7 columns), the two eye lines
# (17 + 14), the eye's pressure drop (17 + 10) and 3 x 36 grid lines of 72 F9.2 fields, each
# line with its line feed; the header block is 359 characters and 15 line feeds.
expected_size=$((374 + 25 * ((68 + 1) + 2 * (31 + 1) + (27 + 1) + 3 * 36 * (72 * 9 + 1))))
spw=build/example/cyclone.spw
check_file() {
  local what=$1
  [ -f "$spw" ] || fail "$what: no $spw"
  local size
  size=$(stat -c %s "$spw")
  [ "$size" -eq "$expected_size" ] || fail "$what: $spw has $size bytes, not $expected_size"
  diff <(head -n 15 "$spw") - <<'EOF' || fail "$what: header block"
FileVersion    = 1.03
filetype       = meteo_on_spiderweb_grid
NODATA_value   = -999.000
n_cols         =   72
n_rows         =   36
grid_unit      = m
spw_radius     =   600000.0
spw_rad_unit   = m
n_quantity     = 3
quantity1      = wind_speed
quantity2      = wind_from_direction
quantity3      = p_drop
unit1          = m s-1
unit2          = degree
unit3          = Pa
EOF
  # First step: the eye at (650 km, 2100 km); its pressure drop 4000 Pa x (1 - exp(-40/16.67))
  # = 3637.13 Pa at the first ring; on that ring (r = 16.67 km < 40 km) the wind is
  # 45 m/s x 16.67/40 = 18.75 m/s on every spoke.
  local ring1
  ring1=$(printf '    18.75%.0s' $(seq 72))
  diff <(sed -n 16,20p "$spw") - <<EOF || fail "$what: first time step"
TIME           =        0.0 minutes since 2024-09-01 00:00:00 +00:00
x_spw_eye      =    650000.0000
y_spw_eye      =   2100000.0000
p_drop_spw_eye =     3637.1
$ring1
EOF
  # Last step, a day later: the eye 24 x (-15, +20) km further on, the drop grown to 6000 Pa.
  diff <(grep -A3 '^TIME           =     1440.0 ' "$spw") - <<'EOF' || fail "$what: last time step"
TIME           =     1440.0 minutes since 2024-09-01 00:00:00 +00:00
x_spw_eye      =    290000.0000
y_spw_eye      =   2580000.0000
p_drop_spw_eye =     5455.7
EOF
  ! grep -q '\*' "$spw" || fail "$what: a field of asterisks"
}

for c in "${commands[@]}"; do
  echo "+ $c"
  rm -f "$spw"
  bash -c "$c" || fail "'$c' failed"
  check_file "$c"
done

outside=$(git status --porcelain --ignored --untracked-files=all | grep -v '^.. build/' || true)
[ -z "$outside" ] || fail "the commands left files outside build/:
$outside"
echo "README plug-in commands: passed"
