"""The Noise topic's capabilities in plain Python: decibel arithmetic, propagation and the
time-weighted levels, the same checks and formulas in the same order."""
import math

from cpython_roads.road import Road, check_positive


def check_sound_level(values, names):
    for v in values:
        if not (math.isfinite(v) and -50.0 <= v <= 250.0):
            raise ValueError(names + " must be a sound level in dB between -50 and 250")


def decibel_addition(L):
    if not (2 <= len(L)):
        raise ValueError("give at least two levels")
    check_sound_level(L, "every level")
    L_total = 10.0 * math.log10(math.fsum([10.0 ** (x / 10.0) for x in L]))
    return {"L_total": L_total}


def background_noise_correction(Lt, Lb):
    check_sound_level((Lt, Lb), "Lt and Lb")
    if not (Lb < Lt):
        raise ValueError("the total level must exceed the background level")
    total = 10.0 ** (Lt / 10.0)
    background = 10.0 ** (Lb / 10.0)
    return {"L_source": 10.0 * math.log10(total - background)}


def sound_power_to_pressure(Lw, r, Qd):
    check_sound_level((Lw,), "Lw")
    check_positive("r and the directivity Qd", (r, Qd))
    sphere = ((4.0 * math.pi) * r) * r
    return {"Lp": Lw + (10.0 * math.log10(Qd / sphere))}


def noise_distance_attenuation(L1, r1, r2, source):
    check_sound_level((L1,), "L1")
    check_positive("r1 and r2", (r1, r2))
    if source not in ("point", "line"):
        raise ValueError("source: point or line")
    factor = 20.0 if source == "point" else 10.0
    return {"L2": L1 - (factor * math.log10(r2 / r1))}


def equivalent_sound_level(L, t):
    if not (len(L) == len(t) and 1 <= len(L)):
        raise ValueError("give one duration per level")
    check_sound_level(L, "every level")
    for x in t:
        if not (math.isfinite(x) and 0 <= x):
            raise ValueError("durations must be zero or positive")
    T = math.fsum(t)
    if not (0 < T):
        raise ValueError("the total duration must be positive")
    weighted = [ti * 10.0 ** (Li / 10.0) for Li, ti in zip(L, t)]
    return {"Leq": 10.0 * math.log10(math.fsum(weighted) / T)}


def hour_penalty(h, metric):
    if metric == "ldn":
        return 10.0 if (h < 7 or 22 <= h) else 0.0
    if h < 7 or 23 <= h:
        return 10.0
    if 19 <= h:
        return 5.0
    return 0.0


def day_night_level(L, metric):
    if len(L) != 24:
        raise ValueError("give 24 hourly levels, starting with the hour from midnight to 01:00")
    check_sound_level(L, "every level")
    if metric not in ("ldn", "lden"):
        raise ValueError("metric: ldn or lden")
    total = 0.0
    for h, Lh in enumerate(L):
        total += 10.0 ** ((Lh + hour_penalty(h, metric)) / 10.0)
    return {"L": 10.0 * math.log10(total / 24.0)}


def occupational_noise_dose(L, hours):
    if not (len(L) == len(hours) and 1 <= len(L)):
        raise ValueError("give one exposure time per level")
    check_sound_level(L, "every level")
    for x in hours:
        if not (math.isfinite(x) and 0 <= x):
            raise ValueError("exposure times must be zero or positive")
    D = 0.0
    for Li, Ci in zip(L, hours):
        if 80.0 <= Li:
            T = 8.0 / 2.0 ** ((Li - 90.0) / 5.0)
            D += Ci / T
    D = D * 100.0
    if not (0 < D):
        raise ValueError("no exposure at or above 80 dBA: the dose is zero")
    TWA = (16.61 * math.log10(D / 100.0)) + 90.0
    return {"dose_percent": D, "TWA": TWA}


ROADS = {
    "enveng_background_noise_correction": Road(
        request='{"key": "enveng_background_noise_correction", "inputs": {"Lt": 85, "Lb": 80}}',
        units={"Lt": "", "Lb": ""}, body=background_noise_correction),
    "enveng_day_night_level": Road(
        request=('{"key": "enveng_day_night_level", "inputs": {"L": [50.0, 50.0, 50.0, 50.0, 50.0, 50.0, '
                 '50.0, 65.0, 65.0, 65.0, 65.0, 65.0, 65.0, 65.0, 65.0, 65.0, 65.0, 65.0, 65.0, 60.0, 60.0, '
                 '60.0, 55.0, 55.0], "metric": "ldn"}}'),
        units={}, body=day_night_level),
    "enveng_decibel_addition": Road(
        request='{"key": "enveng_decibel_addition", "inputs": {"L": [85.0, 85.0]}}',
        units={}, body=decibel_addition),
    "enveng_equivalent_sound_level": Road(
        request=('{"key": "enveng_equivalent_sound_level", "inputs": {"L": [70.0, 85.0, 60.0], "t": [4.0, '
                 '1.0, 3.0]}}'),
        units={}, body=equivalent_sound_level),
    "enveng_noise_distance_attenuation": Road(
        request=('{"key": "enveng_noise_distance_attenuation", "inputs": {"L1": 90, "r1": "10 m", '
                 '"r2": "80 m", "source": "point"}}'),
        units={"L1": "", "r1": "m", "r2": "m"}, body=noise_distance_attenuation),
    "enveng_occupational_noise_dose": Road(
        request=('{"key": "enveng_occupational_noise_dose", "inputs": {"L": [90.0, 95.0, 85.0], '
                 '"hours": [4.0, 2.0, 2.0]}}'),
        units={}, body=occupational_noise_dose),
    "enveng_sound_power_to_pressure": Road(
        request='{"key": "enveng_sound_power_to_pressure", "inputs": {"Lw": 110, "r": "20 m", "Qd": 2}}',
        units={"Lw": "", "r": "m", "Qd": ""}, body=sound_power_to_pressure),
}
