# shellcheck shell=bash disable=SC2034 # variables for the scripts that source it
# Sourced by the install tests (tests/install/*.sh): the arguments every one
# of them takes, the staged prefix they share, and how they fail.
#
# The prefix is staged once (stage.sh, the fixture's setup) into a folder
# outside the build tree, so that a staged file naming the build folder can
# be told from one naming the prefix. The build tree keeps only the path of
# that folder, in tests/install/staged-prefix.path; unstage.sh removes it.
#
# Arguments: <build dir> <source dir> <c++ compiler> <plugin probe>
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
cxx=$3
probe=$4
stage_record=$build/tests/install/staged-prefix.path
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
libdir=${libdir:-lib}
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pids=()
stop_children() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [[ -n ${work:-} ]]; then rm -rf "$work"; fi
}
trap stop_children EXIT

# use_stage <name>: sets stage, prefix, docdir and aliases, and work, a
# folder of this test's own inside the stage (emptied first).
use_stage() {
  if [[ ! -s $stage_record ]] || ! stage=$(<"$stage_record") || [[ ! -d $stage/prefix ]]; then
    echo "no staged prefix: Install.StagePrefix has not run, or failed" >&2
    exit 1
  fi
  prefix=$stage/prefix
  docdir=$prefix/share/doc/Kavrel
  aliases=$docdir/examples/demo-aliases.ini
  work=$stage/$1
  rm -rf "$work"
  mkdir -p "$work"
}

# The programs run as a user runs them: on the staged stand-in, offscreen,
# with a registry and settings of this test's own.
use_standin() {
  export KAVREL_REGISTRY_DIR=$work/registry XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen
  mkdir -p "$KAVREL_REGISTRY_DIR" "$XDG_CONFIG_HOME"
  export LD_LIBRARY_PATH=$prefix/$libdir/kavrel/rfcsim
}

# The folder the consumer was built in (build_consumer.sh).
consumer_build() {
  echo "$stage/consumer"
}

# The verdict: status 1 with the count when anything failed.
finish() {
  if ((failures > 0)); then
    echo "$failures failure(s)" >&2
    exit 1
  fi
  echo "$1 (${SECONDS} s)"
}

# consumer_flags <target>: the compile flags the package gave a form program
# of examples/consumer (those CMake built it with), one per line.
consumer_flags() {
  local line words word flags=() keep=0 skip=0
  line=$(cmake --build "$(consumer_build)" -- -t commands "$1" | grep -F -- "-c $stage/consumer-src/designer_form.cpp")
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
