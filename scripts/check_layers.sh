#!/usr/bin/env bash
# Fails when a folder of src/ includes a header of a folder above it. The layers run one way:
# run -> logs -> text -> host, and a folder may include its own headers and those below it.
set -euo pipefail
cd "$(dirname "$0")/../src"
layers=(run logs text host)
status=0
for ((i = 0; i < ${#layers[@]}; ++i)); do
  for ((j = 0; j < i; ++j)); do
    if hits=$(grep -rn "#include \"${layers[j]}/" "${layers[i]}" 2>/dev/null); then
      echo "${layers[i]}/ must not include ${layers[j]}/, which stands above it:" >&2
      echo "$hits" >&2
      status=1
    fi
  done
done
exit "$status"
