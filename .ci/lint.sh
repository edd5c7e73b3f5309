#!/usr/bin/env bash
# The layout every tracked source keeps: the C++ as .clang-format lays it
# out, no blank at a line's end, a newline at the file's end. Songs,
# scripts and fixtures are bytes of their own and are not read.
set -euo pipefail
cd "$(dirname "$0")/.."

format=${CLANG_FORMAT:-clang-format-14}
status=0

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if ! "$format" --dry-run -Werror "${sources[@]}"; then
  echo "lint: run $format -i on the files above"
  status=1
fi

mapfile -t texts < <(git ls-files -- . ':!:tests/fixtures/**' ':!:examples/**' \
  ':!:fuzz/regressions/**' ':!:*.svg' | while read -r file; do
  [[ -f $file ]] && grep -Iq . "$file" && printf '%s\n' "$file"
done)
if blanks=$(grep -n '[[:blank:]]$' "${texts[@]}"); then
  echo "$blanks"
  echo "lint: blanks at the end of the lines above"
  status=1
fi
for file in "${texts[@]}"; do
  if [[ -s $file && $(tail -c 1 "$file" | od -An -c) != *'\n'* ]]; then
    echo "lint: $file: no newline at the end"
    status=1
  fi
done
[[ $status -eq 0 ]] && echo "lint: ${#sources[@]} C++ files laid out, ${#texts[@]} text files clean"
exit "$status"
