#!/usr/bin/env bash
# Fails when a source file includes a header from another module's private folder ("internal/" or
# "src/"). A file's module is the nearest folder above it whose CMakeLists.txt makes a library
# (torvo_module or add_library), "tests" folders aside; a private header belongs to the module of the folder that holds its
# "internal/" or "src/" folder. Files outside any library (bench/, fuzz/, tools/ ...) belong to no module,
# so every private header is another module's to them.
# Usage: check-includes.sh [source root]   (the repository by default; build folders are skipped)
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

declare -A module_cache
# Sets REPLY to the module folder of a folder, or "-" for none. A "tests" folder is never a module of its
# own: tests belong to the module of the code they test.
module_of() {
  local dir=$1
  while :; do
    if [ -z "${module_cache[$dir]+x}" ]; then
      module_cache[$dir]=
      if [ "${dir##*/}" != tests ] && [ -f "$dir/CMakeLists.txt" ] &&
        grep -qE '^\s*(torvo_module|add_library)\(' "$dir/CMakeLists.txt"; then
        module_cache[$dir]=$dir
      fi
    fi
    if [ -n "${module_cache[$dir]}" ]; then
      REPLY=${module_cache[$dir]}
      return
    fi
    [[ "$dir" == */* ]] || break
    dir=${dir%/*}
  done
  REPLY=-
}

violations=0
while IFS= read -r match; do
  file=${match%%:*}
  rest=${match#*:}
  line=${rest%%:*}
  text=${rest#*:}
  header=${text#*\"}
  header=${header%%\"*}
  if [[ "$header" =~ ^(.*)/(internal|src)/ ]]; then owner_dir=${BASH_REMATCH[1]}; else continue; fi
  module_of "$owner_dir"
  owner=$REPLY
  [[ "$file" == */* ]] && module_of "${file%/*}" || module_of .
  mine=$REPLY
  if [ "$owner" = "-" ] || [ "$mine" != "$owner" ]; then
    echo "$file:$line: includes \"$header\", private to ${owner/#-/$owner_dir}"
    violations=$((violations + 1))
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/(internal|src)/[^"]*"' . \
  --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' --include='*.c' --include='*.inl' \
  --include='*.mm' --exclude-dir='build*' --exclude-dir=.git | sed 's#^\./##')

if [ $violations -gt 0 ]; then
  echo "check-includes: $violations include(s) of another module's private headers"
  exit 1
fi
exit 0
