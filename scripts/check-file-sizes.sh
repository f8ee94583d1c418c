#!/bin/bash
# Every C++ source of the tree stays under 2,000 lines, unless its top (first 40 lines) holds a section
# index ("Sections:") saying why it is one file and what each part holds. Tables (.def) may be long.
# Usage: check-file-sizes.sh [ROOT] (default: the current directory's checkout).
set -euo pipefail
cd "${1:-.}"
limit=2000
status=0
while IFS= read -r -d '' file; do
    lines=$(wc -l < "$file")
    if [ "$lines" -gt "$limit" ] && ! head -n 40 "$file" | grep -q "Sections:"; then
        echo "$file: $lines lines and no section index at its top"
        status=1
    fi
done < <(git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.cc')
exit $status
