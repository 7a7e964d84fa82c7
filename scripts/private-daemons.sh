#!/usr/bin/env bash
# The private daemons of a test session, started one way for everyone: a
# session D-Bus (WirePlumber needs one), PipeWire, WirePlumber, and a null
# audio sink as the default sink, all in the runtime folder RUNTIME.
# Each daemon is waited for with a generous bound (two busy cores, sanitizer
# builds beside); one that does not come up is one line on stderr and
# status 1, and what was started is ended.
#
#   private-daemons.sh RUNTIME bus|pipewire
# runs the part as the daemons' parent: it prints "NAME PID" for each daemon,
# then "ready", and stays until SIGTERM (ending them) or until they have all
# ended. The C++ fixtures run it so. scripts/headless-session.sh sources it and
# calls start_private_bus / start_private_pipewire, which add the daemons'
# pids to the array daemon_pids.

# How long each daemon may take, in seconds.
daemon_bound=30

private_environment() {
  export XDG_RUNTIME_DIR="$1"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$1/bus"
  unset PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR PULSE_SERVER
}

# wait_for WHAT COMMAND...: until COMMAND succeeds, or one line and status 1.
wait_for() {
  local what=$1; shift
  local end=$((SECONDS + daemon_bound))
  until "$@" >/dev/null 2>&1; do
    if [ "$SECONDS" -ge "$end" ]; then
      echo "private-daemons: $what did not come up within $daemon_bound s" >&2
      return 1
    fi
    sleep 0.05
  done
}

# The daemons run in sessions of their own: a Ctrl-C meant for a command in
# the session must not end them under it. (Not a group leader, setsid execs
# in place, so $! is the daemon's own pid.)
start_daemon() {
  local name=$1; shift
  setsid "$@" >"$XDG_RUNTIME_DIR/$name.log" 2>&1 &
  daemon_pids+=($!)
  [ -z "${announce_pids:-}" ] || echo "$name $!"
}

# Each look is bounded too: a daemon that has its socket but does not answer
# would hold a PipeWire tool for good.
wireplumber_listed() { timeout 5 pw-cli ls Client | grep -q '"WirePlumber"'; }
null_sink_default() { timeout 5 pw-metadata 0 default.audio.sink | grep -q null-sink; }
# Both of its ports: a stream that links to it any earlier may be refused.
null_sink_ports() { [ "$(timeout 5 pw-link -i | grep -c '^null-sink:')" -ge 2 ]; }

start_private_bus() {
  private_environment "$1"
  start_daemon dbus dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS"
  wait_for "the session bus" test -S "$1/bus"
}

start_private_pipewire() {
  private_environment "$1"
  start_daemon pipewire pipewire
  wait_for "PipeWire" test -S "$1/pipewire-0" || return 1
  start_daemon wireplumber wireplumber
  wait_for "WirePlumber" wireplumber_listed || return 1
  timeout 5 pw-cli create-node adapter '{ factory.name=support.null-audio-sink node.name=null-sink media.class=Audio/Sink object.linger=true audio.position=[FL FR] }' >/dev/null
  wait_for "the null sink" null_sink_default || return 1
  wait_for "the null sink's ports" null_sink_ports
}

# Run, not sourced: one part, as its daemons' parent.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -uo pipefail
  [ $# -eq 2 ] && [ -d "$1" ] && { [ "$2" = bus ] || [ "$2" = pipewire ]; } ||
    { echo "usage: $0 RUNTIME bus|pipewire" >&2; exit 2; }
  daemon_pids=()
  announce_pids=1
  stop() {
    kill -TERM "${daemon_pids[@]}" 2>/dev/null
    # A daemon stopped by a test ends only once it runs again.
    kill -CONT "${daemon_pids[@]}" 2>/dev/null
    wait
    exit "${1:-0}"
  }
  trap stop TERM INT
  "start_private_$2" "$1" || stop 1
  echo ready
  # wait returns when every daemon has ended, or early for a trapped signal.
  wait
fi
