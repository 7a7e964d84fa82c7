#!/usr/bin/env bash
# A private desktop session for tests and for running without a display:
# Xvfb with Mesa's llvmpipe, a session D-Bus, PipeWire and WirePlumber with a
# null audio sink, and ALSA's default device routed to PipeWire. Everything
# lives in a private runtime folder and every process started here is ended
# by its pid, so a user's own session is never touched.
#
#   headless-session.sh run [--no-pipewire] -- COMMAND...   run COMMAND inside, then tear down
set -euo pipefail

with_pipewire=1
while [ $# -gt 0 ]; do
  case "$1" in
    run) shift ;;
    --no-pipewire) with_pipewire=0; shift ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 run [--no-pipewire] -- COMMAND..." >&2; exit 2; }

runtime=$(mktemp -d /tmp/visualizer-session.XXXXXX)
chmod 700 "$runtime"
pids=()

teardown() {
  local status=$?
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$runtime"
  exit $status
}
trap teardown EXIT

# Xvfb picks a free display number itself and tells it on a pipe, so that
# sessions started side by side never race for one. The servers run in
# sessions of their own: a Ctrl-C meant for the command must not end them
# under it. -noreset: by default Xvfb resets when its last client goes, and
# drops every client that is still connecting at that moment, so a program
# started while a short-lived client (xdotool, xdpyinfo) leaves failed with
# "Failed to open display". A desktop's own clients keep its server from
# resetting; here nothing else does.
exec 3<> <(:)
setsid Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset +extension GLX >"$runtime/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 30 display <&3 || { echo "headless-session: Xvfb did not start within 30 s" >&2; exit 1; }
exec 3<&-
export DISPLAY=":$display"

export XDG_RUNTIME_DIR="$runtime"
export LIBGL_ALWAYS_SOFTWARE=1
unset WAYLAND_DISPLAY PULSE_SERVER PIPEWIRE_REMOTE

if [ "$with_pipewire" = 1 ]; then
  source "$(dirname "$0")/private-daemons.sh"
  daemon_pids=()
  up=0
  start_private_bus "$runtime" && start_private_pipewire "$runtime" && up=1
  pids+=("${daemon_pids[@]}")
  [ "$up" = 1 ] || exit 1
else
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/no-bus"
fi

# The command runs in the background so that a signal to the session reaches
# it first; the daemons and the X server go only after it has ended.
"$@" &
command_pid=$!
forward() { kill -"$1" "$command_pid" 2>/dev/null || true; }
trap 'forward INT' INT
trap 'forward TERM' TERM
status=0
while :; do
  wait "$command_pid" && status=0 || status=$?
  kill -0 "$command_pid" 2>/dev/null || break
done
exit "$status"
