#!/usr/bin/env bash
# Builds the Debian package from a built tree and checks its contents and control fields, and
# that Debian's own checker (lintian) finds no error and no warning in it.
#
#   check-deb.sh BUILD_DIR APP_ID VERSION
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../support/check-lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/check-lib.sh"

build=$1
app_id=$2
version=$3
out=$check_dir

cmake --build "$build" --target veltrano veltrano-sound veltrano_icons veltrano_manual_page veltrano_debian_changelog >/dev/null
# Packed in a folder of its own, so the build tree gains nothing.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log" >&2; fail "cpack"; }

arch=$(dpkg --print-architecture)
deb=$out/veltrano_${version}_$arch.deb
[[ -f $deb ]] || fail "no $(basename "$deb"); cpack made: $(ls "$out")"

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for file in ./usr/bin/veltrano ./usr/lib/veltrano/veltrano-sound.so \
    "./usr/share/applications/$app_id.desktop" \
    "./usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
    "./usr/share/icons/hicolor/48x48/apps/$app_id.png" \
    "./usr/share/metainfo/$app_id.metainfo.xml" ./usr/share/man/man1/veltrano.1.gz \
    ./usr/share/doc/veltrano/copyright ./usr/share/doc/veltrano/changelog.gz; do
    grep -qxF "$file" <<<"$contents" || fail "the package lacks $file"
done

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == veltrano ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Section) == utils ]] || fail "Section: $(field Section)"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
[[ -n $(field Description) ]] || fail "no Description"
depends=$(field Depends)
for library in libqt6widgets6 libqt6dbus6 libqt6multimedia6 libc6; do
    grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done

# Debian's checker: no error and no warning (an overridden tag is neither; docs/testing.md gives the
# one override and each piece of information lintian still prints, with the reasons). Run as
# root here; lintian says it would rather not, which is not a finding.
lintian_status=0
lintian --fail-on error,warning "$deb" >"$out/lintian.log" 2>&1 || lintian_status=$?
findings=$(grep -v '^running with root privileges' "$out/lintian.log" || true)
((lintian_status == 0)) || fail "lintian reports errors or warnings (status $lintian_status):"$'\n'"$findings"
echo "packaged: $(basename "$deb")"
echo "lintian: ${findings:-no findings}"
echo "Depends: $depends"
