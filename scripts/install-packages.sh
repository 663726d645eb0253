#!/usr/bin/env bash
# Installs the Debian packages named in the given list files (one a line, "#" for comments) that
# are not installed yet, with sudo when not root.
set -euo pipefail
cd "$(dirname "$0")/.."
packages=$(cat "$@" | grep -v '^#' | tr '\n' ' ')
missing=$(dpkg-query -W -f='${Package} ${Status}\n' $packages 2>/dev/null | grep -v 'install ok installed' | cut -d' ' -f1 || true)
# dpkg-query says nothing about packages it has never heard of: count those as missing too.
for p in $packages; do dpkg-query -W "$p" >/dev/null 2>&1 || missing="$missing $p"; done
if [ -n "${missing// /}" ]; then
  echo "Installing Debian packages:$missing (a few minutes on a new machine)..." >&2
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y $packages
fi
