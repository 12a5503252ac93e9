#!/usr/bin/env bash
# Checks the Debian package of a Release build: lintian reports no errors, the
# package holds the files a user and a host look for (preset files and other
# extras may come on top), and the unpacked plug-ins and renderer work when
# loaded from the unpacked tree rather than from the build.
#   packaging/check-package.sh BUILD_DIR
set -euo pipefail

build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/package/velmora_${version}_amd64.deb"
[ -f "$deb" ] || { echo "no package $deb: run cpack in $build first" >&2; exit 1; }

say() { printf '\033[1m==> %s\033[0m\n' "$*" >&2; }
fail() { echo "package check: $*" >&2; exit 1; }

say "lintian $(basename "$deb")"
# Warnings and notes are shown; only errors fail the check.
report=$(lintian --fail-on error --info "$deb" 2>&1) || { echo "$report" >&2; fail "lintian reports errors"; }
grep -v '^running with root' <<<"$report" >&2 || true

say "File list"
files=$(dpkg-deb --contents "$deb" | awk '{ print $6 }' | sed 's|^\./|/|')
required=(
    /usr/lib/vst3/Velmora.vst3/Contents/x86_64-linux/Velmora.so
    /usr/lib/lv2/Velmora.lv2/manifest.ttl
    /usr/lib/lv2/Velmora.lv2/dsp.ttl
    /usr/lib/lv2/Velmora.lv2/libVelmora.so
    /usr/bin/velmora
    /usr/bin/velmora-render
    /usr/share/applications/velmora.desktop
    /usr/share/icons/hicolor/scalable/apps/velmora.svg
    /usr/share/man/man1/velmora.1.gz
    /usr/share/man/man1/velmora-render.1.gz
    /usr/share/doc/velmora/copyright
    /usr/share/doc/velmora/changelog.gz
    /usr/share/doc/velmora/NOTICE
    /usr/share/doc/velmora/MANUAL.md.gz
)
for f in "${required[@]}"; do
    grep -qxF "$f" <<<"$files" || fail "missing $f"
done
stray=$(grep -v '^/usr/' <<<"$files" | grep -v '^/$' || true)
[ -z "$stray" ] || fail "files outside /usr: $stray"
dpkg-deb --field "$deb" Depends | grep -q 'libc6' || fail "no dependencies from dpkg-shlibdeps"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"

say "Host tests against the unpacked VST3 and LV2 bundles"
company=$(sed -n 's/^VELMORA_COMPANY_NAME:[A-Z]*=//p' "$build/CMakeCache.txt")
export VELMORA_TEST_VST3_BUNDLE="$root/usr/lib/vst3/Velmora.vst3" VELMORA_TEST_LV2_BUNDLE="$root/usr/lib/lv2/Velmora.lv2"
export VELMORA_TEST_VST3_PRESETS="$root/usr/share/vst3/presets/$company/Velmora"
"$build/tests/host/velmora_host_tests" --gtest_brief=1
# The editor in a real window needs a display; the framework's leak report fails it as in ctest.
if command -v xvfb-run >/dev/null; then
    editor_log="$root/host-editor.log"
    xvfb-run -a "$build/tests/host/velmora_host_editor_tests" --gtest_brief=1 >"$editor_log" 2>&1 \
        || { cat "$editor_log" >&2; fail "hosted editor tests failed on the unpacked bundles"; }
    ! grep -q "Leaked objects detected" "$editor_log" || { cat "$editor_log" >&2; fail "leaked objects"; }
    tail -n 1 "$editor_log" >&2
fi
unset VELMORA_TEST_VST3_BUNDLE VELMORA_TEST_LV2_BUNDLE VELMORA_TEST_VST3_PRESETS

say "Unpacked velmora-render"
render="$root/usr/bin/velmora-render"
[ "$("$render" --version)" = "velmora-render $version" ] || fail "velmora-render --version does not print $version"

# One second of 48 kHz mono 16-bit audio: a click, then silence.
{
    printf 'RIFF\x44\x77\x01\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x80\xbb\x00\x00\x00\x77\x01\x00\x02\x00\x10\x00'
    printf 'data\x00\x77\x01\x00\xff\x7f'
    head -c 95998 /dev/zero
} >"$root/click.wav"
"$render" "$root/click.wav" "$root/wet.wav" --preset "Large Room" --tail 0 --quiet
# Stereo 16-bit, one second, nothing appended: 192000 bytes of samples.
[ "$(stat -c %s "$root/wet.wav")" -ge 192044 ] || fail "the one-second render is too short"
[ -n "$(tail -c 192000 "$root/wet.wav" | tr -d '\0' | head -c 1)" ] || fail "the one-second render is silent"
say "Package check passed: $(basename "$deb")"
