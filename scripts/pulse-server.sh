#!/usr/bin/env bash
# A private sound server for tests and for trying the program on a machine without a sound card.
#   source scripts/pulse-server.sh start [N]  -> N servers (default 1); exports PULSE_SERVER (the
#                                               first) and PW_PULSE_SERVERS (all, ";" between)
#   source scripts/pulse-server.sh stop
# Two capture inputs, each a remapped source on a null sink's monitor:
#   pw_input_1_quiet  (fed by sink pw_feed_quiet, normally silent)
#   pw_input_2_line   (fed by sink pw_feed_line: `paplay --device=pw_feed_line tone.wav`)
pw_pulse_start_one() {
  PW_PULSE_DIR=$(mktemp -d /tmp/pw-pulse.XXXXXX)
  export PW_PULSE_DIR
  mkdir -p "$PW_PULSE_DIR/runtime" "$PW_PULSE_DIR/home"
  chmod 700 "$PW_PULSE_DIR/runtime"
  cat > "$PW_PULSE_DIR/server.pa" <<PA
load-module module-native-protocol-unix socket=$PW_PULSE_DIR/native auth-anonymous=1
load-module module-null-sink sink_name=pw_feed_quiet sink_properties=device.description=Quiet-Feed
load-module module-null-sink sink_name=pw_feed_line sink_properties=device.description=Line-Feed
load-module module-remap-source source_name=pw_input_1_quiet master=pw_feed_quiet.monitor source_properties=device.description=Quiet-Input
load-module module-remap-source source_name=pw_input_2_line master=pw_feed_line.monitor source_properties=device.description=Line-Input
set-default-sink pw_feed_line
set-default-source pw_input_2_line
PA
  HOME="$PW_PULSE_DIR/home" XDG_RUNTIME_DIR="$PW_PULSE_DIR/runtime" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit=yes --use-pid-file=no \
      --disable-shm=yes --realtime=no --high-priority=no --log-target=file:"$PW_PULSE_DIR/log" \
      -F "$PW_PULSE_DIR/server.pa" >/dev/null 2>&1 &
  PW_PULSE_PID=$!
  export PW_PULSE_PID
  export PULSE_SERVER="unix:$PW_PULSE_DIR/native"
  for _ in $(seq 1 50); do
    if pactl info >/dev/null 2>&1; then
      # A null sink with nothing playing into it sleeps up to two seconds at a time, so a new
      # capture on its monitor would only start moving after that. A silent low-latency stream
      # into each feed keeps both inputs delivering sound at once.
      PW_PULSE_KEEPALIVE=""
      for sink in pw_feed_quiet pw_feed_line; do
        pacat --playback --device="$sink" --latency-msec=20 --raw --format=s16le --rate=44100 \
          --channels=2 /dev/zero >/dev/null 2>&1 &
        PW_PULSE_KEEPALIVE="$PW_PULSE_KEEPALIVE $!"
      done
      export PW_PULSE_KEEPALIVE
      return 0
    fi
    sleep 0.1
  done
  echo "private sound server did not start; its log:" >&2
  cat "$PW_PULSE_DIR/log" >&2 2>/dev/null
  return 1
}


# Starts `count` private servers (default 1), each with the same two inputs. PULSE_SERVER names
# the first; PW_PULSE_SERVERS lists them all, ";" between, for tests that run side by side, each
# on a server of its own.
pw_pulse_start() {
  local count=${1:-1} servers="" dirs="" pids="" keepalive=""
  for _i in $(seq 1 "$count"); do
    pw_pulse_start_one || return 1
    servers="${servers:+$servers;}$PULSE_SERVER"
    dirs="$dirs $PW_PULSE_DIR"
    pids="$pids $PW_PULSE_PID"
    keepalive="$keepalive $PW_PULSE_KEEPALIVE"
  done
  export PW_PULSE_SERVERS="$servers" PW_PULSE_DIRS="$dirs" PW_PULSE_PIDS="$pids" PW_PULSE_KEEPALIVE="$keepalive"
  export PULSE_SERVER="${servers%%;*}"
}

pw_pulse_stop() {
  PW_PULSE_PID="${PW_PULSE_PIDS:-${PW_PULSE_PID:-}}"
  for pid in ${PW_PULSE_KEEPALIVE:-}; do kill "$pid" 2>/dev/null; done
  for pid in ${PW_PULSE_PID:-}; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  for dir in ${PW_PULSE_DIRS:-${PW_PULSE_DIR:-}}; do rm -rf "$dir"; done
  unset PW_PULSE_PID PW_PULSE_PIDS PW_PULSE_DIR PW_PULSE_DIRS PULSE_SERVER PW_PULSE_SERVERS PW_PULSE_KEEPALIVE
}

case "${1:-}" in
  start) pw_pulse_start "${2:-1}" ;;
  stop) pw_pulse_stop ;;
esac
