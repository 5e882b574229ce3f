#!/usr/bin/env bash
# Adds a user, starts the stand-in on a free port with its control requests, asks a base's clock
# and the calls, stops it with SIGTERM: it must answer and exit with status 0.
set -euo pipefail
standin="$1"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
: > "$root/demo.s3db"
printf 'mot de passe\n' | "$standin" --root "$root" --add-user alice
grep -q '"LogonName": "alice"' "$root/users.json"
if grep -q 'mot de passe' "$root/users.json"; then
  echo "the password is stored in the clear"
  exit 1
fi
coproc STANDIN { exec "$standin" --root "$root" --port 0 --control; }
pid=$STANDIN_PID
read -r -t 30 line <&"${STANDIN[0]}"
port="${line##*:}"
for path in /demo/TimeStamp /_control/calls; do
  exec 3<>"/dev/tcp/127.0.0.1/$port"
  printf 'GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' "$path" >&3
  read -r -t 30 status <&3
  exec 3<&-
  if [[ "$status" != "HTTP/1.1 200"* ]]; then
    echo "unexpected answer to $path: $status"
    kill -TERM "$pid"
    exit 1
  fi
done
kill -TERM "$pid"
wait "$pid"
