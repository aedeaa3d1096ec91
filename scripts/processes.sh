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

# Starts the fake printer ($fake) and kasa ($kasa) on the shop database in the folder $1, with the fake's port
# set in the database, and waits for the main window (its id left in $window) and for the printer's port to
# open. The caller defines fail.
start_till() {
    local dir=$1 port
    coproc FAKE { exec "$fake" 115200 0 "$dir/fake-fp-journal"; }
    pids+=("$FAKE_PID")
    read -r -t 30 port <&"${FAKE[0]}" || fail "the fake printer did not start"
    sqlite3 -bail "$dir/kasa.sqlite" "update object_property set value = '$port' where name = 'address'
        and object_id in (select id from object where path = '/fp-port')"
    (cd "$dir" && exec "$kasa" --multiple --db-type QSQLITE --db-name "$dir/kasa.sqlite") >"$dir/kasa.out" 2>&1 &
    pids+=($!)
    window=
    within 120 find_kasa_window || fail "the main window did not open"
    within 60 grep -q "Otvoren serijski port" "$dir/kasa.out" || fail "the printer's port did not open"
}
find_kasa_window() { window=$(xdotool search --onlyvisible --name '^kasa$' 2>/dev/null | head -n 1) && [ -n "$window" ]; }
