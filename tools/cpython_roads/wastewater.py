"""The Wastewater topic's capabilities in plain Python: activated-sludge kinetics, design and
operation, oxygen requirement and transfer, aeration tests and KLa, sludge, the trickling filter and
the methane yield, the same checks and formulas in the same order."""
import math

from cpython_roads.road import Road, check_fraction, check_nonnegative, check_positive, linear_fit

SECONDS_PER_HOUR = 3600.0
SECONDS_PER_DAY = 86400.0
KELVIN_AT_ZERO_C = 273.15
PA_PER_ATM = 101325.0
GAS_CONSTANT = 8.31446261815324
O2_MOLAR_MASS = 31.9988


def check_washout(Y, k, Ks, kd, SRT):
    h = SRT * ((Y * k) - kd) - 1.0
    if not (0 < h):
        raise ValueError("the SRT is below the washout limit (SRT (Y k - kd) must exceed 1)")
    return (Ks * (1.0 + (kd * SRT))) / h


def activated_sludge_cstr_design(Y, k, Ks, kd, SRT, HRT, S0):
    check_positive("Y, k, Ks, SRT, HRT and S0", (Y, k, Ks, SRT, HRT, S0))
    check_nonnegative("kd", (kd,))
    if not (Y < 1.0):
        raise ValueError("the yield Y must be below 1")
    if not (HRT <= SRT):
        raise ValueError("the SRT cannot be shorter than the HRT in a system with sludge recycle or wasting")
    S = check_washout(Y, k, Ks, kd, SRT)
    if not (S < S0):
        raise ValueError("the effluent substrate would exceed the influent: washout")
    X = ((SRT * Y) * (S0 - S)) / (HRT * (1.0 + kd * SRT))
    return {"S": S, "S_mgL": S * 1000.0, "X": X, "X_mgL": X * 1000.0, "Y_obs": Y / (1.0 + kd * SRT)}


def monod_growth_rate(mu_max, Ks, S, kd=None):
    check_positive("mu_max, Ks and S", (mu_max, Ks, S))
    mu = (mu_max * S) / (Ks + S)
    outputs = {"mu": mu, "mu_per_day": mu * SECONDS_PER_DAY}
    if kd is not None:
        check_nonnegative("the decay coefficient kd", (kd,))
        outputs["mu_net"] = mu - kd
        outputs["mu_net_per_day"] = (mu - kd) * SECONDS_PER_DAY
    return outputs


def minimum_srt(Y, k, Ks, kd, S0):
    check_positive("Y, k, Ks and S0", (Y, k, Ks, S0))
    check_nonnegative("kd", (kd,))
    r = ((Y * k) * S0) / (Ks + S0) - kd
    if not (0 < r):
        raise ValueError("the organisms cannot grow on this substrate (Y k S0/(Ks + S0) <= kd)")
    return {"SRT_min": 1.0 / r, "SRT_min_days": (1.0 / r) / SECONDS_PER_DAY}


def sludge_production(Y, kd, SRT, Q, S0, S):
    check_positive("Y, SRT, Q and S0", (Y, SRT, Q, S0))
    check_nonnegative("kd and S", (kd, S))
    if not (S < S0):
        raise ValueError("the effluent substrate must be below the influent")
    Y_obs = Y / (1.0 + kd * SRT)
    Px = (Y_obs * Q) * (S0 - S)
    return {"Y_obs": Y_obs, "Px": Px, "Px_kg_per_day": Px * SECONDS_PER_DAY}


def solids_retention_time(V, X, Qw, Xw, Qe, Xe):
    check_positive("V, X, Qw and Xw", (V, X, Qw, Xw))
    check_nonnegative("Qe and Xe", (Qe, Xe))
    SRT = (V * X) / ((Qw * Xw) + (Qe * Xe))
    return {"SRT": SRT, "SRT_days": SRT / SECONDS_PER_DAY}


def hrt_organic_loading(Q, S0, V):
    check_positive("Q, S0 and V", (Q, S0, V))
    return {"HRT": V / Q, "HRT_h": (V / Q) / SECONDS_PER_HOUR, "OLR": (Q * S0) / V,
            "OLR_kg_per_m3_day": ((Q * S0) / V) * SECONDS_PER_DAY}


def food_to_microorganism_ratio(Q, S0, V, X):
    check_positive("Q, S0, V and X", (Q, S0, V, X))
    FM = (Q * S0) / (V * X)
    return {"FM": FM, "FM_per_day": FM * SECONDS_PER_DAY}


def return_sludge_ratio(X, Xr, Q):
    check_positive("X, Xr and Q", (X, Xr, Q))
    if not (X < Xr):
        raise ValueError("the return sludge must be more concentrated than the mixed liquor")
    R = X / (Xr - X)
    return {"R": R, "Qr": R * Q}


def aeration_oxygen_requirement(Q, S0, S, f, Px):
    check_positive("Q and S0", (Q, S0))
    check_nonnegative("S and Px", (S, Px))
    check_fraction("the BOD5/BODu ratio f", f, True, False)
    if not (S < S0):
        raise ValueError("the effluent substrate must be below the influent")
    O2 = ((Q * (S0 - S)) / f) - 1.42 * Px
    if not (0 < O2):
        raise ValueError("the biomass wasted exceeds the oxygen equivalent of the BOD removed")
    return {"O2": O2, "O2_kg_per_day": O2 * SECONDS_PER_DAY}


def field_oxygen_transfer(SOTR, alpha, beta, theta, CsT, Cs20, CL, T, Fp=None):
    check_positive("SOTR, alpha, beta, theta, CsT and Cs20", (SOTR, alpha, beta, theta, CsT, Cs20))
    check_nonnegative("CL", (CL,))
    pressure = 1.0 if Fp is None else Fp
    check_positive("the pressure correction Fp", (pressure,))
    D = ((beta * CsT) * pressure) - CL
    if not (0 < D):
        raise ValueError("the oxygen level is at or above the field saturation: no transfer")
    e = T - (KELVIN_AT_ZERO_C + 20.0)
    ratio = ((alpha * theta ** e) * D) / Cs20
    return {"AOTR": SOTR * ratio, "AOTR_kg_per_h": (SOTR * ratio) * SECONDS_PER_HOUR, "ratio": ratio}


def aeration_do_curve(Cs, C0, KLa, t):
    check_positive("Cs and KLa", (Cs, KLa))
    check_nonnegative("C0 and t", (C0, t))
    if not (C0 <= Cs):
        raise ValueError("the starting DO cannot exceed saturation")
    C = Cs - (Cs - C0) * math.exp((-KLa) * t)
    return {"C": C, "C_mgL": C * 1000.0, "OTR": KLa * (Cs - C),
            "OTR_mg_per_L_h": ((KLa * (Cs - C)) * 1000.0) * SECONDS_PER_HOUR}


def kla_two_point(Cs, C1, C2, t1, t2):
    check_positive("Cs", (Cs,))
    check_nonnegative("C1, t1 and t2", (C1, t1, t2))
    if not (C1 < C2 < Cs):
        raise ValueError("the concentrations must rise toward saturation: C1 < C2 < Cs")
    if not (t1 < t2):
        raise ValueError("t2 must be later than t1")
    KLa = math.log((Cs - C1) / (Cs - C2)) / (t2 - t1)
    return {"KLa": KLa, "KLa_per_h": KLa * SECONDS_PER_HOUR}


def kla_regression(t, C, Cs):
    if not (len(t) == len(C) and 3 <= len(t)):
        raise ValueError("give at least three times and as many DO readings")
    check_positive("Cs", (Cs,))
    Csm = Cs * 1000.0
    for c in C:
        if not (math.isfinite(c) and 0 <= c < Csm):
            raise ValueError("every DO reading must be below the saturation concentration")
    if len(set(t)) != len(t):
        raise ValueError("the times must be distinct")
    slope, intercept, r2 = linear_fit(list(t), [math.log(Csm - c) for c in C])
    if not (slope < 0):
        raise ValueError("the deficit must fall with time")
    KLa_per_min = -slope
    return {"KLa_per_min": KLa_per_min, "KLa": KLa_per_min / 60.0, "KLa_per_h": KLa_per_min * 60.0, "r2": r2}


def sludge_volume_index(V30, MLSS):
    check_positive("V30 and MLSS", (V30, MLSS))
    if not (V30 <= 1000.0):
        raise ValueError("the settled volume cannot exceed 1000 mL/L")
    SVI = V30 / MLSS
    return {"SVI": SVI, "Xr_estimate": (1.0 / SVI) * 1000.0, "Xr_estimate_mgL": 1000000.0 / SVI}


def sludge_volume(Ms, Ps, Ssl):
    check_positive("Ms and Ssl", (Ms, Ssl))
    check_fraction("the solids fraction Ps", Ps, True, False)
    V = Ms / ((1000.0 * Ssl) * Ps)
    return {"V": V, "V_m3_per_day": V * SECONDS_PER_DAY}


def sludge_thickening(V1, P1, P2):
    check_positive("V1", (V1,))
    check_fraction("P1", P1, True, False)
    check_fraction("P2", P2, True, False)
    if not (P1 < P2):
        raise ValueError("thickening must raise the solids fraction (P2 > P1)")
    return {"V2": (V1 * P1) / P2, "reduction": 1.0 - (P1 / P2)}


def nrc_trickling_filter(W, V, R):
    check_positive("W and V", (W, V))
    check_nonnegative("the recirculation ratio R", (R,))
    F = (1.0 + R) / (1.0 + R / 10.0) ** 2
    E = 1.0 / (1.0 + 0.4432 * math.sqrt((W * SECONDS_PER_DAY) / (V * F)))
    return {"F": F, "E": E, "E_percent": E * 100.0}


def anaerobic_methane_yield(COD, Px, T, P):
    check_positive("COD, T and P", (COD, T, P))
    check_nonnegative("Px", (Px,))
    d = COD - 1.42 * Px
    if not (0 < d):
        raise ValueError("the biomass produced exceeds the COD removed")
    n = d / ((2.0 * O2_MOLAR_MASS) * 0.001)
    Q_CH4 = ((n * GAS_CONSTANT) * T) / P
    Qs = ((n * GAS_CONSTANT) * KELVIN_AT_ZERO_C) / PA_PER_ATM
    return {"Q_CH4": Q_CH4, "Q_CH4_m3_per_day": Q_CH4 * SECONDS_PER_DAY, "Q_CH4_stp_m3_per_day": Qs * SECONDS_PER_DAY}


ROADS = {
    "enveng_activated_sludge_cstr_design": Road(
        request=('{"key": "enveng_activated_sludge_cstr_design", "inputs": {"Y": 0.5, "k": "5.78704e-05 1/s", '
                 '"Ks": "0.06 kg/m^3", "kd": "6.94444e-07 1/s", "SRT": "864000 s", "HRT": "21600 s", '
                 '"S0": "0.25 kg/m^3"}}'),
        units={"Y": "", "k": "1/s", "Ks": "kg/m^3", "kd": "1/s", "SRT": "s", "HRT": "s", "S0": "kg/m^3"},
        body=activated_sludge_cstr_design),
    "enveng_aeration_do_curve": Road(
        request=('{"key": "enveng_aeration_do_curve", "inputs": {"Cs": "0.0091 kg/m^3", "C0": "0.001 kg/m^3", '
                 '"KLa": "0.00277778 1/s", "t": "600 s"}}'),
        units={"Cs": "kg/m^3", "C0": "kg/m^3", "KLa": "1/s", "t": "s"}, body=aeration_do_curve),
    "enveng_aeration_oxygen_requirement": Road(
        request=('{"key": "enveng_aeration_oxygen_requirement", "inputs": {"Q": "0.115741 m^3/s", '
                 '"S0": "0.25 kg/m^3", "S": "0.005 kg/m^3", "f": 0.68, "Px": "0.00925926 kg/s"}}'),
        units={"Q": "m^3/s", "S0": "kg/m^3", "S": "kg/m^3", "f": "", "Px": "kg/s"},
        body=aeration_oxygen_requirement),
    "enveng_anaerobic_methane_yield": Road(
        request=('{"key": "enveng_anaerobic_methane_yield", "inputs": {"COD": "0.0578704 kg/s", '
                 '"Px": "0.00347222 kg/s", "T": "308.15 K", "P": "101325 Pa"}}'),
        units={"COD": "kg/s", "Px": "kg/s", "T": "K", "P": "Pa"}, body=anaerobic_methane_yield),
    "enveng_field_oxygen_transfer": Road(
        request=('{"key": "enveng_field_oxygen_transfer", "inputs": {"SOTR": "0.0277778 kg/s", "alpha": 0.6, '
                 '"beta": 0.95, "theta": 1.024, "CsT": "0.00826 kg/m^3", "Cs20": "0.00909 kg/m^3", '
                 '"CL": "0.002 kg/m^3", "T": "298.15 K"}}'),
        units={"SOTR": "kg/s", "alpha": "", "beta": "", "theta": "", "CsT": "kg/m^3", "Cs20": "kg/m^3",
               "CL": "kg/m^3", "T": "K"},
        body=field_oxygen_transfer),
    "enveng_food_to_microorganism_ratio": Road(
        request=('{"key": "enveng_food_to_microorganism_ratio", "inputs": {"Q": "0.115741 m^3/s", '
                 '"S0": "0.2 kg/m^3", "V": "3000 m^3", "X": "2.5 kg/m^3"}}'),
        units={"Q": "m^3/s", "S0": "kg/m^3", "V": "m^3", "X": "kg/m^3"}, body=food_to_microorganism_ratio),
    "enveng_hrt_organic_loading": Road(
        request=('{"key": "enveng_hrt_organic_loading", "inputs": {"Q": "0.115741 m^3/s", "S0": "0.2 kg/m^3", '
                 '"V": "3000 m^3"}}'),
        units={"Q": "m^3/s", "S0": "kg/m^3", "V": "m^3"}, body=hrt_organic_loading),
    "enveng_kla_regression": Road(
        request=('{"key": "enveng_kla_regression", "inputs": {"t": [2.0, 4.0, 6.0, 8.0, 10.0, 12.0], '
                 '"C": [2.5, 4.1, 5.4, 6.3, 7.0, 7.6], "Cs": "0.0091 kg/m^3"}}'),
        units={"Cs": "kg/m^3"}, body=kla_regression),
    "enveng_kla_two_point": Road(
        request=('{"key": "enveng_kla_two_point", "inputs": {"Cs": "0.0091 kg/m^3", "C1": "0.002 kg/m^3", '
                 '"C2": "0.006 kg/m^3", "t1": "120 s", "t2": "600 s"}}'),
        units={"Cs": "kg/m^3", "C1": "kg/m^3", "C2": "kg/m^3", "t1": "s", "t2": "s"}, body=kla_two_point),
    "enveng_minimum_srt": Road(
        request=('{"key": "enveng_minimum_srt", "inputs": {"Y": 0.5, "k": "5.78704e-05 1/s", '
                 '"Ks": "0.06 kg/m^3", "kd": "6.94444e-07 1/s", "S0": "0.25 kg/m^3"}}'),
        units={"Y": "", "k": "1/s", "Ks": "kg/m^3", "kd": "1/s", "S0": "kg/m^3"}, body=minimum_srt),
    "enveng_monod_growth_rate": Road(
        request=('{"key": "enveng_monod_growth_rate", "inputs": {"mu_max": "3.47222e-05 1/s", '
                 '"Ks": "0.06 kg/m^3", "S": "0.01 kg/m^3"}}'),
        units={"mu_max": "1/s", "Ks": "kg/m^3", "S": "kg/m^3"}, body=monod_growth_rate),
    "enveng_nrc_trickling_filter": Road(
        request=('{"key": "enveng_nrc_trickling_filter", "inputs": {"W": "0.00925926 kg/s", "V": "1000 m^3", '
                 '"R": 2}}'),
        units={"W": "kg/s", "V": "m^3", "R": ""}, body=nrc_trickling_filter),
    "enveng_return_sludge_ratio": Road(
        request=('{"key": "enveng_return_sludge_ratio", "inputs": {"X": "3 kg/m^3", "Xr": "10 kg/m^3", '
                 '"Q": "0.115741 m^3/s"}}'),
        units={"X": "kg/m^3", "Xr": "kg/m^3", "Q": "m^3/s"}, body=return_sludge_ratio),
    "enveng_sludge_production": Road(
        request=('{"key": "enveng_sludge_production", "inputs": {"Y": 0.5, "kd": "6.94444e-07 1/s", '
                 '"SRT": "864000 s", "Q": "0.115741 m^3/s", "S0": "0.25 kg/m^3", "S": "0.005 kg/m^3"}}'),
        units={"Y": "", "kd": "1/s", "SRT": "s", "Q": "m^3/s", "S0": "kg/m^3", "S": "kg/m^3"},
        body=sludge_production),
    "enveng_sludge_thickening": Road(
        request=('{"key": "enveng_sludge_thickening", "inputs": {"V1": "0.00115741 m^3/s", "P1": 0.01, '
                 '"P2": 0.05}}'),
        units={"V1": "m^3/s", "P1": "", "P2": ""}, body=sludge_thickening),
    "enveng_sludge_volume": Road(
        request=('{"key": "enveng_sludge_volume", "inputs": {"Ms": "0.0115741 kg/s", "Ps": 0.04, "Ssl": 1.02}}'),
        units={"Ms": "kg/s", "Ps": "", "Ssl": ""}, body=sludge_volume),
    "enveng_sludge_volume_index": Road(
        request='{"key": "enveng_sludge_volume_index", "inputs": {"V30": 300, "MLSS": "2.5 kg/m^3"}}',
        units={"V30": "", "MLSS": "kg/m^3"}, body=sludge_volume_index),
    "enveng_solids_retention_time": Road(
        request=('{"key": "enveng_solids_retention_time", "inputs": {"V": "3000 m^3", "X": "2.5 kg/m^3", '
                 '"Qw": "0.00115741 m^3/s", "Xw": "10 kg/m^3", "Qe": "0.114583 m^3/s", "Xe": "0.015 kg/m^3"}}'),
        units={"V": "m^3", "X": "kg/m^3", "Qw": "m^3/s", "Xw": "kg/m^3", "Qe": "m^3/s", "Xe": "kg/m^3"},
        body=solids_retention_time),
}
