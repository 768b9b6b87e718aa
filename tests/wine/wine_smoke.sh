#!/usr/bin/env bash
# Smoke tests of the real remote.exe under Wine, with the module's test double
# (module_double.cpp) in data\app.dll recording what the runner did.
#   wine_smoke.sh SCENARIO BUNDLE_DIR WORK_DIR
# SCENARIO: prefix | stop | text | window-96 | window-144 | view-fails | engine-fails | no-module
# Needs the test session's X display (REMOTE_TEST_DISPLAY, set by scripts/test);
# without one it skips (exit code 77).
set -uo pipefail

scenario=$1
bundle=$2
work=$3

if [ -z "${REMOTE_TEST_DISPLAY:-}" ]; then
  echo "SKIP: no test display; run through scripts/test, which starts Xvfb and sets REMOTE_TEST_DISPLAY"
  exit 77
fi

export DISPLAY=$REMOTE_TEST_DISPLAY
export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset REMOTE_DOUBLE_FAIL REMOTE_DOUBLE_SCRIPT
log=$work/$scenario.log
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The Wine prefix is made once and kept in the build folder (the first boot
# takes about a minute); the stamp names the Wine that made it.
make_prefix() {
  local stamp=$work/prefix.stamp version
  version=$(wine --version)
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ] && [ -d "$WINEPREFIX" ]; then
    echo "Wine prefix ready: $WINEPREFIX"
    return 0
  fi
  rm -rf "$WINEPREFIX" "$stamp"
  mkdir -p "$work"
  echo "Creating the Wine prefix $WINEPREFIX ($version)"
  wineboot -i </dev/null >/dev/null 2>&1 && wineserver -w </dev/null >/dev/null 2>&1 || return 1
  echo "$version" > "$stamp"
}

# Registry values the runner reads: the system DPI and the light/dark app mode.
set_dpi() { wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f </dev/null >/dev/null 2>&1; }
personalize='HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize'
set_light_theme() { wine reg add "$personalize" /v AppsUseLightTheme /t REG_DWORD /d "$1" /f </dev/null >/dev/null 2>&1; }
remove_light_theme() { wine reg delete "$personalize" /v AppsUseLightTheme /f </dev/null >/dev/null 2>&1 || true; }

# Runs remote.exe from `$1` with the rest as its arguments; sets $code.
run_remote() {
  local dir=$1
  shift
  rm -f "$log"
  REMOTE_DOUBLE_LOG="Z:$log" timeout 120 wine "$dir/remote.exe" "$@" </dev/null >"$work/$scenario.out" 2>&1
  code=$?
}

expect_exit() { [ "$code" = "$1" ] || fail "exit code $code, expected $1"; }
expect_line() { grep -Fxq -- "$1" "$log" 2>/dev/null || fail "no line '$1'"; }
expect_no_line() { ! grep -Eq -- "$1" "$log" 2>/dev/null || fail "unexpected line matching '$1'"; }
# The n-th line (from 1) that starts with $1 is exactly $2.
expect_nth() {
  local got
  got=$(grep -E -- "^$1( |$)" "$log" 2>/dev/null | sed -n "$2p")
  [ "$got" = "$3" ] || fail "line $2 of '$1' is '$got', expected '$3'"
}

# What every shown window has, whatever the DPI.
expect_common_window() {
  expect_line "title Remote Kalmeno"
  expect_line "overlapped-window 1"
  expect_line "class-style 3"          # CS_VREDRAW | CS_HREDRAW
  expect_line "class-cursor-arrow 1"
  expect_line "class-icon 1"
  expect_line "class-background 0"
  expect_line "menu 0"
  expect_line "content-is-child 1"
  expect_line "frame-visible-before 0"
  expect_line "frame-visible-after 1"
  expect_line "url-opener 1"
  expect_line "view-destroy"
}

case "$scenario" in
  prefix)
    make_prefix || { echo "FAIL: wineboot could not make the prefix"; exit 1; }
    # One Wine server for the whole run (it leaves by itself 60 s after the
    # last program). Nothing Wine starts may hold on to the test's output.
    wineserver -p60 </dev/null >/dev/null 2>&1
    exit 0
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1
    exit 0
    ;;
  text)
    wine "$bundle/runner_text_test.exe" </dev/null >"$work/text.out" 2>&1
    code=$?
    cat "$work/text.out"
    exit $code
    ;;
  window-96)
    set_dpi 96
    remove_light_theme
    # The "browser" of this prefix records what it was asked to open.
    wine reg add 'HKLM\Software\Classes\https\shell\open\command' /ve \
      /d "\"Z:$(echo "$bundle" | tr / '\\')\\url_receiver.exe\" \"%1\"" /f </dev/null >/dev/null 2>&1
    rm -f "$work/browser.log"
    export REMOTE_URL_RECEIVER_LOG="Z:$work/browser.log"
    export REMOTE_DOUBLE_SCRIPT=probe,fonts,theme-light,url,close
    run_remote "$bundle" "ž ćao" --flag "" "日本"
    expect_exit 0
    for _ in $(seq 50); do [ -s "$work/browser.log" ] && break; sleep 0.2; done
    expect_line "open-web-url 1"
    grep -Fxq "browser https://kalmeno.rs/preuzmi/remote-1.3.exe?jezik=sr" "$work/browser.log" 2>/dev/null \
      || fail "the browser was not asked to open the update address"
    expect_line "window 10 10 1360 820"
    expect_common_window
    # The value is missing: the title bar is left alone until it can be read.
    expect_nth "dark-mode" 1 "dark-mode 0"
    expect_nth "step" 3 "step theme-light"
    [ "$(grep -n '^dark-mode' "$log" | head -1 | cut -d: -f1)" -gt "$(grep -n '^step theme-light' "$log" | cut -d: -f1)" ] \
      || fail "the title bar was themed before the value existed"
    expect_line "argc 4"
    expect_nth "arg" 1 "arg [ž ćao]"
    expect_nth "arg" 2 "arg [--flag]"
    expect_nth "arg" 3 "arg []"
    expect_nth "arg" 4 "arg [日本]"
    expect_line "engine-create data\\assets|data\\icudtl.dat|data\\app.dll"
    expect_line "probe-result 20816"   # the engine answered first
    expect_line "font-reloads 1"
    expect_line "open-file-url 0"      # only web addresses are opened
    expect_line "icon-group 16x32 24x32 32x32 48x32 64x32 128x32 256x32"
    expect_line "version-number 1.2.1.4 1.2.1.4"
    expect_line "version FileVersion=1.2.1+4"
    expect_line "version ProductVersion=1.2.1+4"
    expect_line "version ProductName=Remote Kalmeno"
    expect_line "version FileDescription=Remote Kalmeno"
    expect_line "version InternalName=remote"
    expect_line "version OriginalFilename=remote.exe"
    expect_line 'manifest level="asInvoker" 1'
    expect_line "manifest >PerMonitorV2< 1"
    expect_line "manifest {8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a} 1"
    ;;
  window-144)
    set_dpi 144
    set_light_theme 0
    export REMOTE_DOUBLE_SCRIPT=theme-light,theme-dark,dpi,close
    run_remote "$bundle"
    expect_exit 0
    expect_line "monitor-dpi 144"
    expect_nth "window" 1 "window 15 15 2040 1230"
    expect_common_window
    expect_line "argc 0"
    # Dark at creation, then following every colourisation change.
    expect_nth "dark-mode" 1 "dark-mode 1"
    expect_nth "dark-mode" 2 "dark-mode 0"
    expect_nth "dark-mode" 3 "dark-mode 1"
    # A DPI change moves the window to the suggested rectangle; the view fills the client area.
    expect_nth "window" 2 "window 100 50 900 600"
    client=$(grep '^client ' "$log" | sed -n 2p | cut -d' ' -f2-)
    expect_nth "content" 2 "content 0 0 $client"
    set_dpi 96
    ;;
  view-fails|engine-fails)
    set_dpi 96
    export REMOTE_DOUBLE_FAIL=${scenario%-fails}
    run_remote "$bundle"
    expect_exit 1
    expect_no_line "^frame-visible"
    expect_no_line "^force-redraw"
    if [ "$scenario" = view-fails ]; then
      expect_line "view-create 1352 793"
      grep -q "double: the view could not be made" "$work/$scenario.out" || fail "no diagnostic line on stderr"
    fi
    ;;
  no-module)
    rm -rf "$work/no-module" && mkdir -p "$work/no-module"
    cp "$bundle/remote.exe" "$work/no-module/"
    run_remote "$work/no-module"
    expect_exit 1
    grep -q 'remote: .*data\\app.dll: cannot load the application module' "$work/$scenario.out" \
      || fail "no message naming the missing module"
    ;;
  *)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "--- double's record ($log)"; cat "$log" 2>/dev/null
  echo "--- remote.exe output"; cat "$work/$scenario.out" 2>/dev/null
  exit 1
fi
echo "ok: $scenario"
