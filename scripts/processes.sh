# Helpers of the scripts that start the program and its fakes under Xvfb. Sourced.
# pids holds the processes a script started; stop_all ends them all and waits for them.
pids=()
stop_all() {
    local pid
    for pid in "${pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    pids=()
}

# Waits up to $1 seconds for the command that follows to succeed.
within() {
    local seconds=$1
    shift
    for _ in $(seq "$((seconds * 4))"); do
        "$@" && return 0
        sleep 0.25
    done
    return 1
}
