#!/usr/bin/env bash
# Compiles every ```cpp block of a Markdown document (docs/guide.md as
# installed) against an installed prefix, so that what the document shows
# compiles as written, with its own includes.
#
# A block whose fence reads ```cpp program is a whole program and is
# compiled as it stands. Any other ```cpp block is a fragment: its #include
# lines go to the top of a unit of its own, the rest into the body of
# `int main(int argc, char** argv)`. A fragment that uses objects made
# earlier in the document names their declarations in an HTML comment on
# the line right before its fence, which a rendered page does not show:
#
#   <!-- frame: kavrel::TKavrelClientConnectionQM connection; -->
#
# Each block is its own unit, so an include one block lacks is never lent
# by another. The flags are pkg-config's for the engine alone (without a
# -std of our own: the .pc file has to give it), plus the example
# programs' folder (read_logon.h) and the UTF-16 generated units. Errors
# name the document's own lines. The units are compiled in parallel and
# only checked (-fsyntax-only): the example programs, which link, cover the
# libraries.
#
# Usage: guide_blocks.sh <document> <c++ compiler> <prefix> <libdir> <work dir>
# Exit status 0 when every block compiles; otherwise the compilers' errors
# are printed and the status is 1.
set -euo pipefail
document=$1
cxx=$2
prefix=$3
libdir=$4
work=$5

mkdir -p "$work"
rm -f "$work"/block-*
name=${document##*/}
# One unit per block, named after the line of its fence.
awk -v out="$work" -v name="$name" '
  function emit_line(line, number) {
    return sprintf("#line %d \"%s\"\n%s\n", number, name, line)
  }
  function flush(   file) {
    file = sprintf("%s/block-%04d.cpp", out, start)
    if (whole) {
      printf "%s", body > file
    } else {
      printf "%s", includes > file
      printf "int main(int argc, char** argv) {\n  (void)argc;\n  (void)argv;\n" > file
      if (frame != "") printf "#line %d \"%s\"\n%s\n", start - 1, name, frame > file
      printf "%s}\n", body > file
    }
    close(file)
  }
  !inside && /^```/ {
    info = substr($0, 4)
    split(info, words, /[ \t]+/)
    if (words[1] == "cpp") {
      inside = 1; start = NR; whole = (words[2] == "program")
      frame = (previous ~ /^<!-- frame: .* -->$/) ? previous : ""
      sub(/^<!-- frame: /, "", frame); sub(/ -->$/, "", frame)
      includes = ""; body = ""
      previous = $0
      next
    }
    if (words[1] ~ /^(c\+\+|cxx|cc|C)$/) {
      printf "%s:%d: a C++ block is marked ```%s; mark it ```cpp to have it compiled\n", name, NR, words[1] > "/dev/stderr"
      bad = 1
    }
  }
  inside && /^```[ \t]*$/ { flush(); inside = 0; count++; previous = $0; next }
  inside && !whole && /^[ \t]*#[ \t]*include[ \t]/ { includes = includes emit_line($0, NR); next }
  inside { body = body emit_line($0, NR); next }
  { previous = $0 }
  END {
    if (inside) { printf "%s:%d: a ```cpp block is not closed\n", name, start > "/dev/stderr"; exit 1 }
    if (bad) exit 1
    if (count == 0) { printf "%s: no ```cpp block found\n", name > "/dev/stderr"; exit 1 }
  }
' "$document"

# shellcheck disable=SC2207 # flags, split at blanks as pkg-config writes them
flags=($(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config --cflags kavrel-engine))
examples=$prefix/share/doc/Kavrel/examples/consumer
printf '%s\n' "${flags[@]}" "-I$examples" "-I$examples/units/utf16" \
  -Wall -Wextra -Werror -Wno-unused -fsyntax-only >"$work/flags"
cat >"$work/compile-block" <<'EOF'
# <c++> <flags file> <unit>: the compiler's output, when it has any.
mapfile -t flags <"$2"
"$1" "${flags[@]}" "$3" >"$3.log" 2>&1 || true
EOF
find "$work" -name 'block-*.cpp' | sort | sed "s|^|$cxx $work/flags |" \
  | xargs -n 3 -P "$(nproc)" bash "$work/compile-block"
status=0
for log in "$work"/block-*.cpp.log; do
  if [[ -s $log ]]; then
    cat "$log" >&2
    status=1
  fi
done
exit $status
