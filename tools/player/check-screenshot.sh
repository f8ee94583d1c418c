#!/usr/bin/env bash
# Runs the player through check-player.sh with --screenshot REFRESH:<bundle>.png[:N] and prints the PNG's
# width and height ("screenshot WxH") when the file was written.
# Usage: check-screenshot.sh <refresh> <super size> <check-player.sh arguments...>
refresh=$1 n=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
shot="$PWD/$4.png"
rm -f "$shot"
bash "$here/check-player.sh" "$@" --screenshot "$refresh:$shot:$n" 2>&1
if [ -f "$shot" ]; then
  read -r w h < <(od -An -tu1 -j16 -N8 "$shot" | awk '{ print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }')
  echo "screenshot ${w}x${h}"
fi
