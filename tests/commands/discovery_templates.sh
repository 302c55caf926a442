#!/usr/bin/env bash
# The templates that discovery hands to the home-automation side, rendered
# as it renders them (Jinja, with the message's JSON as value_json) against
# every message korvel publishes on each entity's state topic, in the MQTT
# scenarios with and without call screening: each renders with no key
# missing; a binary sensor and a switch give their payload_on or
# payload_off; the last caller is the last call's number; the call event
# is one of its event types, "blocked" for a call whose line was taken;
# the count of blocked calls is a number.
#   tests/commands/discovery_templates.sh SOURCE_DIR BUILD_DIR KORVEL
set -euo pipefail
source_dir=$1
sim=$2/korvel-sim
/usr/bin/python3 -c 'import jinja2' 2>/dev/null || { echo "SKIP: python3-jinja2 is not installed"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-templates-XXXXXX")
trap 'rm -rf "$work"' EXIT

for scenario in mqtt_call mqtt_screening_commands; do
    "$sim" --dir "$work/$scenario" "$source_dir/tests/scenarios/$scenario.scn" >"$work/$scenario.transcript"
    /usr/bin/python3 - "$work/$scenario.transcript" <<'PY'
import json, re, sys
import jinja2

name = sys.argv[1]
messages = []
for line in open(name, encoding="utf-8"):
    m = re.match(r"^\S+ MQTT (\S+) (.*)$", line.rstrip("\n"))
    if m:
        messages.append((m.group(1), m.group(2)))
configs = {t: json.loads(p) for t, p in messages if t.startswith("homeassistant/") and p.startswith("{")}
if not configs:
    sys.exit(f"FAIL: {name}: no discovery")
env = jinja2.Environment(undefined=jinja2.StrictUndefined)
seen_blocked = False
for topic, config in configs.items():
    component, obj = topic.split("/")[1], topic.split("/")[3]
    payloads = []
    for t, p in messages:
        if t == config.get("state_topic"):
            try:
                payloads.append(json.loads(p))
            except ValueError:
                pass  # a plain ON or OFF, which no template reads
    for key in ("value_template", "json_attributes_template"):
        if key not in config:
            continue
        if not payloads:
            sys.exit(f"FAIL: {name}: {obj}: no message on {config['state_topic']}")
        template = env.from_string(config[key])
        for value in payloads:
            where = f"{name}: {obj} {key} of {json.dumps(value)[:200]}"
            try:
                out = template.render(value_json=value)
            except jinja2.UndefinedError as e:
                sys.exit(f"FAIL: {where}: {e}")
            if key == "json_attributes_template":
                if not isinstance(json.loads(out), dict):
                    sys.exit(f"FAIL: {where}: {out}")
            elif component in ("binary_sensor", "switch"):
                if out not in (config["payload_on"], config["payload_off"]):
                    sys.exit(f"FAIL: {where}: {out!r}")
            elif component == "event":
                event = json.loads(out)
                if event.get("event_type") not in config["event_types"]:
                    sys.exit(f"FAIL: {where}: {out}")
                taken = value.get("screening") == "blocked" and not value.get("screening-log-only")
                if (event["event_type"] == "blocked") != taken or event.get("number") != value.get("number"):
                    sys.exit(f"FAIL: {where}: {out}")
                seen_blocked |= taken
            elif obj == "last_caller":
                last = value.get("last-call")
                if out != (last["number"] if last else ""):
                    sys.exit(f"FAIL: {where}: {out!r}")
            elif obj == "calls_blocked_today":
                if out != str(value["blocked-today"]):
                    sys.exit(f"FAIL: {where}: {out!r}")
if "screening" in name and not seen_blocked:
    sys.exit(f"FAIL: {name}: no blocked call reached the event")
PY
done
echo ok
