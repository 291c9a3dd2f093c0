"""A printer that refuses every firmware update: with the scenario key
firmware_reject set to a non-zero result, each command 26 part is checked
and recorded as usual but installs nothing, and the job's answer 48 carries
that result. 0 (the default) leaves the firmware module's behaviour as it is.

Scenario key (readable and settable over the admin socket):
  firmware_reject   the 48 result of every firmware job, 0 for none
"""

import firmware

DEFAULTS = {"firmware_reject": 0}


def register(registry):
    for key, value in DEFAULTS.items():
        registry.scenario_default(key, value)
    earlier = []

    def rejecting_part(ctx, code, payload):
        result = ctx.scenario.get("firmware_reject", 0)
        if not result:
            return earlier[0](ctx, code, payload)
        parsed, problem = firmware.check_part(payload)
        record = {"job": ctx.job.job_id, "size": len(payload), "ok": False,
                  "problem": problem or "rejected by the scenario"}
        if parsed is not None:
            part_type, version, data = parsed
            record.update({"type": part_type, "version": version, "size": len(data)})
        ctx.scenario.setdefault("firmware_parts", []).append(record)
        for answer in ctx.answers:
            if answer.code == firmware.MAINTENANCE_ANSWER:
                answer.set_result(result)
        return None

    earlier.append(registry.job_command(firmware.FIRMWARE_REQUEST, rejecting_part))
