#!/usr/bin/env bash
# The deliverables as a user gets them: installs the build to a staging
# prefix, builds examples/consumer against that prefix alone and runs its
# programs on the staged stand-in, starts both staged explorers offscreen,
# loads the staged designer plugin through QPluginLoader, and makes the
# Debian packages. Nothing staged may name or load a file of the build
# folder: the RUNPATH and NEEDED entries of every staged binary are checked,
# and the running programs' mapped files.
#
# Usage: install_test.sh <build dir> <source dir> <c++ compiler> <plugin probe>
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
cxx=$3
probe=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/kavrel-install-test.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
prefix=$work/prefix
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

echo "== cmake --install $build --prefix $prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
libdir=${libdir:-lib}

# -- The staged tree: what is where ------------------------------------------
for file in \
    "bin/KavrelExplorer" "bin/KavrelExplorer8bit" \
    "$libdir/libqmKavrelRt.so.1" "$libdir/libqmKavrelRt8bit.so.1" \
    "$libdir/libkavrel_engine.a" "$libdir/libkavrel_engine_8bit.a" \
    "$libdir/cmake/Kavrel/KavrelConfig.cmake" "$libdir/cmake/Kavrel/KavrelConfigVersion.cmake" \
    "$libdir/pkgconfig/kavrel-engine.pc" "$libdir/pkgconfig/kavrel-engine8bit.pc" \
    "include/kavrel/qmKavrelStdObj.h" "include/kavrel/qmKavrelvClient.h" "include/kavrel/rfc_api.h" \
    "$libdir/kavrel/rfcsim/librfc32u.so" "$libdir/kavrel/rfcsim/librfc32.so" \
    "share/doc/Kavrel/examples/demo-aliases.ini"; do
  [[ -e $prefix/$file ]] || fail "not installed: $file"
done
plugin=$(find "$prefix" -path '*/qt6/plugins/designer/libqmKavrelIde.so')
[[ -n $plugin ]] || fail "the designer plugin is not in a qt6/plugins/designer folder"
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
docdir=$prefix/share/doc/Kavrel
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

# -- The consumer: examples/consumer against the prefix alone -----------------
# The checked-in wrapper units are what the code generator writes today (its
# time stamp aside).
for width in "utf16|units" "8bit|units8"; do
  unit=examples/consumer/units/${width%|*}/qmKavrelSTFC_CONNECTION.h
  fresh=$build/tests/explorer/codegen/compiled/${width#*|}/qmKavrelSTFC_CONNECTION.h
  [[ -e $fresh ]] || continue
  if ! diff -u -I '^/\* Time: \[' "$source/$unit" "$fresh" >"$work/unit.diff"; then
    cat "$work/unit.diff" >&2
    fail "$unit differs from what the code generator writes now (copy $fresh there)"
  fi
done

echo "== examples/consumer (${SECONDS} s)"
cp -r "$source/examples/consumer" "$work/consumer-src"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths relative to the staging folder, whose name changes every run.
  export CCACHE_BASEDIR=$work CCACHE_NOHASHDIR=1
fi
# Nothing but the prefix: no package registry, no Qt-less surprises.
cmake -S "$work/consumer-src" -B "$work/consumer" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER="$cxx" "${launcher[@]}" -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g0" \
  -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$work/consumer.log" \
  || { cat "$work/consumer.log"; exit 1; }
kavrel_dir=$(sed -n 's/^Kavrel_DIR:PATH=//p' "$work/consumer/CMakeCache.txt")
[[ $kavrel_dir == "$prefix"/* ]] || fail "find_package(Kavrel) took $kavrel_dir"
cmake --build "$work/consumer" >"$work/consumer-build.log" || { cat "$work/consumer-build.log"; exit 1; }

# The engines alone need no Qt: the package found with Qt out of reach.
mkdir -p "$work/engine-only"
cat >"$work/engine-only/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(EngineOnly LANGUAGES CXX)
find_package(Kavrel 1.0 REQUIRED COMPONENTS engine)
if(NOT TARGET Kavrel::engine OR NOT TARGET Kavrel::engine8bit OR TARGET Kavrel::qmKavrelRt)
  message(FATAL_ERROR "COMPONENTS engine gives the two engines only")
endif()
EOF
if ! cmake -S "$work/engine-only" -B "$work/engine-only/build" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON >"$work/engine-only.log" 2>&1; then
  cat "$work/engine-only.log" >&2
  fail "find_package(Kavrel COMPONENTS engine) needs more than the engines"
fi

# Every C++ block of the installed guide compiles as written, with its own
# includes and pkg-config's flags alone: compiled beside the runs below,
# its verdict taken before the designer forms.
bash "$source/tests/install/guide_blocks.sh" "$docdir/guide.md" "$cxx" "$prefix" "$libdir" "$work/guide" &
guide_pid=$!
pids+=("$guide_pid")

# The engine alone, through pkg-config: the same program, one compile.
pc_flags=$(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config --cflags --libs kavrel-engine)
# shellcheck disable=SC2086 # flags
"$cxx" -std=c++20 -O0 -Wall -Wextra -Werror -I"$source/examples/consumer/units/utf16" \
  "$source/examples/consumer/engine_call.cpp" -o "$work/engine_call_pkgconfig" $pc_flags

export KAVREL_REGISTRY_DIR=$work/registry XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen
mkdir -p "$KAVREL_REGISTRY_DIR" "$XDG_CONFIG_HOME"
export LD_LIBRARY_PATH=$prefix/$libdir/kavrel/rfcsim
aliases=$prefix/share/doc/Kavrel/examples/demo-aliases.ini
# The demo aliases keep no password: the programs read it (and nothing else).
for program in kavrel_consumer_engine kavrel_consumer_engine8bit; do
  out=$(echo kavrel-demo | "$work/consumer/$program" "$aliases" Demo "from $program") \
    || fail "$program: exit $?"
  if ! grep -q "ECHOTEXT = from $program" <<<"$out" || ! grep -q "RESPTEXT = System KVD, client 001, user DEMO" <<<"$out"; then
    fail "$program printed: $out"
  fi
done
out=$(echo kavrel-demo | "$work/engine_call_pkgconfig" "$aliases") || fail "engine_call (pkg-config): exit $?"
grep -q "ECHOTEXT = Hello from outside the tree" <<<"$out" || fail "engine_call (pkg-config) printed: $out"
for program in kavrel_consumer_table kavrel_consumer_table8bit; do
  out=$(echo kavrel-demo | timeout 60 "$work/consumer/$program" "$aliases" Demo --quit) || fail "$program: exit $?"
  grep -q "^4 rows of" <<<"$out" || fail "$program printed: $out"
done
# Client calls (connection string, structure, table, errors, asynchronous
# and transactional calls, the table reader) and the RFC server with its
# transaction handlers, in both widths: what docs/guide.md shows.
expect_lines() {
  local program=$1 out=$2
  shift 2
  local line
  for line in "$@"; do
    grep -qxF -- "$line" <<<"$out" || fail "$program did not print \"$line\"; it printed: $out"
  done
}
for program in kavrel_consumer_calls kavrel_consumer_calls8bit; do
  out=$(echo kavrel-demo | timeout 60 "$work/consumer/$program") || fail "$program: exit $?"
  expect_lines "$program" "$out" "connected to KVD, client 001" "RESPTEXT = rows: 2" \
    "ABAP exception NOT_FOUND: RFC custom exception 'NOT_FOUND': Material 4711 does not exist" \
    "customer 9999999999: not found (ExecFunction answered false)" \
    "order 0000777001 posted in a transaction" "ZKV_ORDER rows of order 0000777001: 1" \
    "first 3 customers in DE:"
done
for program in kavrel_consumer_server kavrel_consumer_server8bit; do
  out=$(timeout 60 "$work/consumer/$program") || fail "$program: exit $?"
  expect_lines "$program" "$out" "synchronous call: 2 posted" "first item back: BOLTS" \
    "empty order refused: NO_ORDER" "  check: new, run" "  function B-2, 1 items" "  commit" \
    "  check: done before, skipped" "  confirm" "  A-1: BOLTS" "  B-2: WASHERS"
  [[ $(grep -c "B-2: WASHERS" <<<"$out") == 1 ]] || fail "$program posted a repeated transaction twice: $out"
done

wait "$guide_pid" || fail "C++ blocks of the installed guide.md that do not compile"
pids=()

# -- Designer forms and the public headers, against the prefix ----------------
echo "== designer forms, public headers (${SECONDS} s)"
for header in designer/hosts.h designer/component_host.h; do
  [[ -e $prefix/include/kavrel/$header ]] || fail "not installed: include/kavrel/$header"
done
# The form the plugin saved (examples/consumer/designer_form.ui), compiled
# by uic: the program finishes the form, opens its connection and calls its
# function module. No library of Qt Designer is needed.
for program in kavrel_consumer_form kavrel_consumer_form8bit; do
  out=$(echo kavrel-demo | timeout 60 "$work/consumer/$program" "$aliases" --quit) || fail "$program: exit $?"
  grep -q "^3 rows of" <<<"$out" || fail "$program printed: $out"
  if ldd "$work/consumer/$program" | grep -E 'libQt6(Designer|UiPlugin|UiTools)'; then
    fail "$program needs a library of Qt Designer"
  fi
done
# The compile flags the package gives a program of each runtime (those of
# the form programs, as CMake built them), one per line.
consumer_flags() {
  local line words word flags=() keep=0 skip=0
  line=$(cmake --build "$work/consumer" -- -t commands "$1" | grep -F -- "-c $work/consumer-src/designer_form.cpp")
  read -ra words <<<"$line"
  for word in "${words[@]}"; do
    if ((skip)); then skip=0; elif ((keep)); then flags+=("$word"); keep=0; else
      case $word in
        -MD) ;;
        -MT | -MF | -o | -c) skip=1 ;;
        -isystem | -include) flags+=("$word"); keep=1 ;;
        -*) flags+=("$word") ;;
      esac
    fi
  done
  printf '%s\n' "${flags[@]}"
}
consumer_flags kavrel_consumer_form >"$work/flags-utf16"
consumer_flags kavrel_consumer_form8bit >"$work/flags-8bit"
grep -qx -- '-DKAVREL_SAP_UC_8BIT=1' "$work/flags-8bit" || fail "the 8-bit runtime's flags lack its width: $(cat "$work/flags-8bit")"
# A form saved while enumerations and sets were texts still compiles.
uic=$(qtpaths6 --query QT_HOST_LIBEXECS)/uic
mkdir -p "$work/texts-form"
"$uic" "$source/tests/designer/forms/texts_form.ui" -o "$work/texts-form/ui_texts_form.h"
printf '#include "ui_texts_form.h"\nint main() {\n  QWidget form;\n  Ui::TextsForm().setupUi(&form);\n}\n' \
  >"$work/texts-form/main.cpp"
mapfile -t flags <"$work/flags-utf16"
"$cxx" "${flags[@]}" -fsyntax-only "$work/texts-form/main.cpp" || fail "a form with enumerations as texts does not compile"
# Every installed header compiles alone, and after <QObject> (Qt's keyword
# macros slots, signals, emit, foreach on). Alone: each by itself, in the
# UTF-16 width. After <QObject>: all of them in one unit that starts with
# it, in each width; their include guards let every header's text be read
# there once, with the macros on, which is what a program that includes
# Qt first meets.
cat >"$work/check-header" <<'EOF'
# <c++> <flags file> <header>: the compiler's first errors.
mapfile -t flags <"$2"
echo "#include <$3>" | "$1" "${flags[@]}" -fsyntax-only -x c++ - 2>&1 | grep -m 3 error | sed "s|^|$3 (${2##*/}): |"
EOF
(cd "$prefix/include" && find kavrel -name '*.h' | sort) >"$work/headers"
{ echo '#include <QObject>'; sed 's/.*/#include <&>/' "$work/headers"; } >"$work/all-headers.h"
{
  sed "s|^|$cxx $work/flags-utf16 |" "$work/headers"
  echo "$cxx $work/flags-utf16 $work/all-headers.h"
  echo "$cxx $work/flags-8bit $work/all-headers.h"
} | xargs -n 3 -P "$(nproc)" bash "$work/check-header" >"$work/header-errors"
if [[ -s $work/header-errors ]]; then
  cat "$work/header-errors" >&2
  fail "installed headers that do not compile by themselves or after Qt's"
fi

# -- The explorers, offscreen ----------------------------------------------------
echo "== the explorers (${SECONDS} s)"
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

# -- The designer plugin, through QPluginLoader from the prefix ----------------
cp "$probe" "$work/plugin_probe"
if [[ -n $plugin ]]; then
  out=$(env -u LD_LIBRARY_PATH "$work/plugin_probe" "$plugin" "$build") || fail "designer plugin: $out"
  grep -q "mapped: $prefix/$libdir/libqmKavrelRt.so.1" <<<"$out" \
    || fail "the designer plugin did not take the staged runtime library: $out"
fi

# -- Debian packages -------------------------------------------------------------
echo "== cpack -G DEB (${SECONDS} s)"
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log") \
  || { cat "$work/cpack.log"; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
# package|files it must hold (grep -E, one per line)|what it must depend on
check_package() {
  local name=$1 files=$2 depends=$3
  local deb
  deb=$(find "$work/deb" -maxdepth 1 -name "${name}_*.deb")
  if [[ -z $deb ]]; then
    fail "no package $name"
    return
  fi
  local contents fields
  contents=$(dpkg-deb -c "$deb")
  fields=$(dpkg-deb -f "$deb" Depends)
  while IFS= read -r file; do
    [[ -z $file ]] || grep -Eq " \./usr/$file( |$)" <<<"$contents" || fail "$name lacks $file"
  done <<<"$files"
  while IFS= read -r dep; do
    [[ -z $dep ]] || grep -q "$dep" <<<"$fields" || fail "$name does not depend on $dep (Depends: $fields)"
  done <<<"$depends"
  if grep -E '\./usr/.*/src/' <<<"$contents"; then fail "$name holds files of a src folder"; fi
}
check_package libkavrel1 "lib.*/libqmKavrelRt\.so\.$version
lib.*/libqmKavrelRt8bit\.so\.$version
lib.*/libqmKavrelRt\.so\.1 -> libqmKavrelRt\.so\.$version" "libqt6widgets6
libssl"
check_package libkavrel-dev "include/kavrel/qmKavrelStdObj\.h
include/kavrel/components/dataset\.h
lib.*/libkavrel_engine\.a
lib.*/libkavrel_engine_8bit\.a
lib.*/libqmKavrelRt\.so -> libqmKavrelRt\.so\.1
lib.*/cmake/Kavrel/KavrelConfig\.cmake
lib.*/cmake/Kavrel/KavrelEngineTargets\.cmake
lib.*/pkgconfig/kavrel-engine\.pc" "libkavrel1 (= $version)
qt6-base-dev
libssl-dev"
check_package kavrel-explorer "bin/KavrelExplorer
bin/KavrelExplorer8bit" "libqt6widgets6"
check_package kavrel-designer-plugin "lib/.*qt6/plugins/designer/libqmKavrelIde\.so" "libkavrel1 (= $version)
libqt6designer6"
check_package kavrel-rfcsim "lib.*/kavrel/rfcsim/librfc32u\.so
lib.*/kavrel/rfcsim/librfc32\.so
share/doc/Kavrel/examples/demo-aliases\.ini" ""
# The documents: the guide and the examples with the development files, the
# stand-in's catalogue with the stand-in.
check_package libkavrel-dev "share/doc/Kavrel/README\.md
share/doc/Kavrel/guide\.md
share/doc/Kavrel/examples/consumer/CMakeLists\.txt
share/doc/Kavrel/examples/consumer/server\.cpp" ""
check_package kavrel-rfcsim "share/doc/Kavrel/rfcsim-catalogue\.md" ""
check_package libkavrel-dev "share/doc/Kavrel/architecture\.md
share/doc/Kavrel/components\.md" ""
check_package kavrel-explorer "share/doc/Kavrel/explorer\.md
share/doc/Kavrel/explorer-main-window\.png" ""
check_package kavrel-designer-plugin "share/doc/Kavrel/designer\.md
share/doc/Kavrel/designer\.png" ""
# The runtime package alone holds no header or archive.
if grep -Eq '\.(h|a)$' <<<"$(dpkg-deb -c "$(find "$work/deb" -maxdepth 1 -name 'libkavrel1_*.deb')")"; then
  fail "libkavrel1 holds development files"
fi
# What a form compiled by uic includes comes with the development package.
check_package libkavrel-dev "include/kavrel/designer/hosts\.h
include/kavrel/designer/component_host\.h" ""

if ((failures > 0)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "installed, built against and started from $prefix (${SECONDS} s)"
