# shellcheck shell=bash
# debian_archive CODENAME: prints "URI KEYRING" of the machine's own apt source for that release
# (one-line and deb822 files alike; "-" when no keyring is named), nothing when there is none.
debian_archive() {
    local rel=$1 f
    {
        {
            [[ -f /etc/apt/sources.list ]] && cat /etc/apt/sources.list
            for f in /etc/apt/sources.list.d/*.list; do [[ -f $f ]] && cat "$f"; done
            :
        } | awk -v rel="$rel" '
            $1 == "deb" {
                i = 2
                if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
                if ($(i + 1) == rel) { print $i, "-"; exit }
            }'
        for f in /etc/apt/sources.list.d/*.sources; do [[ -f $f ]] && { cat "$f"; echo; }; done |
            awk -v rel="$rel" '
                function flush() {
                    if (deb && has_rel && uri != "" && !done) { print uri, (key == "" ? "-" : key); done = 1 }
                    deb = has_rel = 0; uri = key = ""
                }
                /^[[:space:]]*#/ { next }
                /^[[:space:]]*$/ { flush(); next }
                $1 == "Types:" { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
                $1 == "URIs:" { uri = $2 }
                $1 == "Suites:" { for (i = 2; i <= NF; i++) if ($i == rel) has_rel = 1 }
                $1 == "Signed-By:" { key = $2 }
                END { flush() }'
    } | head -n 1
}
