"""The Water quality topic's capabilities in plain Python: BOD and its rate fit, the
Streeter-Phelps sag, reaeration and saturation, theoretical oxygen demand, mixing, lakes and rivers,
the same checks and formulas in the same order."""
import math

from cpython_roads.road import Road, bisect, check_fraction, check_nonnegative, check_positive

SECONDS_PER_DAY = 86400.0
SECONDS_PER_YEAR = 31557600.0
KELVIN_AT_ZERO_C = 273.15
O2_MOLAR_MASS = 31.9988
MILLI = 0.001
ATOMIC_MASSES = {"C": 12.0107, "H": 1.00794, "O": 15.9994, "N": 14.0067, "S": 32.065, "Ca": 40.078,
                 "Mg": 24.305}
REAERATION_FORMULAS = {"o_connor_dobbins": (3.93, 0.5, 1.5), "churchill": (5.026, 1.0, 1.67),
                       "owens_gibbs": (5.32, 0.67, 1.85)}


def check_streeter_phelps(kd, ka, L0, D0, DOsat):
    check_positive("kd, ka, L0 and DOsat", (kd, ka, L0, DOsat))
    check_nonnegative("the initial deficit D0", (D0,))


def rates_equal(kd, ka):
    return abs(ka - kd) <= 1e-9 * ka


def ultimate_bod(BOD_t, k, t):
    check_positive("BOD_t, k and t", (BOD_t, k, t))
    L0 = BOD_t / -math.expm1(-k * t)
    return {"L0": L0, "L0_mgL": L0 * 1000.0}


def bod_exerted(L0, k, t):
    check_positive("L0 and k", (L0, k))
    check_nonnegative("the time t", (t,))
    L_t = L0 * math.exp(-k * t)
    BOD_t = L0 * -math.expm1(-k * t)
    return {"BOD_t": BOD_t, "L_t": L_t, "BOD_t_mgL": BOD_t * 1000.0}


def bod_dilution_test(D1, D2, P, B1=None, B2=None, f=None):
    check_nonnegative("D1 and D2", (D1, D2))
    check_fraction("the sample fraction P", P, True, False)
    if not (D2 < D1):
        raise ValueError("the oxygen must fall during incubation (D1 > D2)")
    given = (B1 is not None, B2 is not None, f is not None)
    if not (all(given) or not any(given)):
        raise ValueError("a seeded test needs B1, B2 and the seed fraction f together")
    seed_correction = 0.0
    if all(given):
        check_nonnegative("B1 and B2", (B1, B2))
        check_fraction("the seed fraction f", f, False, False)
        seed_correction = (B1 - B2) * f
    BOD = ((D1 - D2) - seed_correction) / P
    if not (0 < BOD):
        raise ValueError("the seed correction exceeds the oxygen used: no BOD can be stated")
    return {"BOD": BOD, "BOD_mgL": BOD * 1000.0}


def bod_best_l0(k, t, y):
    num = 0.0
    den = 0.0
    for ti, yi in zip(t, y):
        f = 1.0 - math.exp(-k * ti)
        num = num + yi * f
        den = den + f * f
    return num / den


def bod_stationarity(k, t, y):
    L0 = bod_best_l0(k, t, y)
    g = 0.0
    for ti, yi in zip(t, y):
        r = yi - L0 * (1.0 - math.exp(-k * ti))
        g = g + (r * ti) * math.exp(-k * ti)
    return g


def bod_rate_fit(t, y):
    if not (len(t) == len(y) and 3 <= len(t)):
        raise ValueError("give at least three times and as many BOD values")
    for t_i in t:
        if not (math.isfinite(t_i) and 0 < t_i):
            raise ValueError("every time must be positive (days)")
    for y_i in y:
        if not (math.isfinite(y_i) and 0 < y_i):
            raise ValueError("every BOD value must be positive (mg/L)")
    if len(set(t)) != len(t):
        raise ValueError("the times must be distinct")
    rates = [0.001 * 20000.0 ** (i / 400) for i in range(401)]
    g = [bod_stationarity(k, t, y) for k in rates]
    brackets = [i for i in range(400) if (0 < g[i]) != (0 < g[i + 1])]
    if len(brackets) != 1:
        raise ValueError("the data do not determine one first-order rate constant between 0.001 and 20 per day")
    i = brackets[0]
    k = bisect(lambda r: bod_stationarity(r, t, y), rates[i], rates[i + 1], 500)
    L0 = bod_best_l0(k, t, y)
    rss = 0.0
    for t_j, y_j in zip(t, y):
        rss = rss + (y_j - L0 * (1.0 - math.exp(-k * t_j))) ** 2
    return {"k": k / SECONDS_PER_DAY, "k_per_day": k, "L0": L0 * MILLI, "L0_mgL": L0, "rss": rss}


def streeter_phelps_deficit(kd, ka, L0, D0, t, DOsat):
    check_streeter_phelps(kd, ka, L0, D0, DOsat)
    check_nonnegative("the travel time t", (t,))
    if rates_equal(kd, ka):
        D = ((kd * L0) * t + D0) * math.exp(-kd * t)
    else:
        gap = abs(ka - kd)
        scale = (kd * L0) / gap
        D = scale * (math.exp(-min(kd, ka) * t) * -math.expm1(-gap * t)) + D0 * math.exp(-ka * t)
    if not (D <= DOsat):
        raise ValueError("the computed deficit exceeds saturation: the river turns anaerobic and the model no "
                         "longer holds")
    return {"D": D, "DO": DOsat - D, "D_mgL": D * 1000.0, "DO_mgL": (DOsat - D) * 1000.0}


def streeter_phelps_critical_point(kd, ka, L0, D0, DOsat):
    check_streeter_phelps(kd, ka, L0, D0, DOsat)
    initial_slope = (kd * L0) - (ka * D0)
    if initial_slope <= 0:
        t_c = 0.0
    elif rates_equal(kd, ka):
        t_c = (1.0 - D0 / L0) / kd
    else:
        argument = (ka / kd) * (1.0 - ((D0 * (ka - kd)) / (kd * L0)))
        if argument < 0.5:
            t_c = math.log(argument) / (ka - kd)
        else:
            t_c = math.log1p(((ka - kd) / kd) * (initial_slope / (kd * L0))) / (ka - kd)
    if t_c == 0.0:
        D_c = D0
    else:
        D_c = ((kd / ka) * L0) * math.exp(-kd * t_c)
    if not (D_c <= DOsat):
        raise ValueError("the critical deficit exceeds saturation: the river turns anaerobic and the model no "
                         "longer holds")
    return {"t_c": t_c, "t_c_days": t_c / SECONDS_PER_DAY, "D_c": D_c, "DO_min": DOsat - D_c,
            "DO_min_mgL": (DOsat - D_c) * 1000.0}


def oxygen_sag_distance(kd, ka, L0, D0, x, v, DOsat):
    check_positive("the river velocity v", (v,))
    check_nonnegative("the distance x", (x,))
    outputs = streeter_phelps_deficit(kd, ka, L0, D0, x / v, DOsat)
    outputs["t"] = x / v
    return outputs


def reaeration_coefficient(method, u, H):
    if method not in REAERATION_FORMULAS:
        raise ValueError("method: o_connor_dobbins, churchill or owens_gibbs")
    check_positive("u and H", (u, H))
    a, b, c = REAERATION_FORMULAS[method]
    ka_per_day = (a * u ** b) / H ** c
    return {"ka": ka_per_day / SECONDS_PER_DAY, "ka_per_day": ka_per_day}


def do_saturation(T, S):
    K0 = KELVIN_AT_ZERO_C
    if not (K0 <= T <= K0 + 40.0):
        raise ValueError("the formula holds between 0 and 40 degC")
    if not (0.0 <= S <= 40.0):
        raise ValueError("the salinity must lie between 0 and 40 g/kg")
    ln_C = -139.34411
    ln_C = ln_C + 1.575701e5 / T
    ln_C = ln_C - 6.642308e7 / T ** 2
    ln_C = ln_C + 1.2438e10 / T ** 3
    ln_C = ln_C - 8.621949e11 / T ** 4
    ln_C = ln_C - S * ((1.7674e-2 - 10.754 / T) + 2140.7 / T ** 2)
    C_mgL = math.exp(ln_C)
    return {"DOsat": C_mgL * MILLI, "DOsat_mgL": C_mgL}


def rate_constant_temperature(k20, theta, T):
    check_positive("k20 and theta", (k20, theta))
    if not (0.9 < theta < 1.2):
        raise ValueError("theta must lie between 0.9 and 1.2 (typical 1.024 to 1.135)")
    K0 = KELVIN_AT_ZERO_C
    if not (K0 - 5.0 <= T <= K0 + 60.0):
        raise ValueError("the temperature must lie between -5 and 60 degC")
    kT = k20 * theta ** (T - (K0 + 20.0))
    return {"kT": kT, "kT_per_day": kT * SECONDS_PER_DAY}


def parse_formula(formula):
    s = formula.strip().replace(" ", "")
    if not (0 < len(s)):
        raise ValueError("give a molecular formula such as C6H12O6")
    counts = {}
    i = 0
    while i < len(s):
        if not ("A" <= s[i] <= "Z"):
            raise ValueError("the formula may contain only element symbols and counts (C, H, O, N)")
        symbol = s[i]
        i += 1
        if i < len(s) and "a" <= s[i] <= "z":
            symbol += s[i]
            i += 1
        start = i
        while i < len(s) and "0" <= s[i] <= "9":
            i += 1
        count = int(s[start:i]) if start < i else 1
        if symbol not in ("C", "H", "O", "N"):
            raise ValueError("only C, H, O and N are allowed")
        counts[symbol] = counts.get(symbol, 0) + count
    if not (0 < counts.get("C", 0) and 0 < counts.get("H", 0)):
        raise ValueError("the compound must contain carbon and hydrogen")
    return counts.get("C", 0), counts.get("H", 0), counts.get("O", 0), counts.get("N", 0)


def theoretical_oxygen_demand(formula, nitrification):
    a, b, c, d = parse_formula(formula)
    if nitrification not in ("yes", "no"):
        raise ValueError("nitrification: yes or no")
    if not (3 * d <= b):
        raise ValueError("too little hydrogen to form ammonia from the nitrogen")
    n = a + b / 4.0 - c / 2.0 - 0.75 * d
    if nitrification == "yes":
        n = n + 2.0 * d
    else:
        n = n + 0.0
    if not (0 < n):
        raise ValueError("the compound needs no oxygen to be oxidised")
    m = ATOMIC_MASSES
    M = a * m["C"] + b * m["H"] + c * m["O"] + d * m["N"]
    return {"thod": (n * O2_MOLAR_MASS) / M, "o2_per_mol": n, "molar_mass": M}


def mixing_two_streams(Qw, Cw, Qr, Cr):
    check_positive("the flows Qw and Qr", (Qw, Qr))
    check_nonnegative("the concentrations Cw and Cr", (Cw, Cr))
    C = (Qw * Cw + Qr * Cr) / (Qw + Qr)
    return {"C": C, "C_mgL": C * 1000.0, "Q": Qw + Qr}


def mixing_several_streams(Q, C):
    if not (len(Q) == len(C) and 2 <= len(Q)):
        raise ValueError("give at least two flows and as many concentrations")
    for q in Q:
        if not (math.isfinite(q) and 0 < q):
            raise ValueError("every flow must be positive")
    for c in C:
        if not (math.isfinite(c) and 0 <= c):
            raise ValueError("every concentration must be zero or positive")
    Q_total = 0.0
    load = 0.0
    for q, c in zip(Q, C):
        Q_total += q
        load += q * c
    return {"C_mix": load / Q_total, "Q_total": Q_total}


def pollutant_load(Q, C):
    check_positive("the flow Q", (Q,))
    check_nonnegative("the concentration C", (C,))
    W = Q * C
    return {"W": W, "W_kg_per_day": W * SECONDS_PER_DAY, "W_t_per_year": (W * SECONDS_PER_YEAR) / 1000.0}


def lake_steady_state(W, Q, k, V):
    check_positive("W, Q and V", (W, Q, V))
    check_nonnegative("the decay constant k", (k,))
    C = W / (Q + k * V)
    return {"C": C, "C_mgL": C * 1000.0, "tau": V / Q}


def lake_transient(W, Q, k, V, C0, t):
    check_positive("W, Q and V", (W, Q, V))
    check_nonnegative("k, C0 and t", (k, C0, t))
    C_ss = W / (Q + k * V)
    e = math.exp(-(Q / V + k) * t)
    C = C_ss + (C0 - C_ss) * e
    return {"C": C, "C_mgL": C * 1000.0, "C_ss": C_ss}


def river_first_order_decay(C0, k, x, u):
    check_positive("C0, k and u", (C0, k, u))
    check_nonnegative("the distance x", (x,))
    C = C0 * math.exp((-k * x) / u)
    return {"C": C, "C_mgL": C * 1000.0, "t": x / u, "fraction_remaining": C / C0}


ROADS = {
    "enveng_bod_dilution_test": Road(
        request=('{"key": "enveng_bod_dilution_test", "inputs": {"D1": "0.0085 kg/m^3", "D2": "0.004 kg/m^3", '
                 '"P": 0.05}}'),
        units={"D1": "kg/m^3", "D2": "kg/m^3", "P": ""}, body=bod_dilution_test),
    "enveng_bod_exerted": Road(
        request=('{"key": "enveng_bod_exerted", "inputs": {"L0": "0.25 kg/m^3", "k": "2.66204e-06 1/s", '
                 '"t": "432000 s"}}'),
        units={"L0": "kg/m^3", "k": "1/s", "t": "s"}, body=bod_exerted),
    "enveng_bod_rate_fit": Road(
        request=('{"key": "enveng_bod_rate_fit", "inputs": {"t": [1.0, 2.0, 3.0, 5.0, 7.0, 10.0], "y": [41.0, '
                 '74.0, 98.0, 132.0, 152.0, 168.0]}}'),
        units={}, body=bod_rate_fit),
    "enveng_do_saturation": Road(
        request='{"key": "enveng_do_saturation", "inputs": {"T": "293.15 K", "S": 0}}',
        units={"T": "K", "S": ""}, body=do_saturation),
    "enveng_lake_steady_state": Road(
        request=('{"key": "enveng_lake_steady_state", "inputs": {"W": "0.00115741 kg/s", "Q": "10 m^3/s", '
                 '"k": "2.31481e-06 1/s", "V": "1e+07 m^3"}}'),
        units={"W": "kg/s", "Q": "m^3/s", "k": "1/s", "V": "m^3"}, body=lake_steady_state),
    "enveng_lake_transient": Road(
        request=('{"key": "enveng_lake_transient", "inputs": {"W": "0.00115741 kg/s", "Q": "10 m^3/s", '
                 '"k": "2.31481e-06 1/s", "V": "1e+07 m^3", "C0": "0 kg/m^3", "t": "432000 s"}}'),
        units={"W": "kg/s", "Q": "m^3/s", "k": "1/s", "V": "m^3", "C0": "kg/m^3", "t": "s"},
        body=lake_transient),
    "enveng_mixing_several_streams": Road(
        request=('{"key": "enveng_mixing_several_streams", "inputs": {"Q": [2.0, 0.5, 1.0], "C": [3.0, 120.0, '
                 '40.0]}}'),
        units={}, body=mixing_several_streams),
    "enveng_mixing_two_streams": Road(
        request=('{"key": "enveng_mixing_two_streams", "inputs": {"Qw": "0.5 m^3/s", "Cw": "0.2 kg/m^3", '
                 '"Qr": "5 m^3/s", "Cr": "0.002 kg/m^3"}}'),
        units={"Qw": "m^3/s", "Cw": "kg/m^3", "Qr": "m^3/s", "Cr": "kg/m^3"}, body=mixing_two_streams),
    "enveng_oxygen_sag_distance": Road(
        request=('{"key": "enveng_oxygen_sag_distance", "inputs": {"kd": "2.66204e-06 1/s", '
                 '"ka": "5.32407e-06 1/s", "L0": "0.01 kg/m^3", "D0": "0.001 kg/m^3", "x": "30000 m", '
                 '"v": "0.3 m/s", "DOsat": "0.0091 kg/m^3"}}'),
        units={"kd": "1/s", "ka": "1/s", "L0": "kg/m^3", "D0": "kg/m^3", "x": "m", "v": "m/s", "DOsat": "kg/m^3"},
        body=oxygen_sag_distance),
    "enveng_pollutant_load": Road(
        request='{"key": "enveng_pollutant_load", "inputs": {"Q": "0.5 m^3/s", "C": "0.03 kg/m^3"}}',
        units={"Q": "m^3/s", "C": "kg/m^3"}, body=pollutant_load),
    "enveng_rate_constant_temperature": Road(
        request=('{"key": "enveng_rate_constant_temperature", "inputs": {"k20": "2.66204e-06 1/s", '
                 '"theta": 1.047, "T": "298.15 K"}}'),
        units={"k20": "1/s", "theta": "", "T": "K"}, body=rate_constant_temperature),
    "enveng_reaeration_coefficient": Road(
        request=('{"key": "enveng_reaeration_coefficient", "inputs": {"method": "o_connor_dobbins", '
                 '"u": "0.3 m/s", "H": "2 m"}}'),
        units={"u": "m/s", "H": "m"}, body=reaeration_coefficient),
    "enveng_river_first_order_decay": Road(
        request=('{"key": "enveng_river_first_order_decay", "inputs": {"C0": "0.02 kg/m^3", '
                 '"k": "3.47222e-06 1/s", "x": "40000 m", "u": "0.25 m/s"}}'),
        units={"C0": "kg/m^3", "k": "1/s", "x": "m", "u": "m/s"}, body=river_first_order_decay),
    "enveng_streeter_phelps_critical_point": Road(
        request=('{"key": "enveng_streeter_phelps_critical_point", "inputs": {"kd": "2.66204e-06 1/s", '
                 '"ka": "5.32407e-06 1/s", "L0": "0.01 kg/m^3", "D0": "0.001 kg/m^3", '
                 '"DOsat": "0.0091 kg/m^3"}}'),
        units={"kd": "1/s", "ka": "1/s", "L0": "kg/m^3", "D0": "kg/m^3", "DOsat": "kg/m^3"},
        body=streeter_phelps_critical_point),
    "enveng_streeter_phelps_deficit": Road(
        request=('{"key": "enveng_streeter_phelps_deficit", "inputs": {"kd": "2.66204e-06 1/s", '
                 '"ka": "5.32407e-06 1/s", "L0": "0.01 kg/m^3", "D0": "0.001 kg/m^3", "t": "172800 s", '
                 '"DOsat": "0.0091 kg/m^3"}}'),
        units={"kd": "1/s", "ka": "1/s", "L0": "kg/m^3", "D0": "kg/m^3", "t": "s", "DOsat": "kg/m^3"},
        body=streeter_phelps_deficit),
    "enveng_theoretical_oxygen_demand": Road(
        request=('{"key": "enveng_theoretical_oxygen_demand", "inputs": {"formula": "C6H12O6", '
                 '"nitrification": "no"}}'),
        units={}, body=theoretical_oxygen_demand),
    "enveng_ultimate_bod": Road(
        request=('{"key": "enveng_ultimate_bod", "inputs": {"BOD_t": "0.2 kg/m^3", "k": "2.66204e-06 1/s", '
                 '"t": "432000 s"}}'),
        units={"BOD_t": "kg/m^3", "k": "1/s", "t": "s"}, body=ultimate_bod),
}
