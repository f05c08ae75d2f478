#!/usr/bin/env bash
# The staged programs started from the prefix: both explorers offscreen, and
# the designer plugin through QPluginLoader. None maps a file of the build
# folder; the explorers have the units built in and load no runtime
# library; the plugin takes the staged one.
#
# Usage: staged_programs.sh <build dir> <source dir> <c++ compiler> <plugin probe>
# shellcheck source=tests/install/staged.sh
source "$(dirname "$0")/staged.sh"
use_stage programs

use_standin
# A program that starts stays up: each must have Qt's offscreen platform
# loaded within 30 seconds and still run two seconds later (its window
# built, in the event loop), with no file of the build folder mapped.
explorers=(KavrelExplorer KavrelExplorer8bit)
for program in "${explorers[@]}"; do
  "$prefix/bin/$program" >"$work/$program.log" 2>&1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  for ((tries = 0; tries < 300; ++tries)); do
    grep -q libqoffscreen "/proc/$pid/maps" 2>/dev/null && break
    grep -q . "/proc/$pid/maps" 2>/dev/null || break  # ended
    sleep 0.1
  done
done
sleep 2
for i in "${!explorers[@]}"; do
  program=${explorers[$i]}
  pid=${pids[$i]}
  if ! maps=$(cat "/proc/$pid/maps" 2>/dev/null) || [[ -z $maps ]]; then
    cat "$work/$program.log" >&2
    fail "$program did not stay up"
    continue
  fi
  if ! grep -q 'libqoffscreen' <<<"$maps"; then fail "$program has not started Qt's platform"; fi
  if grep -F "$build" <<<"$maps"; then fail "$program maps files of the build folder"; fi
  if grep -q 'libqmKavrelRt' <<<"$maps"; then fail "$program loaded the runtime library"; fi
done
for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
wait 2>/dev/null || true
pids=()

# The designer plugin, through QPluginLoader from the prefix: the probe
# copied out of the build folder, with nothing on the loader's path.
plugin=$(find "$prefix" -path '*/qt6/plugins/designer/libqmKavrelIde.so')
if [[ -n $plugin ]]; then
  cp "$probe" "$work/plugin_probe"
  out=$(env -u LD_LIBRARY_PATH "$work/plugin_probe" "$plugin" "$build") || fail "designer plugin: $out"
  grep -q "mapped: $prefix/$libdir/libqmKavrelRt.so.1" <<<"$out" \
    || fail "the designer plugin did not take the staged runtime library: $out"
else
  fail "no designer plugin staged"
fi

finish "the explorers and the designer plugin start from $prefix"
