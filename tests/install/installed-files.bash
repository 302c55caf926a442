# The files an install holds, relative to its prefix, as the source tree
# says they should be: sourced by the install and package tests. The
# settings file is under etc/, which the package puts in /etc.
#   installed_files SOURCE_DIR
installed_files() {
    local source_dir=$1 doc=share/doc/korvel f page suffix=
    command -v gzip >/dev/null && suffix=.gz
    echo bin/korvel
    echo bin/korvel-sim
    echo $doc/README.md
    echo $doc/CONTRIBUTING.md
    echo $doc/copyright
    echo "$doc/changelog$suffix"
    echo lib/systemd/system/korvel.service
    echo lib/systemd/system/korvel@.service
    echo lib/sysusers.d/korvel.conf
    echo etc/korvel/korvel.conf
    for f in "$source_dir"/docs/*.md "$source_dir"/docs/example.cfg "$source_dir"/docs/korvel.conf "$source_dir"/docs/demo-line.scn; do
        echo "$doc/docs/${f##*/}"
    done
    for f in "$source_dir"/docs/screens/*.svg "$source_dir"/docs/screens/*.png; do echo "$doc/docs/screens/${f##*/}"; done
    for f in "$source_dir"/examples/*; do echo "$doc/examples/${f##*/}"; done
    # The manual pages are built only where scdoc is, and compressed where gzip is.
    if command -v scdoc >/dev/null; then
        for f in "$source_dir"/docs/man/*.scd; do
            page=$(basename "$f" .scd)
            echo "share/man/man${page##*.}/$page$suffix"
        done
    fi
}
