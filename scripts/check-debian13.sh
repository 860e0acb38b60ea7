#!/usr/bin/env bash
# Builds and tests Veltrano on Debian 13 (trixie, Qt 6.8) in a root of its own, made with
# debootstrap from the machine's own Debian archive: warnings as errors, the quick tests, and
# the tray and command-line end-to-end cases. Prints Qt's version and a summary at the end.
# Needs root (debootstrap, chroot, mounts) and about 4 GB; the root is kept and reused, so a
# second run only updates its packages and builds.
#
#   scripts/check-debian13.sh
#
# Environment: VELTRANO_DEBIAN13_ROOT (default ${XDG_CACHE_HOME:-$HOME/.cache}/veltrano/trixie),
# VELTRANO_DEBIAN13_E2E (a ctest regular expression of the end-to-end cases to run).
set -euo pipefail

checkout=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source-path=SCRIPTDIR source=lib/debian-archive.sh
source "$checkout/scripts/lib/debian-archive.sh"

root=${VELTRANO_DEBIAN13_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/veltrano/trixie}
e2e=${VELTRANO_DEBIAN13_E2E:-^e2e_(cli_|single_|tray_kind_|window_tray|xfce_tray)}
# The root's own folders: the checkout is bound in read-write, the build stays in the root.
inside_src=/veltrano
inside_build=/build

if ((EUID != 0)); then
    echo "check-debian13: needs root (debootstrap, chroot and mounts)" >&2
    exit 1
fi
"$checkout/scripts/install-deps.sh" debian13

codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
read -r archive keyring <<<"$(debian_archive "$codename")"
[[ -n ${archive:-} ]] || {
    echo "check-debian13: no deb entry for $codename in the machine's apt sources" >&2
    exit 1
}
[[ ${keyring:-} != - ]] || keyring=/usr/share/keyrings/debian-archive-keyring.gpg

start=$SECONDS
step() { echo "== check-debian13: $* ($(((SECONDS - start) / 60)) min)"; }

if [[ ! -f $root/.veltrano-bootstrapped ]]; then
    step "debootstrap trixie from $archive into $root"
    rm -rf "$root"
    mkdir -p "$root"
    debootstrap --variant=minbase --keyring="$keyring" trixie "$root" "$archive" >"$root.debootstrap.log" 2>&1 || {
        tail -n 20 "$root.debootstrap.log" >&2
        echo "check-debian13: debootstrap failed; log in $root.debootstrap.log" >&2
        exit 1
    }
    cat >"$root/etc/apt/sources.list" <<EOF
deb $archive trixie main
deb $archive trixie-updates main
EOF
    touch "$root/.veltrano-bootstrapped"
fi

mounts=()
mount_in() {
    mount "$@"
    mounts+=("${*: -1}")
}
# shellcheck disable=SC2317 # called by the EXIT trap
unmount_all() {
    local i
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount -l "${mounts[i]}" 2>/dev/null || true
    done
}
trap unmount_all EXIT
# "/" inside must be a mount point: the harnesses' unshare --mount needs one.
mount_in --bind "$root" "$root"
mount --make-private "$root"
mount_in -t proc proc "$root/proc"
mount_in -t sysfs sysfs "$root/sys"
mount_in --bind /dev "$root/dev"
mount_in -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
mount_in -t tmpfs tmpfs "$root/dev/shm"
mkdir -p "$root$inside_src"
mount_in --bind "$checkout" "$root$inside_src"

# A clean environment: nothing of this machine's display, buses or paths reaches inside.
inside() {
    chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

step "installing the packages inside"
inside apt-get -qq update
inside env VELTRANO_WITH_FORMATTER=0 "$inside_src/scripts/install-deps.sh" build headless test-harness checks linux-desktops >"$root.packages.log" 2>&1 || {
    tail -n 20 "$root.packages.log" >&2
    echo "check-debian13: installing the packages failed; log in $root.packages.log" >&2
    exit 1
}
# shellcheck disable=SC2016 # dpkg-query's own field syntax
qt=$(inside dpkg-query -W -f='${Version}' qt6-base-dev)
gcc=$(inside g++ -dumpfullversion)

step "building with warnings as errors (Qt $qt, GCC $gcc)"
build_status=pass
# Every checkout is bound at the same place inside, so the build folder cannot tell one from
# another by the sources' times: an object built from another checkout's older file can be
# newer than this one's. A build folder made for another checkout starts again.
if [[ $(cat "$root$inside_build/.checkout" 2>/dev/null) != "$checkout" ]]; then
    rm -rf "${root:?}$inside_build"
    mkdir -p "$root$inside_build"
    echo "$checkout" >"$root$inside_build/.checkout"
fi
inside cmake -S "$inside_src" -B "$inside_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DVELTRANO_WERROR=ON -DVELTRANO_BUILD_TESTS=ON >/dev/null
inside cmake --build "$inside_build" -j "$(nproc)" >"$root.build.log" 2>&1 || build_status=fail
warnings=$(grep -c -E 'warning:|error:' "$root.build.log" || true)

quick_status=not-run e2e_status=not-run
if [[ $build_status == pass ]]; then
    step "quick tests"
    quick_status=pass
    inside ctest --test-dir "$inside_build" --output-on-failure -j2 -LE e2e | tee "$root.quick.out" ||
        quick_status=fail
    step "end-to-end cases $e2e"
    e2e_status=pass
    inside ctest --test-dir "$inside_build" --output-on-failure -j2 -L e2e -R "$e2e" | tee "$root.e2e.out" ||
        e2e_status=fail
else
    grep -E 'error:' "$root.build.log" | head -n 40
fi

echo "== check-debian13: summary ($(((SECONDS - start) / 60)) min)"
echo "Debian $(cat "$root/etc/debian_version"), Qt $qt, GCC $gcc"
echo "build (-DVELTRANO_WERROR=ON): $build_status, $warnings warning or error lines (log $root.build.log)"
for part in quick e2e; do
    status_var=${part}_status
    echo "$part tests: ${!status_var}"
    if [[ -f $root.$part.out && ${!status_var} != not-run ]]; then
        grep -E 'tests passed|tests failed out of' "$root.$part.out" | tail -n 1 | sed 's/^/  /'
        sed -n '/The following tests FAILED/,$p' "$root.$part.out" | sed '1d; s/^/  /'
    fi
done
[[ $build_status == pass && $quick_status == pass && $e2e_status == pass ]]
