"""The Solid waste topic's capabilities in plain Python: the Dulong heating value, the moisture of
a mixture, generation and collection, landfill life and landfill gas, the same checks and formulas
in the same order."""
import math

from cpython_roads.road import Road, check_fraction, check_nonnegative, check_positive

SECONDS_PER_DAY = 86400.0
SECONDS_PER_YEAR = 31557600.0


def dulong_heating_value(C, H, O, S, N):
    for name, value in (("C", C), ("H", H), ("O", O), ("S", S), ("N", N)):
        check_fraction(name, value, False, False)
    total = (((C + H) + O) + S) + N
    if not (total <= 1.0 + 1e-12):
        raise ValueError("the mass fractions cannot add to more than 1")
    if not (0 < C):
        raise ValueError("the waste must contain carbon")
    a = (337.0 * C) * 100
    b = 1419.0 * ((H * 100) - ((O * 100) / 8.0))
    hhv = a + b
    hhv = hhv + ((93.0 * S) * 100)
    hhv = hhv + ((23.0 * N) * 100)
    if not (0 < hhv):
        raise ValueError("the composition gives no positive heating value")
    return {"HHV": hhv * 1000.0, "HHV_kJ_per_kg": hhv, "HHV_MJ_per_kg": hhv / 1000.0}


def waste_moisture_content(m, w):
    if not (len(m) == len(w) and 1 <= len(m)):
        raise ValueError("give one moisture fraction per component mass")
    for x in m:
        if not (math.isfinite(x) and 0 <= x):
            raise ValueError("every mass must be zero or positive")
    for f in w:
        if not (math.isfinite(f) and 0 <= f < 1):
            raise ValueError("every moisture fraction must lie between 0 and 1")
    total = math.fsum(m)
    if not (0 < total):
        raise ValueError("the total mass must be positive")
    water = math.fsum([m_i * w_i for m_i, w_i in zip(m, w)])
    dry = total - water
    return {"moisture_wet": water / total, "dry_mass": dry, "moisture_dry": water / dry}


def solid_waste_generation(pop, rate, rho, Vt):
    if not (isinstance(pop, int) and 1 <= pop):
        raise ValueError("the population must be a whole number of at least 1")
    check_positive("rate, rho and Vt", (rate, rho, Vt))
    m = pop * rate
    V = m / rho
    trucks = math.ceil((V / Vt) - 1e-12)
    return {"m": m / SECONDS_PER_DAY, "m_kg_per_day": m, "m_t_per_year": (m * 365.0) / 1000.0,
            "V_m3_per_day": V, "trucks_per_day": trucks}


def landfill_life(capacity, M, rho, cover, g):
    check_positive("capacity, M and rho", (capacity, M, rho))
    if not (0.0 <= cover <= 1.0):
        raise ValueError("the cover ratio must lie between 0 and 1")
    if not (0.0 <= g <= 0.2):
        raise ValueError("the growth rate must lie between 0 and 20 % a year")
    V0 = ((M * SECONDS_PER_YEAR) / rho) * (1.0 + cover)
    if g == 0:
        life = capacity / V0
    else:
        filled = (capacity * g) / V0
        numerator, denominator = math.log1p(filled), math.log1p(g)
        life = capacity / V0 if numerator == filled and denominator == g else numerator / denominator
    return {"V_first_year": V0, "life_years": life}


def landfill_gas_generation(M, L0, k, tc, t):
    check_positive("M, L0, k and tc", (M, L0, k, tc))
    check_nonnegative("the time t", (t,))
    te = min(t, tc)
    Q = (M * L0) * (math.exp(-k * (t - te)) * -math.expm1(-k * te))
    if t <= tc:
        V = (M * L0) * (t - (-math.expm1(-k * t) / k))
    else:
        V = (M * L0) * (tc - ((math.exp(-k * (t - tc)) * -math.expm1(-k * tc)) / k))
    return {"Q_CH4": Q, "Q_CH4_m3_per_year": Q * SECONDS_PER_YEAR, "V_CH4": V, "Q_LFG": 2.0 * Q}


ROADS = {
    "enveng_dulong_heating_value": Road(
        request=('{"key": "enveng_dulong_heating_value", "inputs": {"C": 0.48, "H": 0.064, "O": 0.376, '
                 '"S": 0.004, "N": 0.008}}'),
        units={"C": "", "H": "", "O": "", "S": "", "N": ""}, body=dulong_heating_value),
    "enveng_landfill_gas_generation": Road(
        request=('{"key": "enveng_landfill_gas_generation", "inputs": {"M": "3.16881 kg/s", '
                 '"L0": "0.1 m^3/kg", "k": "1.5844e-09 1/s", "tc": "6.31152e+08 s", "t": "7.8894e+08 s"}}'),
        units={"M": "kg/s", "L0": "m^3/kg", "k": "1/s", "tc": "s", "t": "s"}, body=landfill_gas_generation),
    "enveng_landfill_life": Road(
        request=('{"key": "enveng_landfill_life", "inputs": {"capacity": "2e+06 m^3", "M": "1.5844 kg/s", '
                 '"rho": "600 kg/m^3", "cover": 0.25, "g": 0}}'),
        units={"capacity": "m^3", "M": "kg/s", "rho": "kg/m^3", "cover": "", "g": ""}, body=landfill_life),
    "enveng_solid_waste_generation": Road(
        request=('{"key": "enveng_solid_waste_generation", "inputs": {"pop": 50000, "rate": 1.5, '
                 '"rho": "400 kg/m^3", "Vt": "15 m^3"}}'),
        units={"rate": "", "rho": "kg/m^3", "Vt": "m^3"}, body=solid_waste_generation),
    "enveng_waste_moisture_content": Road(
        request=('{"key": "enveng_waste_moisture_content", "inputs": {"m": [40.0, 25.0, 15.0, 20.0], '
                 '"w": [0.7, 0.06, 0.02, 0.2]}}'),
        units={}, body=waste_moisture_content),
}
