#!/usr/bin/env bash
# The staged tree: every deliverable where a user looks for it, the public
# headers and nothing else, the documents whole, and nothing staged that
# names the build or source folder (the RUNPATH and NEEDED entries of every
# ELF file, and every text file).
#
# Usage: staged_tree.sh <build dir> <source dir> <c++ compiler> <plugin probe>
# shellcheck source=tests/install/staged.sh
source "$(dirname "$0")/staged.sh"
use_stage tree

# -- What is where ------------------------------------------------------------
for file in \
    "bin/KavrelExplorer" "bin/KavrelExplorer8bit" \
    "$libdir/libqmKavrelRt.so.1" "$libdir/libqmKavrelRt8bit.so.1" \
    "$libdir/libkavrel_engine.a" "$libdir/libkavrel_engine_8bit.a" \
    "$libdir/cmake/Kavrel/KavrelConfig.cmake" "$libdir/cmake/Kavrel/KavrelConfigVersion.cmake" \
    "$libdir/pkgconfig/kavrel-engine.pc" "$libdir/pkgconfig/kavrel-engine8bit.pc" \
    "include/kavrel/qmKavrelStdObj.h" "include/kavrel/qmKavrelvClient.h" "include/kavrel/rfc_api.h" \
    "include/kavrel/designer/hosts.h" "include/kavrel/designer/component_host.h" \
    "$libdir/kavrel/rfcsim/librfc32u.so" "$libdir/kavrel/rfcsim/librfc32.so" \
    "share/doc/Kavrel/examples/demo-aliases.ini"; do
  [[ -e $prefix/$file ]] || fail "not installed: $file"
done
[[ -n $(find "$prefix" -path '*/qt6/plugins/designer/libqmKavrelIde.so') ]] \
  || fail "the designer plugin is not in a qt6/plugins/designer folder"
# The stand-in stays off the loader's own path.
for standin in librfc32u.so librfc32.so; do
  if [[ -e $prefix/$libdir/$standin || -e $prefix/lib/$standin ]]; then
    fail "$standin installed where the loader finds it by itself"
  fi
done
# The public headers, all of them and nothing else (none of src/).
(cd "$source/engine/include" && find . -name '*.h'; cd "$source/components/include" && find . -name '*.h') \
  | sort >"$work/public-headers"
(cd "$prefix/include" && find . -type f) | sort >"$work/installed-headers"
if ! diff "$work/public-headers" "$work/installed-headers" >&2; then
  fail "the installed headers are not the public headers"
fi
# The documents for a program's author, and examples/consumer whole, as it
# stands in the source tree.
for file in README.md guide.md rfcsim-catalogue.md examples/consumer/CMakeLists.txt \
    examples/consumer/server.cpp examples/consumer/client_calls.cpp \
    architecture.md components.md designer.md designer.png explorer.md; do
  [[ -e $docdir/$file ]] || fail "not installed: share/doc/Kavrel/$file"
done
bash "$source/tests/install/installed_docs.sh" "$docdir" || fail "installed documents point at what is not installed"
if ! diff -r "$source/examples/consumer" "$docdir/examples/consumer" >&2; then
  fail "share/doc/Kavrel/examples/consumer is not examples/consumer"
fi

# -- ELF files: no RUNPATH or NEEDED into the build (or source) folder --------
while IFS= read -r -d '' file; do
  head -c 4 "$file" | grep -q $'\x7fELF' || continue
  dynamic=$(readelf -d "$file" 2>/dev/null || true)
  while IFS= read -r entry; do
    case $entry in
      *"$build"* | *"$source"*) fail "${file#"$prefix"/}: $entry" ;;
    esac
  done < <(grep -E '\((RUNPATH|RPATH|NEEDED)\)' <<<"$dynamic" || true)
  case ${file##*/} in
    KavrelExplorer*)
      # The units are built in: no runtime library to find.
      if grep -q 'NEEDED.*libqmKavrelRt' <<<"$dynamic"; then fail "${file##*/} needs the runtime library"; fi
      if grep -Eq '\((RUNPATH|RPATH)\)' <<<"$dynamic"; then fail "${file##*/} carries a RUNPATH"; fi ;;
    libqmKavrelRt.so.*.*)
      if ! grep -q 'SONAME.*\[libqmKavrelRt\.so\.1\]' <<<"$dynamic"; then
        fail "libqmKavrelRt: SONAME is not libqmKavrelRt.so.1"
      fi ;;
    libqmKavrelIde.so)
      # shellcheck disable=SC2016 # a literal $ORIGIN
      if ! grep -Eq '\(RUNPATH\).*\[\$ORIGIN/' <<<"$dynamic"; then
        fail "the designer plugin's RUNPATH is not relative to itself"
      fi ;;
  esac
done < <(find "$prefix" -type f -print0)
# Text files (CMake package, pkg-config) name no folder of the build either.
if grep -rIl -e "$build" -e "$source" "$prefix" >"$work/named" 2>/dev/null; then
  while IFS= read -r file; do
    head -c 4 "$file" | grep -q $'\x7fELF' || fail "${file#"$prefix"/} names the build or source folder"
  done <"$work/named"
fi

finish "the staged tree holds the deliverables"
