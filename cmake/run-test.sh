#!/usr/bin/env bash
# Runs one test with a fresh, private HOME and XDG folders, so no test ever
# touches the real user's files. Mode "offscreen" or "xvfb".
set -u
mode=$1; shift
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lnvo3-test.XXXXXXXX")
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$scratch/run"
export TMPDIR="$scratch/tmp"
mkdir -p "$HOME/Pictures" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$TMPDIR"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
if [ "$mode" = xvfb ]; then
  unset QT_QPA_PLATFORM
  exec_cmd=(xvfb-run -a -s "-screen 0 1600x1000x24" "$@")
else
  export QT_QPA_PLATFORM=offscreen
  exec_cmd=("$@")
fi
"${exec_cmd[@]}"
