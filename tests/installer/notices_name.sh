#!/usr/bin/env bash
# Checks that the third-party notices name each library the Windows build links.
#   notices_name.sh NOTICES.txt "NAME VERSION"...
set -euo pipefail
notices=$1; shift
missing=0
for linked in "$@"; do
  if grep -qF "$linked" "$notices"; then
    echo "named: $linked"
  else
    echo "FAILED: $(basename "$notices") does not name $linked, which the build links"
    missing=1
  fi
done
exit "$missing"
