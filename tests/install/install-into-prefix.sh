#!/usr/bin/env bash
# Installs the build into a temporary prefix whose path holds a space, a quote and a dollar
# sign, and checks what a desktop finds there: the program, the desktop entry (valid, naming
# the installed program and the icon) and the scalable icon; launching the entry as GIO does
# starts the installed program.
#   tests/install/install-into-prefix.sh <build folder>
set -euo pipefail
build="$1"
root=$(mktemp -d -t corvane-install.XXXXXX)
trap 'rm -rf "$root"' EXIT
prefix="$root/Bob's \$apps"

cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
program="$prefix/bin/corvane-host"
[ -x "$program" ] || fail "no program at $program"
entry="$prefix/share/applications/dev.corvane.host.desktop"
[ -f "$entry" ] || fail "no desktop entry at $entry"
icon="$prefix/share/icons/hicolor/scalable/apps/dev.corvane.host.svg"
[ -f "$icon" ] || fail "no icon at $icon"
# Exec quotes the program as one argument ($ escaped inside the quotes, and that backslash
# escaped once more as a string of the entry); TryExec is the plain path.
grep -qxF "Exec=\"$root/Bob's \\\\\$apps/bin/corvane-host\"" "$entry" || fail "Exec does not name the installed program"
grep -qxF "TryExec=$program" "$entry" || fail "TryExec does not name the installed program"
grep -qx "Icon=dev.corvane.host" "$entry" || fail "the entry names another icon"
grep -q "^Categories=" "$entry" || fail "the entry has no categories"
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate (desktop-file-utils) is not installed"
desktop-file-validate "$entry" || fail "desktop-file-validate refused $entry"
grep -q "<svg" "$icon" || fail "the icon is no SVG"

# A desktop reads Exec as GIO does: the entry starts what lies at the installed program's path
# (a stand-in here that says it ran, rather than the host).
printf '#!/bin/sh\ntouch "$0.started"\n' >"$program"
gio launch "$entry" || fail "GIO cannot launch $entry"
for _ in $(seq 300); do
  [ -e "$program.started" ] && break
  sleep 0.1
done
[ -e "$program.started" ] || fail "launching the entry did not start $program"
echo "installed and valid: $prefix"
