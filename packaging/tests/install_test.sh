#!/usr/bin/env bash
# Checks of the installed program: install_test.sh CHECK, run by ctest with
#   BQ_BUILD_DIR  the build folder     BQ_STAGE   where "stage" installs (DESTDIR, prefix /usr)
#   BQ_APP_ID     the desktop id       BQ_WINDOW_CLASS  the main window's WM_CLASS class
#   BQ_VERSION    the project version  BQ_SOURCE_DIR    the source tree
set -euo pipefail

root=$BQ_STAGE/root
usr=$root/usr
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

need() {
    command -v "$1" >/dev/null 2>&1 || { echo "FAIL: $1 is not installed (scripts/lib/common.sh installs it)" >&2; exit 1; }
}

# The files every install has, relative to the prefix.
expected_files() {
    echo bin/bramblequill
    echo bin/bramblequill-forms
    echo "share/applications/$BQ_APP_ID.desktop"
    echo "share/metainfo/$BQ_APP_ID.metainfo.xml"
    echo "share/icons/hicolor/scalable/apps/$BQ_APP_ID.svg"
    for size in 16 22 24 32 48 64 128 256; do
        echo "share/icons/hicolor/${size}x$size/apps/$BQ_APP_ID.png"
    done
    echo share/man/man1/bramblequill.1.gz
    echo share/man/man1/bramblequill-forms.1.gz
    echo share/bash-completion/completions/bramblequill-forms
    echo share/doc/bramblequill/copyright
    echo share/doc/bramblequill/changelog.gz
    if [ -f "$BQ_SOURCE_DIR/resources/help/contents.txt" ]; then
        echo share/bramblequill/help/contents.txt
    fi
}

# The commands and the options the tool's own --help lists.
tool_commands() {
    "$usr/bin/bramblequill-forms" --help | sed -n 's/^  \([a-z-]*\) .*/\1/p' | sort -u
}
tool_options() {
    "$usr/bin/bramblequill-forms" --help | grep -o -- '--[a-z-]*' | sort -u
}

check_stage() {
    rm -rf "$BQ_STAGE"
    DESTDIR=$root cmake --install "$BQ_BUILD_DIR" --prefix /usr >"$BQ_STAGE.log" 2>&1 ||
        { cat "$BQ_STAGE.log"; fail "cmake --install"; }
}

check_files() {
    local f
    while read -r f; do
        [ -f "$usr/$f" ] || fail "not installed: $f"
    done < <(expected_files)
    for f in bin/bramblequill bin/bramblequill-forms; do
        [ -x "$usr/$f" ] || fail "not executable: $f"
    done
    # Only the two programs go to bin/, and nothing lands outside the prefix.
    local extra
    extra=$(cd "$usr/bin" && ls | grep -v -x -e bramblequill -e bramblequill-forms || true)
    [ -z "$extra" ] || fail "unexpected programs in bin/: $extra"
    extra=$(cd "$root" && ls | grep -v -x usr || true)
    [ -z "$extra" ] || fail "installed outside the prefix: $extra"
    local size
    for size in 16 22 24 32 48 64 128 256; do
        file "$usr/share/icons/hicolor/${size}x$size/apps/$BQ_APP_ID.png" | grep -q "PNG image data, $size x $size, 8-bit/color RGBA" ||
            fail "the ${size}x$size icon is not a $size x $size RGBA PNG"
    done
    grep -q '<path' "$usr/share/icons/hicolor/scalable/apps/$BQ_APP_ID.svg" || fail "the SVG icon draws no path"
}

desktop_value() {
    sed -n "s/^$1=//p" "$usr/share/applications/$BQ_APP_ID.desktop"
}

check_desktop_entry() {
    need desktop-file-validate
    local entry=$usr/share/applications/$BQ_APP_ID.desktop
    desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
    local key
    for key in Name GenericName Comment Exec Icon Categories Keywords StartupWMClass; do
        [ -n "$(desktop_value "$key")" ] || fail "the desktop entry has no $key"
    done
    [ "$(desktop_value Categories)" = "Utility;" ] || fail "Categories is $(desktop_value Categories)"
    [ -x "$usr/bin/$(desktop_value Exec)" ] || fail "Exec $(desktop_value Exec) is not an installed program"
    [ "$(desktop_value Icon)" = "$BQ_APP_ID" ] || fail "Icon is not the id"
    [ "$(desktop_value StartupWMClass)" = "$BQ_WINDOW_CLASS" ] || fail "StartupWMClass is not $BQ_WINDOW_CLASS"
}

check_metainfo() {
    need appstreamcli
    local info=$usr/share/metainfo/$BQ_APP_ID.metainfo.xml
    appstreamcli validate --no-net "$info" || fail "appstreamcli validate --no-net $info"
    grep -q "<id>$BQ_APP_ID</id>" "$info" || fail "the metainfo's id is not $BQ_APP_ID"
    grep -q "<launchable type=\"desktop-id\">$BQ_APP_ID.desktop</launchable>" "$info" ||
        fail "the metainfo does not launch the desktop entry"
    grep -q "<release version=\"$BQ_VERSION\"" "$info" || fail "the metainfo has no release $BQ_VERSION"
    # Every picture it shows is one of docs/screenshots.
    local image
    for image in $(sed -n 's|.*<image>.*/\([^/<]*\)</image>.*|\1|p' "$info"); do
        [ -f "$BQ_SOURCE_DIR/docs/screenshots/$image" ] || fail "screenshot $image is not in docs/screenshots"
    done
}

check_manpages() {
    need man
    local page text warnings
    for page in bramblequill bramblequill-forms; do
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "man $page warns: $warnings"
        text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$usr/share/man/man1/$page.1.gz" 2>/dev/null)
        local section
        for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES ENVIRONMENT; do
            grep -q "^$section" <<<"$text" || fail "man $page has no $section section"
        done
        grep -q -- "--version" <<<"$text" || fail "man $page does not give --version"
    done
    # The program's page describes every option its --help lists.
    text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$usr/share/man/man1/bramblequill.1.gz" 2>/dev/null)
    local option
    for option in $(env -u DISPLAY "$usr/bin/bramblequill" --help | grep -o -- '--[a-z-]*' | sort -u); do
        grep -q -E -- "^ +$option( |,|$)|, $option( |$)" <<<"$text" || fail "man bramblequill does not describe $option"
    done
    # The tool's page describes every command and option the tool itself lists.
    text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$usr/share/man/man1/bramblequill-forms.1.gz" 2>/dev/null)
    local commands word
    commands=$(sed -n '/^COMMANDS/,/^OPTIONS/p' <<<"$text")
    for word in $(tool_commands); do
        grep -q -E "^ +$word( |$)" <<<"$commands" || fail "man bramblequill-forms does not describe the command $word"
    done
    for word in $(tool_options); do
        grep -q -E -- "(^| )$word( |,|$)" <<<"$text" || fail "man bramblequill-forms does not describe $word"
    done
}

# complete_words WORD...: what the completion offers for the last word.
complete_words() {
    (
        set +eu
        # shellcheck disable=SC1090
        source "$usr/share/bash-completion/completions/bramblequill-forms"
        COMP_WORDS=(bramblequill-forms "$@")
        COMP_CWORD=$#
        COMPREPLY=()
        _bramblequill_forms
        printf '%s\n' "${COMPREPLY[@]}"
    ) | sort -u
}

check_completion() {
    # The first word is one of the tool's commands, every one of them.
    local offered listed
    offered=$(complete_words "" | grep -v -e '^--help$' -e '^--version$')
    listed=$(tool_commands)
    [ "$offered" = "$listed" ] || fail "completion offers $(echo $offered), the tool lists $(echo $listed)"
    # Each command's options are the tool's options for that command.
    local line command options
    while read -r line; do
        command=${line%% *}
        options=$(grep -o -- '--[a-z-]*' <<<"$line" | sort -u || true)
        offered=$(complete_words "$command" --)
        for option in $options; do
            grep -q -x -- "$option" <<<"$offered" || fail "completion of $command misses $option"
        done
    done < <("$usr/bin/bramblequill-forms" --help | sed -n 's/^  \([a-z-]* .*\)/\1/p')
    [ "$(complete_words update-csv F --form N --linking "")" = "$(printf 'id\nname\nnone')" ] ||
        fail "completion of --linking values"
}

check_tool() {
    local out
    out=$(env -u DISPLAY "$usr/bin/bramblequill-forms" --version) || fail "bramblequill-forms --version failed"
    [ "$out" = "bramblequill-forms $BQ_VERSION" ] || fail "bramblequill-forms --version says '$out'"
    out=$(env -u DISPLAY "$usr/bin/bramblequill" --version) || fail "bramblequill --version failed"
    [ "$out" = "bramblequill $BQ_VERSION" ] || fail "bramblequill --version says '$out'"
    out=$(env -u DISPLAY "$usr/bin/bramblequill" --help) || fail "bramblequill --help failed"
    grep -q "^Usage: bramblequill" <<<"$out" || fail "bramblequill --help: $out"
    # The installed program finds its help pages beside it, not in the sources.
    if [ -f "$BQ_SOURCE_DIR/resources/help/contents.txt" ]; then
        local help
        help=$(sed -n 's/^Help pages: //p' <<<"$out")
        [ "$help" = "$(cd "$usr/share/bramblequill/help" && pwd -P)" ] ||
            fail "the installed program reads its help pages from '$help', not $usr/share/bramblequill/help"
    fi
    # The installed tool works on its own, away from the build tree.
    local dir
    dir=$(mktemp -d)
    printf 'name,email\nAda,ada@example.org\n' >"$dir/people.csv"
    (cd "$dir" && XDG_DATA_HOME=$dir/data "$usr/bin/bramblequill-forms" import-csv people.csv --title T --url U \
        --into forms.dat >/dev/null) || fail "the installed tool's import-csv"
    out=$("$usr/bin/bramblequill-forms" show "$dir/forms.dat") || fail "the installed tool's show"
    grep -q "ada@example.org" <<<"$out" || fail "show does not give the imported value: $out"
    rm -rf "$dir"
}

check_program() {
    need Xvfb
    need xdotool
    local dir display xvfb program
    dir=$(mktemp -d)
    mkdir -m 700 "$dir/data" "$dir/config" "$dir/runtime"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
    xvfb=$!
    for _ in $(seq 100); do
        [ -s "$dir/display" ] && break
        sleep 0.1
    done
    display=:$(cat "$dir/display")
    env DISPLAY="$display" XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config" XDG_RUNTIME_DIR="$dir/runtime" \
        "$usr/bin/bramblequill" >"$dir/program.log" 2>&1 &
    program=$!
    # The window of the installed program carries the class the desktop entry names.
    local windows=""
    for _ in $(seq 150); do
        windows=$(DISPLAY=$display xdotool search --classname '^bramblequill$' 2>/dev/null || true)
        [ -n "$windows" ] && break
        kill -0 "$program" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$windows" ]; then
        fail "the installed program showed no window"
        cat "$dir/program.log" >&2
    else
        local class
        class=$(DISPLAY=$display xprop -id "$(head -n1 <<<"$windows")" WM_CLASS)
        [ "$class" = "WM_CLASS(STRING) = \"bramblequill\", \"$(desktop_value StartupWMClass)\"" ] ||
            fail "the window's $class does not match StartupWMClass=$(desktop_value StartupWMClass)"
    fi
    [ -d "$dir/data/bramblequill" ] || fail "the installed program made no data folder"
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    rm -rf "$dir"
}

check_package() {
    need cpack
    need dpkg-deb
    need lintian
    local dir
    dir=$(mktemp -d)
    local started=$SECONDS
    (cd "$BQ_BUILD_DIR" && cpack -G DEB -B "$dir" >"$dir/cpack.log" 2>&1) || { cat "$dir/cpack.log"; fail "cpack -G DEB"; }
    echo "cpack -G DEB took $((SECONDS - started)) s"
    local deb
    deb=$(ls "$dir"/bramblequill_*.deb 2>/dev/null | head -n1)
    if [ -z "$deb" ]; then
        fail "cpack made no bramblequill_*.deb"
        rm -rf "$dir"
        return
    fi
    # The package holds what the install rules install, under /usr.
    local listing f
    listing=$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./||')
    while read -r f; do
        grep -q -x "usr/$f" <<<"$listing" || fail "the package lacks /usr/$f"
    done < <(expected_files)
    ! grep -q -v '^usr/' <<<"$(grep . <<<"$listing")" || fail "the package has files outside /usr"
    dpkg-deb -c "$deb" | awk '{print $2}' | grep -q -v '^root/root$' && fail "files in the package not owned by root"
    [ "$(dpkg-deb -f "$deb" Version)" = "$BQ_VERSION" ] || fail "the package's version is not $BQ_VERSION"
    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    for lib in libqt6core6 libqt6widgets6 libqt6network6 libc6 qt6-qpa-plugins; do
        grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
    done
    dpkg-deb -f "$deb" Recommends | grep -q chromium || fail "the package does not recommend chromium"
    [ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3 ] || fail "the package has no long description"
    # Lintian finds no errors (warnings and notes are listed).
    lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports errors on $deb"
    rm -rf "$dir"
}

case ${1:-} in
stage) check_stage ;;
files) check_files ;;
desktop-entry) check_desktop_entry ;;
metainfo) check_metainfo ;;
manpages) check_manpages ;;
completion) check_completion ;;
tool) check_tool ;;
program) check_program ;;
package) check_package ;;
*)
    echo "usage: install_test.sh stage|files|desktop-entry|metainfo|manpages|completion|tool|program|package" >&2
    exit 2
    ;;
esac
[ "$failures" -eq 0 ]
