#!/usr/bin/env bash
# Game code keeps match-wide state only in statics that a scene load resets: MatchStatic,
# SceneSingleton or Event (platform/statics.h). A plain mutable static in a game folder would
# carry one match's state into the next; one that is not match state says so on its line with
# "// not match state: <why>".
set -euo pipefail
src="$1"
found=$(grep -rnE '^\s*static\s+(inline\s+)?[^()]*[;{=]' "$src" --include='*.h' --include='*.cpp' \
          --exclude-dir=platform \
        | grep -vE 'constexpr|static const |MatchStatic<|SceneSingleton<|Event<|// not match state: ' \
        || true)
if [[ -n $found ]]; then
  echo "mutable statics that no scene load resets (use MatchStatic, SceneSingleton or Event):"
  echo "$found"
  exit 1
fi
