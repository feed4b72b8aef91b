#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop finds there: the
# program, the desktop entry (valid, naming the installed program and the icon) and the
# scalable icon.
#   tests/install/install-into-prefix.sh <build folder>
set -euo pipefail
build="$1"
prefix=$(mktemp -d -t corvane-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$prefix/bin/corvane-host" ] || fail "no program at $prefix/bin/corvane-host"
entry="$prefix/share/applications/dev.corvane.host.desktop"
[ -f "$entry" ] || fail "no desktop entry at $entry"
icon="$prefix/share/icons/hicolor/scalable/apps/dev.corvane.host.svg"
[ -f "$icon" ] || fail "no icon at $icon"
grep -qx "Exec=$prefix/bin/corvane-host" "$entry" || fail "Exec does not name the installed program"
grep -qx "TryExec=$prefix/bin/corvane-host" "$entry" || fail "TryExec does not name the installed program"
grep -qx "Icon=dev.corvane.host" "$entry" || fail "the entry names another icon"
grep -q "^Categories=" "$entry" || fail "the entry has no categories"
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate (desktop-file-utils) is not installed"
desktop-file-validate "$entry" || fail "desktop-file-validate refused $entry"
grep -q "<svg" "$icon" || fail "the icon is no SVG"
echo "installed and valid: $prefix"
