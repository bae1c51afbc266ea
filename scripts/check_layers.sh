#!/usr/bin/env bash
# Fails when a folder of src/ includes a header it must not. The converter's layers run one way:
# run -> logs -> text -> host, and a folder may include its own headers and those below it.
# view/, the logic of vestibar-view, stands beside them: it may include text/ and host/, and no
# folder includes view/ (only the program's main file does).
set -euo pipefail
cd "$(dirname "$0")/../src"
status=0

# refuse FOLDER INCLUDED: FOLDER must not include headers of INCLUDED.
refuse() {
  local hits
  if hits=$(grep -rn "#include \"$2/" "$1" 2>/dev/null); then
    echo "$1/ must not include $2/:" >&2
    echo "$hits" >&2
    status=1
  fi
}

layers=(run logs text host)
for ((i = 0; i < ${#layers[@]}; ++i)); do
  for ((j = 0; j < i; ++j)); do
    refuse "${layers[i]}" "${layers[j]}"
  done
  refuse "${layers[i]}" view
done
refuse view run
refuse view logs
exit "$status"
