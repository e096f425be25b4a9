#!/usr/bin/env bash
# scripts/run on a machine without the game and without a display: it makes the demo folder, points
# the tools at it and says so; without a display it says so in one line and ends without a crash;
# with --vnc the windows come up for a VNC viewer.
set -u
root=$1
build=$2
tmp=$(mktemp -d)
vorn_pid=""
cleanup() {
    [ -n "$vorn_pid" ] && kill "$vorn_pid" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

# The program writes its logs beside itself: a copy of it here keeps them out of the build.
mkdir -p "$tmp/build/cli" "$tmp/build/app"
ln -s "$build/cli/vorn-cli" "$tmp/build/cli/vorn-cli"
if [ -x "$build/app/vorn" ]; then
    cp "$build/app/vorn" "$build/app/VORN.TXT" "$tmp/build/app/"
fi

# A user with no game anywhere: an empty home, no Wine prefix, no settings.
run=(env -i PATH="$PATH" HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config"
     WINEPREFIX="$tmp/no-wine" VORN_BUILD_DIR="$tmp/build" "$root/scripts/run")
demo="$tmp/data/Ostrel/VORN/demo"
mkdir -p "$tmp/home"

"${run[@]}" --cli paths >"$tmp/out" 2>"$tmp/err" || fail "scripts/run --cli paths ended with $?: $(cat "$tmp/err")"
for edition in Civ3Path PTWPath C3CPath; do
    grep -qx "$edition: $demo/" "$tmp/out" || fail "paths does not name the demo for $edition: $(cat "$tmp/out")"
done
grep -q "no game install found.*using the demo game folder $demo" "$tmp/err" || fail "not said: $(cat "$tmp/err")"
[ -f "$demo/conquests.biq" ] && [ -f "$demo/Scenarios/Demo Islands.biq" ] || fail "no demo folder made"

if [ -x "$tmp/build/app/vorn" ]; then
    "${run[@]}" >"$tmp/out" 2>"$tmp/err"
    status=$?
    [ "$status" -eq 1 ] || fail "without a display: exit $status (a crash is 134): $(cat "$tmp/err")"
    [ "$(grep -c 'no display' "$tmp/err")" -eq 1 ] || fail "without a display: $(cat "$tmp/err")"
    grep -q -- "--vnc" "$tmp/err" && grep -q -- "--cli" "$tmp/err" || fail "the ways on are not offered: $(cat "$tmp/err")"

    # The windows over VNC: the port answers while Vorn runs.
    port=$((20000 + RANDOM % 20000))
    "${run[@]}" --vnc "$port" >"$tmp/vnc.out" 2>"$tmp/vnc.err" &
    vorn_pid=$!
    for _ in $(seq 1 100); do
        if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            kill -0 "$vorn_pid" 2>/dev/null || fail "vorn ended: $(cat "$tmp/vnc.err")"
            echo "ok"
            exit 0
        fi
        kill -0 "$vorn_pid" 2>/dev/null || fail "vorn ended before the VNC port opened: $(cat "$tmp/vnc.err")"
        sleep 0.2
    done
    fail "no VNC server on port $port: $(cat "$tmp/vnc.err")"
fi
echo "ok"
