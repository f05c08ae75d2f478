#!/usr/bin/env bash
# The Debian packages made from the build tree: each holds its files,
# depends on what it needs, and holds nothing of a src folder; the runtime
# package holds no development file.
#
# Usage: packages.sh <build dir> <source dir> <c++ compiler> <plugin probe>
# shellcheck source=tests/install/staged.sh
source "$(dirname "$0")/staged.sh"
use_stage packages

echo "== cpack -G DEB"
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

finish "the Debian packages hold their parts"
