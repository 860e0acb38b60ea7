#!/usr/bin/env bash
# Installs a built tree into a temporary prefix and checks what a desktop needs from it:
# the executable, the launcher, the icons and the AppStream metainfo, validated with the
# distributions' own tools.
#
#   check-install.sh BUILD_DIR APP_ID
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../support/check-lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/check-lib.sh"

build=$1
app_id=$2
prefix=$check_dir

# Nothing to do when the tree is up to date; builds what is missing after a partial build.
cmake --build "$build" --target veltrano veltrano-sound veltrano_icons veltrano_manual_page veltrano_debian_changelog >/dev/null
cmake --install "$build" --prefix "$prefix" >/dev/null

[[ -x $prefix/bin/veltrano ]] || fail "bin/veltrano is missing or not executable"
# The sound module, opened at run time from the library folder beside bin.
compgen -G "$prefix/lib*/veltrano/veltrano-sound.so" >/dev/null || fail "the sound module is not installed"
# A program built with part of a font carries that font's licence.
if [[ -f $build/src/ui/fonts/VeltranoSong.ttf ]]; then
    grep -q "ARPHIC PUBLIC LICENSE" "$prefix/share/doc/veltrano/copyright-built-in-song-face" ||
        fail "the built-in Song face's licence is not installed"
fi
launcher=$prefix/share/applications/$app_id.desktop
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
icons=$prefix/share/icons/hicolor
for file in "$launcher" "$metainfo" "$icons/scalable/apps/$app_id.svg"; do
    [[ -s $file ]] || fail "${file#"$prefix"/} is missing"
done

for size in 16 22 24 32 48 64 128 256; do
    png=$icons/${size}x${size}/apps/$app_id.png
    [[ -s $png ]] || fail "${png#"$prefix"/} is missing"
    # The picture's own size must match its folder, or the theme picks a blurred one.
    read -r width height < <(/usr/bin/python3 -c '
import struct, sys
with open(sys.argv[1], "rb") as f:
    head = f.read(24)
assert head[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
print(*struct.unpack(">II", head[16:24]))' "$png")
    [[ $width == "$size" && $height == "$size" ]] || fail "$png is ${width}x$height"
done

# The one application id everywhere.
grep -qx "Icon=$app_id" "$launcher" || fail "the launcher's icon is not $app_id"
grep -q "<id>$app_id</id>" "$metainfo" || fail "the metainfo's id is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $app_id.desktop"

problems=$(desktop-file-validate "$launcher" 2>&1) || fail "desktop-file-validate: $problems"
[[ -z $problems ]] || fail "desktop-file-validate: $problems"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate"
echo "installed and valid: $prefix"
