#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own, or of another folder on
# its own level. The layers, bottom first; folders on one line share a level and stay apart.
# Sub-folders (dialogs/, qt/) belong to the layer of their top folder; tests, benchmarks and the
# help viewer stand outside the layers.
set -euo pipefail
cd "$(dirname "$0")/.."
layers='
platform
support
settings
image
capture detect alarm
archive notify web
pipeline
station
app
'
# "file:line:#include "dir/header.h"" for every quoted include of the tree.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  includes=$(git grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' -- '*.h' '*.cpp' || true)
else
  includes=$(grep -rn -E --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' . | sed 's#^\./##' || true)
fi
LAYERS=$layers awk '
  BEGIN {
    n = split(ENVIRON["LAYERS"], rows, "\n"); level = 0
    for (i = 1; i <= n; i++) {
      if (rows[i] == "") continue
      count = split(rows[i], folders, " ")
      for (j = 1; j <= count; j++) at[folders[j]] = level
      level++
    }
  }
  {
    split($0, parts, ":"); file = parts[1]; line = parts[2]
    own = file; sub(/\/.*/, "", own)
    if (!(own in at)) next
    target = $0; sub(/^[^"]*"/, "", target); sub(/".*$/, "", target)
    dep = target; sub(/\/.*/, "", dep)
    if (!(dep in at) || dep == own) next
    if (at[dep] >= at[own]) {
      printf "%s:%s: includes \"%s\": %s/ is not below %s/\n", file, line, target, dep, own > "/dev/stderr"
      bad = 1
    }
  }
  END {
    if (bad) exit 1
    print "include layers: every include points down"
  }
' <<<"$includes"
