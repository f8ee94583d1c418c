#!/usr/bin/env bash
# The flow of a game run's log: its pilots' lines and the results screens' star lines, without the touch,
# pause and resume lines and with the player frame numbers taken out (they move with the load times).
# Usage: flow.sh <log>
grep -a "^GamePilot: \|^GameShopPilot: \|^SampleLevelPilot: \|^LevelCompleteScreen: stars " "$1" |
  grep -a -v "^SampleLevelPilot: touch \|^SampleLevelPilot: paused\|^SampleLevelPilot: resumed " |
  sed -E 's/ in (its )?frame [0-9]+//'
