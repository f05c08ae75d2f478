#!/usr/bin/env bash
# The installed documents point only at what is installed: every page
# (`name.md`, also as `docs/name.md`) that an installed page names, and
# every picture one shows, is in the same folder.
#
# Usage: installed_docs.sh <doc folder>   (<prefix>/share/doc/Kavrel)
# Prints each missing file with the page that names it; status 1 if any.
set -euo pipefail
docdir=$1
status=0
for page in "$docdir"/*.md; do
  while IFS= read -r target; do
    target=${target#docs/}
    if [[ ! -e $docdir/$target ]]; then
      echo "${page##*/} names $target, which is not installed beside it" >&2
      status=1
    fi
  done < <(grep -oE '`(docs/)?[a-z0-9-]+\.md`|\]\([a-z0-9-]+\.(md|png)[)#]' "$page" \
             | sed -E 's/^`//; s/`$//; s/^\]\(//; s/[)#]$//' | sort -u)
done
exit $status
