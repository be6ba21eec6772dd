"""The Water treatment topic's capabilities in plain Python: isotherm fits and carbon doses,
settling, basins, mixing, membranes, water chemistry, disinfection and filtration, the same checks
and formulas in the same order and grouping."""
import math

from cpython_roads.road import (Road, bisect, check_finite, check_fraction, check_nonnegative, check_positive,
                                linear_fit)

STANDARD_GRAVITY = 9.80665
GAS_CONSTANT = 8.31446261815324
SECONDS_PER_HOUR = 3600.0
SECONDS_PER_DAY = 86400.0
KELVIN_AT_ZERO_C = 273.15
ATOMIC_MASSES = {"C": 12.0107, "H": 1.00794, "O": 15.9994, "N": 14.0067, "S": 32.065, "Ca": 40.078, "Mg": 24.305}


def require(condition, message):
    if not condition:
        raise ValueError(message)


# ---------------------------------------------------------------------------------------------
# Adsorption isotherms

def check_isotherm_data(Ce, qe):
    require(len(Ce) == len(qe) and 3 <= len(Ce), "give at least three points (Ce and qe of equal length)")
    for v in list(Ce) + list(qe):
        require(math.isfinite(v) and 0 < v, "every concentration and loading must be positive")


def freundlich_fit(Ce, qe):
    check_isotherm_data(Ce, qe)
    slope, intercept, r2 = linear_fit([math.log10(c) for c in Ce], [math.log10(q) for q in qe])
    require(0 < slope, "the loading must rise with concentration")
    return {"K": 10.0 ** intercept, "inv_n": slope, "n": 1.0 / slope, "r2": r2}


def freundlich_carbon_dose(C0, Ce, K, n):
    check_positive("C0, Ce, K and n", (C0, Ce, K, n))
    require(Ce < C0, "the target concentration must be below the initial concentration")
    q = K * (Ce * 1000.0) ** (1.0 / n)
    dose = ((C0 - Ce) * 1000.0) / q
    return {"qe": q, "dose": dose, "dose_mgL": dose * 1000.0}


def langmuir_fit(Ce, qe):
    check_isotherm_data(Ce, qe)
    slope, intercept, r2 = linear_fit(list(Ce), [c / q for c, q in zip(Ce, qe)])
    require(0 < slope and 0 < intercept,
            "the data do not follow a Langmuir isotherm (the linearised slope and intercept must be positive)")
    return {"qmax": 1.0 / slope, "b": slope / intercept, "r2": r2}


def langmuir_carbon_dose(C0, Ce, qmax, b):
    check_positive("C0, Ce, qmax and b", (C0, Ce, qmax, b))
    require(Ce < C0, "the target concentration must be below the initial concentration")
    c = Ce * 1000.0
    q = ((qmax * b) * c) / (1.0 + (b * c))
    dose = ((C0 - Ce) * 1000.0) / q
    return {"qe": q, "dose": dose, "dose_mgL": dose * 1000.0}


# ---------------------------------------------------------------------------------------------
# Particle settling velocities

def settling_velocity_stokes(d, rho_p, rho_f, mu):
    numerator = STANDARD_GRAVITY * (rho_p - rho_f) * d * d
    return numerator / (18.0 * mu)


def drag_coefficient(Re):
    laminar = 24.0 / Re
    transition = 3.0 / math.sqrt(Re)
    return laminar + transition + 0.34


def terminal_settling_velocity(d, rho_p, rho_f, mu):
    check_positive("d, rho_p, rho_f and mu", (d, rho_p, rho_f, mu))
    require(rho_f < rho_p, "the particle must be denser than the fluid")
    weight = 4.0 / 3.0 * STANDARD_GRAVITY * d * (rho_p - rho_f) / rho_f
    vs = settling_velocity_stokes(d, rho_p, rho_f, mu)

    def balance(v):
        return weight - drag_coefficient(rho_f * v * d / mu) * v * v

    vt = bisect(balance, vs * 1e-12, vs, 500)
    Re = rho_f * vt * d / mu
    require(Re <= 200000.0, "the drag law holds up to a Reynolds number of 2e5")
    return {"vt": vt, "Re": Re, "Cd": drag_coefficient(Re)}


def stokes_settling_velocity(d, rho_p, rho_w, mu):
    check_positive("d, rho_p, rho_w and mu", (d, rho_p, rho_w, mu))
    require(rho_w < rho_p, "the particle must be denser than the water")
    vs = settling_velocity_stokes(d, rho_p, rho_w, mu)
    Re = rho_w * vs * d / mu
    require(Re <= 1.0, "Stokes' law needs a particle Reynolds number of at most 1 (use the general terminal velocity)")
    return {"vs": vs, "Re": Re, "vs_m_per_h": vs * SECONDS_PER_HOUR}


# ---------------------------------------------------------------------------------------------
# Sedimentation basins and clarifiers

def ideal_basin_removal(vs, Q, A):
    check_positive("vs, Q and A", (vs, Q, A))
    v0 = Q / A
    return {"v0": v0, "R": min(1.0, vs / v0)}


def sedimentation_basin_sizing(Q, v0, theta):
    check_positive("Q, v0 and theta", (Q, v0, theta))
    A = Q / v0
    V = Q * theta
    return {"A": A, "V": V, "depth": V / A, "D": math.sqrt((4.0 * A) / math.pi)}


def overflow_rate_circular(Q, D):
    check_positive("Q and D", (Q, D))
    A = math.pi * D * D / 4.0
    return {"A": A, "v0": Q / A, "v0_m_per_day": (Q / A) * SECONDS_PER_DAY}


def weir_loading_rate(Q, D):
    check_positive("Q and D", (Q, D))
    WL = Q / (math.pi * D)
    return {"weir_length": math.pi * D, "WL": WL, "WL_m3_per_m_day": WL * SECONDS_PER_DAY}


# ---------------------------------------------------------------------------------------------
# Mixing, membranes

def velocity_gradient(P, mu, V, t=None):
    check_positive("P, mu and V", (P, mu, V))
    G = math.sqrt(P / (mu * V))
    if t is None:
        return {"G": G}
    check_positive("the time t", (t,))
    return {"G": G, "Gt": G * t}


def mixing_power(G, mu, V):
    check_positive("G, mu and V", (G, mu, V))
    return {"P": G * G * mu * V}


def membrane_mass_balance(Qf, Qp, Cf, Cp, A):
    check_positive("Qf, Qp, Cf and A", (Qf, Qp, Cf, A))
    check_nonnegative("the permeate concentration Cp", (Cp,))
    require(Qp < Qf, "the permeate flow must be below the feed flow")
    require(Cp < Cf, "the permeate must be cleaner than the feed")
    Qc = Qf - Qp
    Cc = ((Qf * Cf) - (Qp * Cp)) / Qc
    J = Qp / A
    return {"recovery": Qp / Qf, "rejection": 1.0 - (Cp / Cf), "J": J, "J_LMH": J * 3.6e6, "Qc": Qc, "Cc": Cc,
            "Cc_mgL": Cc * 1000.0}


def osmotic_pressure(C, M, i, T):
    check_positive("C, M, i and T", (C, M, i, T))
    pi = i * C / M * GAS_CONSTANT * T
    return {"pi": pi, "pi_bar": pi / 100000.0}


# ---------------------------------------------------------------------------------------------
# Water chemistry and disinfection

def water_hardness(Ca, Mg):
    check_nonnegative("Ca and Mg", (Ca, Mg))
    m_Ca = ATOMIC_MASSES["Ca"]
    ew_caco3 = ((m_Ca + ATOMIC_MASSES["C"]) + 3 * ATOMIC_MASSES["O"]) / 2.0
    calcium = ((Ca * 1000.0) * ew_caco3) / (m_Ca / 2.0)
    magnesium = ((Mg * 1000.0) * ew_caco3) / (ATOMIC_MASSES["Mg"] / 2.0)
    total = calcium + magnesium
    classification = ("soft" if total < 60 else "moderately hard" if total < 120 else "hard" if total < 180
                      else "very hard")
    return {"total_hardness": total, "calcium_hardness": calcium, "magnesium_hardness": magnesium,
            "classification": classification}


def hypochlorous_acid_fraction(pH, pKa=None, T=None):
    check_finite((pH,))
    require(0.0 <= pH and pH <= 14.0, "pH must lie between 0 and 14")
    require((pKa is None) != (T is None), "give either pKa or the temperature T (to compute pKa), not both")
    pKa_used = pKa
    if pKa is None:
        require(KELVIN_AT_ZERO_C <= T and T <= KELVIN_AT_ZERO_C + 35.0,
                "the pKa correlation holds between 0 and 35 degC")
        pKa_used = ((3000.0 / T) - 10.0686) + (0.0253 * T)
    alpha = 1.0 / (1.0 + 10.0 ** (pH - pKa_used))
    return {"alpha_HOCl": alpha, "alpha_OCl": 1.0 - alpha, "pKa": pKa_used}


def log_removal(N0, N):
    check_positive("N0 and N", (N0, N))
    require(N < N0, "the final count must be below the initial count")
    return {"log_removal": math.log10(N0 / N), "percent_removal": (1.0 - (N / N0)) * 100.0}


def chick_law(N0, k, t):
    check_positive("N0 and k", (N0, k))
    check_nonnegative("the contact time t", (t,))
    survival = math.exp((-k) * t)
    return {"N": N0 * survival, "survival": survival, "log_removal": (k * t) / math.log(10.0),
            "percent_removal": -math.expm1((-k) * t) * 100.0}


def chick_watson(k, n, C, t):
    check_positive("k, n and C", (k, n, C))
    check_nonnegative("the contact time t", (t,))
    require(0.3 <= n and n <= 3.0, "the coefficient of dilution n must lie between 0.3 and 3")
    lnS = ((-k) * (C * 1000.0) ** n) * (t / 60.0)
    return {"survival": math.exp(lnS), "log_inactivation": -lnS / math.log(10.0)}


def ct_log_inactivation(C, t10, CT999):
    check_positive("C, t10 and CT999", (C, t10, CT999))
    CT = C * t10
    ratio = CT / CT999
    return {"CT": CT, "ratio": ratio, "log_inactivation": 3.0 * ratio}


def detention_time(V, Q):
    check_positive("V and Q", (V, Q))
    return {"theta": V / Q, "theta_h": (V / Q) / SECONDS_PER_HOUR}


def disinfection_ct(C, V, Q, BF):
    check_positive("C, V and Q", (C, V, Q))
    check_fraction("the baffling factor BF", BF, True, False)
    t10 = (BF * V) / Q
    return {"t10": t10, "CT": C * t10, "CT_mg_min_L": ((C * 1000.0) * t10) / 60.0}


def chlorine_dose_feed(Q, demand, residual, purity):
    check_positive("the flow Q", (Q,))
    check_nonnegative("the demand and the residual", (demand, residual))
    check_fraction("the available chlorine fraction purity", purity, True, False)
    dose = demand + residual
    require(0 < dose, "demand plus residual must be positive")
    feed = Q * dose
    return {"dose": dose, "dose_mgL": dose * 1000.0, "feed": feed, "feed_kg_per_day": feed * SECONDS_PER_DAY,
            "product_kg_per_day": (feed * SECONDS_PER_DAY) / purity}


# ---------------------------------------------------------------------------------------------
# Granular filtration

def filtration_rate(Q, A, N):
    check_positive("Q and A", (Q, A))
    require(isinstance(N, int) and 2 <= N, "give at least two filters (one may be out of service)")
    v = Q / (N * A)
    v_one_out = Q / ((N - 1) * A)
    return {"v": v, "v_m_per_h": v * SECONDS_PER_HOUR, "v_one_out": v_one_out,
            "v_one_out_m_per_h": v_one_out * SECONDS_PER_HOUR}


def filter_clean_bed_headloss(d, eps, psi, L, v, rho, mu):
    check_positive("d, L, v, rho and mu", (d, L, v, rho, mu))
    check_fraction("the porosity eps", eps, True, True)
    check_fraction("the sphericity psi", psi, True, False)
    p = psi * d
    a = (150.0 * mu * (1.0 - eps) ** 2 * v) / (eps ** 3 * p * p)
    b = (1.75 * rho * (1.0 - eps) * v * v) / (eps ** 3 * p)
    G = a + b
    return {"dP": G * L, "h": (G * L) / (rho * STANDARD_GRAVITY), "Re": ((rho * v) * p) / (mu * (1.0 - eps))}


def backwash_bed_expansion(L, eps, vb, vs):
    check_positive("L, vb and vs", (L, vb, vs))
    check_fraction("the porosity eps", eps, True, True)
    e = (vb / vs) ** 0.22
    require(eps < e and e < 1.0, "the backwash rate must fluidise the bed (eps < (vb/vs)^0.22 < 1)")
    Le = (L * (1.0 - eps)) / (1.0 - e)
    return {"eps_e": e, "Le": Le, "expansion": (Le / L) - 1.0}


ROADS = {
    "enveng_backwash_bed_expansion": Road(
        request=('{"key": "enveng_backwash_bed_expansion", "inputs": {"L": "0.7 m", "eps": 0.42, '
                 '"vb": "0.0138889 m/s", "vs": "0.0833333 m/s"}}'),
        units={"L": "m", "eps": "", "vb": "m/s", "vs": "m/s"}, body=backwash_bed_expansion),
    "enveng_chick_law": Road(
        request='{"key": "enveng_chick_law", "inputs": {"N0": 1000000.0, "k": "0.00333333 1/s", "t": "1800 s"}}',
        units={"N0": "", "k": "1/s", "t": "s"}, body=chick_law),
    "enveng_chick_watson": Road(
        request='{"key": "enveng_chick_watson", "inputs": {"k": 0.1, "n": 1, "C": "0.001 kg/m^3", "t": "1800 s"}}',
        units={"k": "", "n": "", "C": "kg/m^3", "t": "s"}, body=chick_watson),
    "enveng_chlorine_dose_feed": Road(
        request=('{"key": "enveng_chlorine_dose_feed", "inputs": {"Q": "0.231481 m^3/s", "demand": "0.0025 kg/m^3", '
                 '"residual": "0.0005 kg/m^3", "purity": 1}}'),
        units={"Q": "m^3/s", "demand": "kg/m^3", "residual": "kg/m^3", "purity": ""}, body=chlorine_dose_feed),
    "enveng_ct_log_inactivation": Road(
        request=('{"key": "enveng_ct_log_inactivation", "inputs": {"C": "0.0012 kg/m^3", "t10": "2400 s", '
                 '"CT999": "6.24 kg*s/m^3"}}'),
        units={"C": "kg/m^3", "t10": "s", "CT999": "kg*s/m^3"}, body=ct_log_inactivation),
    "enveng_detention_time": Road(
        request='{"key": "enveng_detention_time", "inputs": {"V": "1000 m^3", "Q": "0.138889 m^3/s"}}',
        units={"V": "m^3", "Q": "m^3/s"}, body=detention_time),
    "enveng_disinfection_ct": Road(
        request=('{"key": "enveng_disinfection_ct", "inputs": {"C": "0.001 kg/m^3", "V": "1000 m^3", '
                 '"Q": "0.231481 m^3/s", "BF": 0.5}}'),
        units={"C": "kg/m^3", "V": "m^3", "Q": "m^3/s", "BF": ""}, body=disinfection_ct),
    "enveng_filter_clean_bed_headloss": Road(
        request=('{"key": "enveng_filter_clean_bed_headloss", "inputs": {"d": "0.0005 m", "eps": 0.4, "psi": 0.85, '
                 '"L": "0.7 m", "v": "0.00222222 m/s", "rho": "998.2 kg/m^3", "mu": "0.001002 Pa*s"}}'),
        units={"d": "m", "eps": "", "psi": "", "L": "m", "v": "m/s", "rho": "kg/m^3", "mu": "Pa*s"},
        body=filter_clean_bed_headloss),
    "enveng_filtration_rate": Road(
        request='{"key": "enveng_filtration_rate", "inputs": {"Q": "0.462963 m^3/s", "A": "50 m^2", "N": 6}}',
        units={"Q": "m^3/s", "A": "m^2"}, body=filtration_rate),
    "enveng_freundlich_carbon_dose": Road(
        request=('{"key": "enveng_freundlich_carbon_dose", "inputs": {"C0": "0.01 kg/m^3", "Ce": "0.001 kg/m^3", '
                 '"K": 50, "n": 2}}'),
        units={"C0": "kg/m^3", "Ce": "kg/m^3", "K": "", "n": ""}, body=freundlich_carbon_dose),
    "enveng_freundlich_fit": Road(
        request=('{"key": "enveng_freundlich_fit", "inputs": {"Ce": [0.5, 1.0, 2.0, 5.0, 10.0], '
                 '"qe": [28.0, 40.0, 55.0, 86.0, 120.0]}}'),
        units={}, body=freundlich_fit),
    "enveng_hypochlorous_acid_fraction": Road(
        request='{"key": "enveng_hypochlorous_acid_fraction", "inputs": {"pH": 7, "pKa": 7.54}}',
        units={"pH": "", "pKa": ""}, body=hypochlorous_acid_fraction),
    "enveng_ideal_basin_removal": Road(
        request=('{"key": "enveng_ideal_basin_removal", "inputs": {"vs": "0.000138889 m/s", "Q": "0.115741 m^3/s", '
                 '"A": "400 m^2"}}'),
        units={"vs": "m/s", "Q": "m^3/s", "A": "m^2"}, body=ideal_basin_removal),
    "enveng_langmuir_carbon_dose": Road(
        request=('{"key": "enveng_langmuir_carbon_dose", "inputs": {"C0": "0.01 kg/m^3", "Ce": "0.001 kg/m^3", '
                 '"qmax": 150, "b": 0.8}}'),
        units={"C0": "kg/m^3", "Ce": "kg/m^3", "qmax": "", "b": ""}, body=langmuir_carbon_dose),
    "enveng_langmuir_fit": Road(
        request=('{"key": "enveng_langmuir_fit", "inputs": {"Ce": [0.5, 1.0, 2.0, 5.0, 10.0], '
                 '"qe": [40.0, 66.0, 97.0, 133.0, 152.0]}}'),
        units={}, body=langmuir_fit),
    "enveng_log_removal": Road(
        request='{"key": "enveng_log_removal", "inputs": {"N0": 1000000.0, "N": 100}}',
        units={"N0": "", "N": ""}, body=log_removal),
    "enveng_membrane_mass_balance": Road(
        request=('{"key": "enveng_membrane_mass_balance", "inputs": {"Qf": "0.0115741 m^3/s", '
                 '"Qp": "0.00868056 m^3/s", "Cf": "2 kg/m^3", "Cp": "0.05 kg/m^3", "A": "1500 m^2"}}'),
        units={"Qf": "m^3/s", "Qp": "m^3/s", "Cf": "kg/m^3", "Cp": "kg/m^3", "A": "m^2"}, body=membrane_mass_balance),
    "enveng_mixing_power": Road(
        request='{"key": "enveng_mixing_power", "inputs": {"G": "700 1/s", "mu": "0.001002 Pa*s", "V": "10 m^3"}}',
        units={"G": "1/s", "mu": "Pa*s", "V": "m^3"}, body=mixing_power),
    "enveng_osmotic_pressure": Road(
        request=('{"key": "enveng_osmotic_pressure", "inputs": {"C": "35 kg/m^3", "M": "0.05844 kg/mol", "i": 2, '
                 '"T": "298.15 K"}}'),
        units={"C": "kg/m^3", "M": "kg/mol", "i": "", "T": "K"}, body=osmotic_pressure),
    "enveng_overflow_rate_circular": Road(
        request='{"key": "enveng_overflow_rate_circular", "inputs": {"Q": "0.115741 m^3/s", "D": "20 m"}}',
        units={"Q": "m^3/s", "D": "m"}, body=overflow_rate_circular),
    "enveng_sedimentation_basin_sizing": Road(
        request=('{"key": "enveng_sedimentation_basin_sizing", "inputs": {"Q": "0.173611 m^3/s", '
                 '"v0": "0.000462963 m/s", "theta": "7200 s"}}'),
        units={"Q": "m^3/s", "v0": "m/s", "theta": "s"}, body=sedimentation_basin_sizing),
    "enveng_stokes_settling_velocity": Road(
        request=('{"key": "enveng_stokes_settling_velocity", "inputs": {"d": "5e-05 m", "rho_p": "2650 kg/m^3", '
                 '"rho_w": "998.2 kg/m^3", "mu": "0.001002 Pa*s"}}'),
        units={"d": "m", "rho_p": "kg/m^3", "rho_w": "kg/m^3", "mu": "Pa*s"}, body=stokes_settling_velocity),
    "enveng_terminal_settling_velocity": Road(
        request=('{"key": "enveng_terminal_settling_velocity", "inputs": {"d": "0.0005 m", "rho_p": "2650 kg/m^3", '
                 '"rho_f": "998.2 kg/m^3", "mu": "0.001002 Pa*s"}}'),
        units={"d": "m", "rho_p": "kg/m^3", "rho_f": "kg/m^3", "mu": "Pa*s"}, body=terminal_settling_velocity),
    "enveng_velocity_gradient": Road(
        request='{"key": "enveng_velocity_gradient", "inputs": {"P": "2000 W", "mu": "0.001002 Pa*s", "V": "50 m^3"}}',
        units={"P": "W", "mu": "Pa*s", "V": "m^3", "t": "s"}, body=velocity_gradient),
    "enveng_water_hardness": Road(
        request='{"key": "enveng_water_hardness", "inputs": {"Ca": "0.06 kg/m^3", "Mg": "0.015 kg/m^3"}}',
        units={"Ca": "kg/m^3", "Mg": "kg/m^3"}, body=water_hardness),
    "enveng_weir_loading_rate": Road(
        request='{"key": "enveng_weir_loading_rate", "inputs": {"Q": "0.115741 m^3/s", "D": "20 m"}}',
        units={"Q": "m^3/s", "D": "m"}, body=weir_loading_rate),
}
