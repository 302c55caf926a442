#!/usr/bin/env bash
# examples/99-korvel-modem.rules: `udevadm verify` accepts it where udevadm
# has that command; in any case every rule line is a list of KEY op "value"
# items of keys udev knows, matches with == and assignments with = or +=,
# and the rule both keeps ModemManager off and names the device /dev/modem.
#   tests/examples/udev_rule.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
rules=$1/examples/99-korvel-modem.rules
fail() { echo "FAIL: $*" >&2; exit 1; }

if command -v udevadm >/dev/null && udevadm verify --help >/dev/null 2>&1; then
    udevadm verify "$rules" || fail "udevadm verify"
else
    echo "udevadm verify is not available: the rule is checked by its form only"
fi

match_keys='ACTION|SUBSYSTEM|SUBSYSTEMS|KERNEL|KERNELS|DRIVER|DRIVERS|ATTR\{[A-Za-z_]+\}|ATTRS\{[A-Za-z_]+\}|ENV\{[A-Za-z_]+\}'
assign_keys='ENV\{[A-Za-z_]+\}|SYMLINK|GROUP|MODE|OWNER|TAG'
rule_lines=0
while IFS= read -r line; do
    case $line in ''|'#'*) continue ;; esac
    rule_lines=$((rule_lines + 1))
    rest=$line
    while [ -n "$rest" ]; do
        if [[ $rest =~ ^($match_keys)(==|!=)\"[^\"]*\"(,\ |$) ]] ||
           [[ $rest =~ ^($assign_keys)(=|\+=)\"[^\"]*\"(,\ |$) ]]; then
            rest=${rest:${#BASH_REMATCH[0]}}
        else
            fail "not a udev rule item: $rest"
        fi
    done
    grep -qF 'ENV{ID_MM_DEVICE_IGNORE}="1"' <<<"$line" || fail "the rule does not keep ModemManager off"
    grep -qF 'SYMLINK+="modem"' <<<"$line" || fail "the rule does not name the device /dev/modem"
    grep -qF 'SUBSYSTEM=="tty"' <<<"$line" || fail "the rule does not match the tty device"
done < "$rules"
[ "$rule_lines" = 1 ] || fail "$rule_lines rule lines, not one"
echo ok
