# Sourced by scripts that start helpers in the background and stop them when they end.

# stop_children <pid>...
# Stops those of the given background children of this shell that still run, and waits for
# them. A child that has ended was reaped, and its process id may belong to another program by
# now (ids wrap within minutes on a busy machine): only the ids this shell still holds as
# running jobs are signalled.
stop_children() {
  local running pid
  running=" $(jobs -pr | tr '\n' ' ') "
  for pid in "$@"; do
    if [[ "$running" == *" $pid "* ]]; then kill "$pid" 2>/dev/null || true; fi
  done
  for pid in "$@"; do
    wait "$pid" 2>/dev/null || true
  done
}
