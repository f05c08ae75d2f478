#!/usr/bin/env bash
# Forms made with the designer plugin, built against the prefix: the form
# it saved (examples/consumer/designer_form.ui), compiled by uic, finishes,
# opens its connection and calls its function module without a library of
# Qt Designer; a form saved while enumerations and sets were texts still
# compiles.
#
# Usage: designer_forms.sh <build dir> <source dir> <c++ compiler> <plugin probe>
# shellcheck source=tests/install/staged.sh
source "$(dirname "$0")/staged.sh"
use_stage forms
consumer=$(consumer_build)

use_standin
for program in kavrel_consumer_form kavrel_consumer_form8bit; do
  out=$(echo kavrel-demo | timeout 60 "$consumer/$program" "$aliases" --quit) || fail "$program: exit $?"
  grep -q "^3 rows of" <<<"$out" || fail "$program printed: $out"
  if ldd "$consumer/$program" | grep -E 'libQt6(Designer|UiPlugin|UiTools)'; then
    fail "$program needs a library of Qt Designer"
  fi
done

consumer_flags kavrel_consumer_form >"$work/flags-utf16"
uic=$(qtpaths6 --query QT_HOST_LIBEXECS)/uic
"$uic" "$source/tests/designer/forms/texts_form.ui" -o "$work/ui_texts_form.h"
printf '#include "ui_texts_form.h"\nint main() {\n  QWidget form;\n  Ui::TextsForm().setupUi(&form);\n}\n' \
  >"$work/main.cpp"
mapfile -t flags <"$work/flags-utf16"
"$cxx" "${flags[@]}" -fsyntax-only "$work/main.cpp" || fail "a form with enumerations as texts does not compile"

finish "designer forms build and run against $prefix"
