#!/usr/bin/env bash
# Installs the program silently under Wine and checks that it is in place,
# listed among the installed programs, in the Start menu (starting in the
# user's Documents) and in Explorer's "Send to", and that it starts and takes
# the files it is handed; then uninstalls it silently and checks that nothing
# of it is left.
#   installer_test.sh SETUP.exe CLOSE_PROGRAM_WINDOW.exe READ_SHORTCUT.exe   (on a display: scripts/with-display)
set -euo pipefail

setup=$1
close_window=$2
read_shortcut=$3
source=$(cd "$(dirname "$0")/../.." && pwd)
wine_run=$source/scripts/wine-run
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\replace-content'
title=取代檔案中的內容

failures=0
check() {  # description, then the command that must succeed
  local what=$1; shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    failures=$((failures + 1))
  fi
}
unix_path() { "$wine_run" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
# Waits up to 60 s for a command to succeed: the uninstaller goes on in the
# background after its first process has ended.
eventually() {
  for _ in $(seq 120); do "$@" && return 0; sleep 0.5; done
  return 1
}
absent() { [[ ! -e $1 ]]; }
key_absent() { ! "$wine_run" reg query "$key" >/dev/null 2>&1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$wine_run" "$setup" /S
folder=$(unix_path 'C:\Program Files\replace-content')
program=$folder/replace-content.exe
shortcut=$(unix_path 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs')/$title.lnk
check "the program is under Program Files" test -f "$program"
check "the uninstaller is beside it" test -f "$folder/uninstall.exe"
# The licence with CR LF as Windows editors expect, and the notices of the libraries linked in.
same_text() { cmp -s <(sed 's/$/\r/' "$1") "$2"; }
check "the licence is beside it" same_text "$source/LICENSE" "$folder/LICENSE.txt"
check "the third-party notices are beside it" \
  same_text "$source/packaging/windows/THIRD-PARTY-NOTICES.txt" "$folder/THIRD-PARTY-NOTICES.txt"
check "the Start-menu shortcut is named $title" test -f "$shortcut"
send_to=$(unix_path "$("$wine_run" cmd /c 'echo %APPDATA%' | tr -d '\r')\Microsoft\Windows\SendTo")/$title.lnk
check "the \"Send to\" entry is named $title" test -f "$send_to"

# What a shortcut starts, and in which folder: lines of read_shortcut.
shortcut_line() {  # shortcut, line number
  "$wine_run" "$read_shortcut" "$("$wine_run" winepath -w "$1" | tr -d '\r')" | tr -d '\r' | sed -n "$2p"
}
starts_program() { [[ $(shortcut_line "$1" 1) == 'C:\Program Files\replace-content\replace-content.exe' ]]; }
starts_in_documents() {
  local folder documents
  folder=$(shortcut_line "$1" 2)
  documents=$(shortcut_line "$1" 3)
  echo "  starts in $folder; the user's Documents: $documents"
  [[ -n $documents && ${folder,,} == "${documents,,}" ]]
}
check "the Start-menu shortcut starts the program" starts_program "$shortcut"
check "in the user's Documents, not the program's folder" starts_in_documents "$shortcut"
check "the \"Send to\" entry starts the program" starts_program "$send_to"

# Right after the silent install Wine's registry may not answer yet.
key_exported() { "$wine_run" reg export "$key" "$("$wine_run" winepath -w "$work/key.reg" | tr -d '\r')" /y >/dev/null 2>&1; }
check "its entry among the installed programs can be read" eventually key_exported
iconv -f UTF-16LE -t UTF-8 "$work/key.reg" | tr -d '\r' >"$work/key.txt" || true
listed() { grep -qxF "$1" "$work/key.txt"; }
check "listed among the installed programs by its name" listed "\"DisplayName\"=\"$title\""
check "with its version" grep -q '^"DisplayVersion"="[0-9.]*"$' "$work/key.txt"
check "with the uninstaller" listed '"UninstallString"="\"C:\\Program Files\\replace-content\\uninstall.exe\""'

# Started as "Send to" starts it: with the files chosen in Explorer.
mkdir -p "$work/sent"
printf 'a\x1a\n' >"$work/sent/會議 紀錄.txt"
printf 'b\x1a\n' >"$work/sent/other.txt"
first=$("$wine_run" winepath -w "$work/sent/會議 紀錄.txt" | tr -d '\r')
second=$("$wine_run" winepath -w "$work/sent/other.txt" | tr -d '\r')
"$wine_run" 'C:\Program Files\replace-content\replace-content.exe' "$first" "$second" &
program_pid=$!
shown=0
"$wine_run" "$close_window" >"$work/list.txt" || shown=$?
check "the installed program starts and its window shows" test "$shown" -eq 0
listed_files() { [[ $(tr -d '\r' <"$work/list.txt") == "$first,$second" ]]; }
check "with the files it was handed in its list: $(tr -d '\r' <"$work/list.txt")" listed_files
check "and nothing run on them before Send" cmp -s <(printf 'a\x1a\n') "$work/sent/會議 紀錄.txt"
if [[ $shown -eq 0 ]]; then
  check "the program ends when its window is closed" wait "$program_pid"
else
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" || true
fi

"$wine_run" 'C:\Program Files\replace-content\uninstall.exe' /S
check "the uninstall removes the program's folder" eventually absent "$folder"
check "and the shortcut" eventually absent "$shortcut"
check "and the \"Send to\" entry" eventually absent "$send_to"
check "and the entry among the installed programs" eventually key_absent

[[ $failures -eq 0 ]]
