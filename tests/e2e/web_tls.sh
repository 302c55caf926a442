#!/usr/bin/env bash
# The web page over HTTPS with a login: korvel --headless monitors a
# simulated line with tls-cert-file, tls-key-file and password-file; the
# page answers only over TLS, and only with the login, whose password no
# answer holds; a key that is not the certificate's is said at the start.
set -euo pipefail
korvel=$(readlink -f "$1")
work=$(mktemp -d)
pid=''
cleanup() { if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$work"
export HOME="$work" XDG_STATE_HOME="$work/state"
if ! command -v openssl >/dev/null || ! command -v curl >/dev/null; then echo "no openssl or curl: skipped"; exit 0; fi

openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 -subj /CN=localhost 2>/dev/null
openssl req -x509 -newkey rsa:2048 -nodes -keyout other.pem -out other-cert.pem -days 2 -subj /CN=other 2>/dev/null
chmod 600 key.pem other.pem
printf 's3cret-page\n' >pw && chmod 600 pw
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'modem COM1 no-ri\n' >line.scn
conf() {
    cat >korvel.conf <<CONF
[ports]
COM1 = "sim:$work/line.scn"

[line]
ring-source = "words"

[web]
listen = "127.0.0.1:$port"
password-file = "$work/pw"
tls-cert-file = "$work/cert.pem"
tls-key-file = "$work/$1"
CONF
}

conf key.pem
KORVEL_CONF="$work/korvel.conf" "$korvel" --headless /G:M >out 2>err &
pid=$!
for _ in $(seq 100); do curl -sk "https://127.0.0.1:$port/" -o /dev/null && break; sleep 0.1; done
code=$(curl -sk -o body -w '%{http_code}' "https://127.0.0.1:$port/api/state")
[ "$code" = 401 ] || fail "without the login the page answered $code"
grep -q 's3cret' body && fail "the refusal holds the password"
code=$(curl -sk -o body -w '%{http_code}' -u korvel:wrong "https://127.0.0.1:$port/api/state")
[ "$code" = 401 ] || fail "a wrong password was answered $code"
code=$(curl -sk -o body -w '%{http_code}' -u korvel:s3cret-page "https://127.0.0.1:$port/api/state")
[ "$code" = 200 ] || fail "the login was answered $code"
grep -q '"monitoring"' body || fail "the state over TLS: $(cat body)"
curl -sk -D headers -o /dev/null -u korvel:s3cret-page "https://127.0.0.1:$port/api/session"
grep -qi '^set-cookie: korvel-session=.*; Secure' headers || fail "the session's cookie over TLS is not Secure"
curl -s --max-time 5 -o /dev/null "http://127.0.0.1:$port/api/state" && fail "the TLS port answered plain HTTP"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=''
grep -q 's3cret' out err && fail "the password was written out"

# A key that is not the certificate's: said at the start, and monitoring goes on.
conf other.pem
KORVEL_CONF="$work/korvel.conf" timeout 20 "$korvel" --headless /G:M >out 2>err &
pid=$!
for _ in $(seq 100); do grep -q 'web:' err && break; sleep 0.1; done
grep -qE "korvel: web: tls-key-file $work/other.pem(: .*key values mismatch| is not the key of tls-cert-file)" err ||
    fail "a key of another certificate: $(cat err)"
echo "ok"
