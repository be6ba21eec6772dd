"""The Air pollution topic's capabilities in plain Python: Gaussian plumes, Briggs' coefficients and
the search for the largest ground-level concentration, plume rise, stability and wind, particulate
control, the box model and emissions, the same checks and formulas in the same order and grouping."""
import math

from cpython_roads.road import Road, bisect, check_finite, check_fraction, check_nonnegative, check_positive, round12

STANDARD_GRAVITY = 9.80665
GAS_CONSTANT = 8.31446261815324
SECONDS_PER_DAY = 86400.0
ATOMIC_MASSES = {"C": 12.0107, "H": 1.00794, "O": 15.9994, "N": 14.0067, "S": 32.065, "Ca": 40.078, "Mg": 24.305}

# Stability class -> ((a, b, p) of sigma_y, (a, b, p) of sigma_z), sigma = a x (1 + b x)^p.
BRIGGS_RURAL = {
    "a": ((0.22, 0.0001, -0.5), (0.2, 0.0, 1.0)),
    "b": ((0.16, 0.0001, -0.5), (0.12, 0.0, 1.0)),
    "c": ((0.11, 0.0001, -0.5), (0.08, 0.0002, -0.5)),
    "d": ((0.08, 0.0001, -0.5), (0.06, 0.0015, -0.5)),
    "e": ((0.06, 0.0001, -0.5), (0.03, 0.0003, -1.0)),
    "f": ((0.04, 0.0001, -0.5), (0.016, 0.0003, -1.0)),
}
BRIGGS_URBAN = {
    "a": ((0.32, 0.0004, -0.5), (0.24, 0.001, 0.5)),
    "b": ((0.32, 0.0004, -0.5), (0.24, 0.001, 0.5)),
    "c": ((0.22, 0.0004, -0.5), (0.2, 0.0, 1.0)),
    "d": ((0.16, 0.0004, -0.5), (0.14, 0.0003, -0.5)),
    "e": ((0.11, 0.0004, -0.5), (0.08, 0.0015, -0.5)),
    "f": ((0.11, 0.0004, -0.5), (0.08, 0.0015, -0.5)),
}
BRIGGS_CLASSES = ("a", "b", "c", "d", "e", "f")
STABILITY_CONDITIONS = ("strong", "moderate", "slight", "overcast", "night_cloudy", "night_clear")
TURNER_COLUMNS = ("strong", "moderate", "slight", "night_cloudy", "night_clear")
TURNER_ROWS = (("A", "A-B", "B", "", ""), ("A-B", "B", "C", "E", "F"), ("B", "B-C", "C", "D", "E"),
               ("C", "C-D", "D", "D", "D"), ("C", "D", "D", "D", "D"))


def require(condition, message):
    if not condition:
        raise ValueError(message)


# ---------------------------------------------------------------------------------------------
# Shared helpers

def briggs_coefficients(cls, terrain):
    require(cls in BRIGGS_CLASSES, "the stability class must be one of A to F")
    require(terrain in ("rural", "urban"), "terrain must be rural or urban")
    table = BRIGGS_RURAL if terrain == "rural" else BRIGGS_URBAN
    return table[cls]


def briggs_formula(triple, x):
    a, b, p = triple
    ax = a * x
    return ax * (1.0 + b * x) ** p


def briggs_log_slope(triple, x):
    a, b, p = triple
    inverse = 1.0 / x
    return inverse + (p * b) / (1.0 + b * x)


def briggs_sigma(x, cls, terrain):
    check_positive("the downwind distance x", (x,))
    require(100.0 <= x and x <= 10000.0, "the Briggs coefficients hold for x between 100 m and 10 km")
    row_y, row_z = briggs_coefficients(cls, terrain)
    return briggs_formula(row_y, x), briggs_formula(row_z, x)


def buoyancy_flux(vs, d, Ts, Ta):
    check_positive("vs, d, Ts and Ta", (vs, d, Ts, Ta))
    require(Ta < Ts, "the stack gas must be warmer than the air (Ts > Ta) for a buoyant plume")
    numerator = STANDARD_GRAVITY * vs * d * d * (Ts - Ta)
    return numerator / (4.0 * Ts)


def plume_term(Q, u, sigma_y, sigma_z, H, y, z):
    spread = 2.0 * math.pi * u * sigma_y * sigma_z
    source = Q / spread
    crosswind = (-y * y) / (2.0 * sigma_y * sigma_y)
    A = source * math.exp(crosswind)
    vertical = 2.0 * sigma_z * sigma_z
    direct = math.exp(-(z - H) ** 2 / vertical)
    reflected = math.exp(-(z + H) ** 2 / (2.0 * sigma_z * sigma_z))
    return A * (direct + reflected)


def settling_velocity_stokes(d, rho_p, rho_f, mu):
    numerator = STANDARD_GRAVITY * (rho_p - rho_f) * d * d
    return numerator / (18.0 * mu)


# ---------------------------------------------------------------------------------------------
# Gaussian plume concentrations

def gaussian_plume_concentration(Q, u, sigma_y, sigma_z, H, y, z):
    check_positive("Q, u, sigma_y and sigma_z", (Q, u, sigma_y, sigma_z))
    check_nonnegative("the effective stack height H and the receptor height z", (H, z))
    check_finite((y,))
    C = plume_term(Q, u, sigma_y, sigma_z, H, y, z)
    return {"C": C, "C_ugm3": C * 1e9}


def ground_centerline_concentration(Q, u, sigma_y, sigma_z, H):
    check_positive("Q, u, sigma_y and sigma_z", (Q, u, sigma_y, sigma_z))
    check_nonnegative("the effective stack height H", (H,))
    A = Q / (((math.pi * u) * sigma_y) * sigma_z)
    B = math.exp(((-H) * H) / ((2.0 * sigma_z) * sigma_z))
    C = A * B
    return {"C": C, "C_ugm3": C * 1e9}


def plume_mixing_lid(Q, u, sigma_y, sigma_z, H, Lm, y, z):
    check_positive("Q, u, sigma_y, sigma_z and the mixing height Lm", (Q, u, sigma_y, sigma_z, Lm))
    check_nonnegative("H and z", (H, z))
    check_finite((y,))
    require(H <= Lm and z <= Lm, "the source and the receptor must lie below the mixing height")
    require(sigma_z <= 10.0 * Lm, "sigma_z may be at most ten mixing heights (use the uniformly mixed limit beyond)")
    S = 0.0
    N = int((sigma_z / Lm) * 4.0) + 6
    for n in range(-N, N + 1):
        s1 = (z - H) + (2.0 * n) * Lm
        s2 = (z + H) + (2.0 * n) * Lm
        for s in (s1, s2):
            S = S + math.exp(((-s) * s) / ((2.0 * sigma_z) * sigma_z))
    G = math.exp(((-y) * y) / ((2.0 * sigma_y) * sigma_y))
    C = (Q / ((((2.0 * math.pi) * u) * sigma_y) * sigma_z)) * G * S
    G_mixed = math.exp(((-y) * y) / ((2.0 * sigma_y) * sigma_y))
    C_mixed = (Q / (((math.sqrt(2.0 * math.pi) * u) * sigma_y) * Lm)) * G_mixed
    return {"C": C, "C_ugm3": C * 1000000000.0, "C_mixed": C_mixed}


def plume_concentration_stability(Q, u, H, x, y, z, cls, terrain):
    check_positive("Q and u", (Q, u))
    check_nonnegative("H and z", (H, z))
    check_finite((y,))
    sigma_y, sigma_z = briggs_sigma(x, cls, terrain)
    C = plume_term(Q, u, sigma_y, sigma_z, H, y, z)
    return {"C": C, "C_ugm3": C * 1000000000.0, "sigma_y": sigma_y, "sigma_z": sigma_z}


# ---------------------------------------------------------------------------------------------
# Plume rise

def briggs_plume_rise(vs, d, Ts, Ta, u, hs):
    F = buoyancy_flux(vs, d, Ts, Ta)
    check_positive("u", (u,))
    check_nonnegative("the stack height hs", (hs,))
    x_f = 49.0 * F ** 0.625 if F < 55.0 else 119.0 * F ** 0.4
    rise = 1.6 * F ** (1.0 / 3.0)
    dh = (rise * x_f ** (2.0 / 3.0)) / u
    return {"F": F, "x_f": x_f, "dh": dh, "H": hs + dh}


def briggs_stable_plume_rise(vs, d, Ts, Ta, u, dtheta, hs):
    F = buoyancy_flux(vs, d, Ts, Ta)
    check_positive("u and the potential-temperature gradient dtheta", (u, dtheta))
    check_nonnegative("the stack height hs", (hs,))
    s = (STANDARD_GRAVITY / Ta) * dtheta
    dh = 2.6 * (F / (u * s)) ** (1.0 / 3.0)
    return {"F": F, "s": s, "dh": dh, "H": hs + dh}


def holland_plume_rise(vs, d, u, p, Ts, Ta, hs):
    check_positive("vs, d, u, p, Ts and Ta", (vs, d, u, p, Ts, Ta))
    require(Ta < Ts, "the stack gas must be warmer than the air (Ts > Ta)")
    check_nonnegative("the stack height hs", (hs,))
    momentum = (vs * d) / u
    p_mbar = p / 100.0
    buoyancy = (((0.00268 * p_mbar) * d) * (Ts - Ta)) / Ts
    dh = momentum * (1.5 + buoyancy)
    return {"dh": dh, "H": hs + dh}


def stack_plume_ground_concentration(Q, u, vs, d, Ts, Ta, hs, x, cls, terrain):
    require(cls in ("a", "b", "c", "d"), "the neutral/unstable plume-rise formula needs a class A to D")
    # The plume-rise capability's flux as that capability answers it: rounded.
    F = round12(briggs_plume_rise(vs, d, Ts, Ta, u, hs)["F"])
    R = 1.6 * F ** (1.0 / 3.0)
    x_f = 49.0 * F ** 0.625 if F < 55.0 else 119.0 * F ** 0.4
    dh = (R * x_f ** (2.0 / 3.0)) / u
    H = hs + dh
    sigma_y, sigma_z = briggs_sigma(x, cls, terrain)
    A = Q / (((math.pi * u) * sigma_y) * sigma_z)
    E = (-H * H) / ((2.0 * sigma_z) * sigma_z)
    C = A * math.exp(E)
    return {"H": H, "sigma_y": sigma_y, "sigma_z": sigma_z, "C": C, "C_ugm3": C * 1e9}


# ---------------------------------------------------------------------------------------------
# Dispersion coefficients and the maximum ground-level concentration

def briggs_dispersion_coefficients(x, cls, terrain):
    sigma_y, sigma_z = briggs_sigma(x, cls, terrain)
    return {"sigma_y": sigma_y, "sigma_z": sigma_z}


def max_ground_concentration_briggs(Q, u, H, cls, terrain):
    check_positive("Q, u and H", (Q, u, H))
    row_y, row_z = briggs_coefficients(cls, terrain)

    def slope(x):
        sigma_z = briggs_formula(row_z, x)
        y_slope = -briggs_log_slope(row_y, x)
        z_slope = briggs_log_slope(row_z, x)
        excess = (H * H) / (sigma_z * sigma_z) - 1.0
        return y_slope + z_slope * excess

    n = 400
    xs = [100.0 * 100.0 ** (i / n) for i in range(n + 1)]
    require(0 < slope(xs[0]), "the maximum lies closer than 100 m: outside the range of the Briggs coefficients")
    found = None
    for i in range(n):
        if slope(xs[i + 1]) <= 0:
            found = i
            break
    require(found is not None, "the maximum lies beyond 10 km: outside the range of the Briggs coefficients")
    x_max = bisect(slope, xs[found], xs[found + 1], 500)
    sigma_y = briggs_formula(row_y, x_max)
    sigma_z = briggs_formula(row_z, x_max)
    A = Q / (((math.pi * u) * sigma_y) * sigma_z)
    C_max = A * math.exp(((-H) * H) / ((2.0 * sigma_z) * sigma_z))
    return {"x_max": x_max, "C_max": C_max, "C_max_ugm3": C_max * 1e9, "sigma_y": sigma_y, "sigma_z": sigma_z}


def max_ground_concentration_ratio(Q, u, H, k):
    check_positive("Q, u, H and the ratio k = sigma_y/sigma_z", (Q, u, H, k))
    C_max = (2.0 * Q) / (((((math.pi * math.e) * u) * H) * H) * k)
    return {"C_max": C_max, "C_max_ugm3": C_max * 1e9, "sigma_z_max": H / math.sqrt(2.0)}


# ---------------------------------------------------------------------------------------------
# Stability class and wind profile

def stability_class(u, condition):
    check_positive("the surface wind speed u", (u,))
    require(condition in STABILITY_CONDITIONS,
            "condition: strong, moderate or slight insolation, overcast, night_cloudy or night_clear")
    if condition == "overcast":
        return {"stability": "D"}
    row = 0 if u < 2.0 else 1 if u < 3.0 else 2 if u < 5.0 else 3 if u < 6.0 else 4
    stability = TURNER_ROWS[row][TURNER_COLUMNS.index(condition)]
    require(stability != "", "the table gives no class for a night with a surface wind below 2 m/s")
    return {"stability": stability}


def wind_power_law(u1, z1, z2, p):
    check_positive("u1, z1 and z2", (u1, z1, z2))
    require(0.0 < p and p < 1.0, "the exponent p must lie between 0 and 1")
    return {"u2": u1 * (z2 / z1) ** p}


# ---------------------------------------------------------------------------------------------
# Particulate control

def cyclone_lapple(mu, W, Ne, Vi, rho_p, rho_g, dp):
    check_positive("mu, W, Ne, Vi, rho_p, rho_g and dp", (mu, W, Ne, Vi, rho_p, rho_g, dp))
    require(rho_g < rho_p, "the particles must be denser than the gas")
    a = (9.0 * mu) * W
    b = (((2.0 * math.pi) * Ne) * Vi) * (rho_p - rho_g)
    d50 = math.sqrt(a / b)
    return {"d50": d50, "eta": 1.0 / (1.0 + (d50 / dp) ** 2)}


def esp_efficiency(w, A, Q):
    check_positive("w, A and Q", (w, A, Q))
    eta = -math.expm1(((-w) * A) / Q)
    return {"eta": eta, "penetration": 1.0 - eta}


def esp_area(w, Q, eta):
    check_positive("w and Q", (w, Q))
    check_fraction("the efficiency eta", eta, True, True)
    return {"A": ((-Q) * math.log1p(-eta)) / w}


def settling_chamber_efficiency(dp, rho_p, rho_g, mu, L, W, Q, N):
    check_positive("dp, rho_p, rho_g, mu, L, W and Q", (dp, rho_p, rho_g, mu, L, W, Q))
    require(rho_g < rho_p, "the particles must be denser than the gas")
    require(isinstance(N, int) and 1 <= N, "the number of trays N must be a whole number of at least 1")
    vt = settling_velocity_stokes(dp, rho_p, rho_g, mu)
    Re = ((rho_g * vt) * dp) / mu
    require(Re < 1.0, "Stokes' law needs a particle Reynolds number below 1")
    ratio = (((vt * L) * W) * N) / Q
    return {"vt": vt, "eta": min(1.0, ratio), "Re": Re}


# ---------------------------------------------------------------------------------------------
# Box model, emissions and concentration units

def box_model(q, L, u, Hm, Cb, C0, t):
    check_positive("L, u and the mixing height Hm", (L, u, Hm))
    check_nonnegative("q, Cb, C0 and t", (q, Cb, C0, t))
    C_ss = Cb + ((q * L) / (u * Hm))
    decay = math.exp(((-u) * t) / L)
    C = C_ss + ((C0 - C_ss) * decay)
    return {"C": C, "C_ss": C_ss, "C_ugm3": C * 1e9}


def so2_emission(m_fuel, S, eta):
    check_positive("the fuel rate m_fuel", (m_fuel,))
    check_fraction("the sulfur fraction S", S, True, False)
    check_fraction("the control efficiency eta", eta, False, True)
    M_S = ATOMIC_MASSES["S"]
    ratio = (M_S + 2 * ATOMIC_MASSES["O"]) / M_S
    E_uncontrolled = (m_fuel * S) * ratio
    E = E_uncontrolled * (1.0 - eta)
    E_kg_per_day = (E_uncontrolled * (1.0 - eta)) * SECONDS_PER_DAY
    return {"E": E, "E_uncontrolled": E_uncontrolled, "E_kg_per_day": E_kg_per_day}


def ppm_to_mass_concentration(ppm, M, T, P):
    check_positive("ppm, M, T and P", (ppm, M, T, P))
    C = (((ppm * 1e-06) * P) * M) / (GAS_CONSTANT * T)
    return {"C": C, "C_ugm3": C * 1000000000.0, "C_mgm3": C * 1000000.0}


def mass_concentration_to_ppm(C, M, T, P):
    check_positive("C, M, T and P", (C, M, T, P))
    ppm = (((C * GAS_CONSTANT) * T) / (P * M)) * 1e6
    return {"ppm": ppm, "ppb": ppm * 1000.0}


ROADS = {
    "enveng_box_model": Road(
        request=('{"key": "enveng_box_model", "inputs": {"q": "4e-09 kg/(m^2*s)", "L": "15000 m", "u": "3 m/s", '
                 '"Hm": "600 m", "Cb": "2e-08 kg/m^3", "C0": "2e-08 kg/m^3", "t": "7200 s"}}'),
        units={"q": "kg/(m^2*s)", "L": "m", "u": "m/s", "Hm": "m", "Cb": "kg/m^3", "C0": "kg/m^3", "t": "s"},
        body=box_model),
    "enveng_briggs_dispersion_coefficients": Road(
        request=('{"key": "enveng_briggs_dispersion_coefficients", "inputs": {"x": "1000 m", "cls": "d", '
                 '"terrain": "rural"}}'),
        units={"x": "m"}, body=briggs_dispersion_coefficients),
    "enveng_briggs_plume_rise": Road(
        request=('{"key": "enveng_briggs_plume_rise", "inputs": {"vs": "15 m/s", "d": "3 m", "Ts": "420 K", '
                 '"Ta": "288 K", "u": "5 m/s", "hs": "100 m"}}'),
        units={"vs": "m/s", "d": "m", "Ts": "K", "Ta": "K", "u": "m/s", "hs": "m"}, body=briggs_plume_rise),
    "enveng_briggs_stable_plume_rise": Road(
        request=('{"key": "enveng_briggs_stable_plume_rise", "inputs": {"vs": "15 m/s", "d": "3 m", "Ts": "420 K", '
                 '"Ta": "288 K", "u": "4 m/s", "dtheta": "0.02 K/m", "hs": "100 m"}}'),
        units={"vs": "m/s", "d": "m", "Ts": "K", "Ta": "K", "u": "m/s", "dtheta": "K/m", "hs": "m"},
        body=briggs_stable_plume_rise),
    "enveng_cyclone_lapple": Road(
        request=('{"key": "enveng_cyclone_lapple", "inputs": {"mu": "1.8e-05 Pa*s", "W": "0.25 m", "Ne": 6, '
                 '"Vi": "15 m/s", "rho_p": "1500 kg/m^3", "rho_g": "1.2 kg/m^3", "dp": "1e-05 m"}}'),
        units={"mu": "Pa*s", "W": "m", "Ne": "", "Vi": "m/s", "rho_p": "kg/m^3", "rho_g": "kg/m^3", "dp": "m"},
        body=cyclone_lapple),
    "enveng_esp_area": Road(
        request='{"key": "enveng_esp_area", "inputs": {"w": "0.1 m/s", "Q": "200 m^3/s", "eta": 0.99}}',
        units={"w": "m/s", "Q": "m^3/s", "eta": ""}, body=esp_area),
    "enveng_esp_efficiency": Road(
        request='{"key": "enveng_esp_efficiency", "inputs": {"w": "0.1 m/s", "A": "5000 m^2", "Q": "200 m^3/s"}}',
        units={"w": "m/s", "A": "m^2", "Q": "m^3/s"}, body=esp_efficiency),
    "enveng_gaussian_plume_concentration": Road(
        request=('{"key": "enveng_gaussian_plume_concentration", "inputs": {"Q": "0.1 kg/s", "u": "4 m/s", '
                 '"sigma_y": "60 m", "sigma_z": "30 m", "H": "50 m", "y": "20 m", "z": "0 m"}}'),
        units={"Q": "kg/s", "u": "m/s", "sigma_y": "m", "sigma_z": "m", "H": "m", "y": "m", "z": "m"},
        body=gaussian_plume_concentration),
    "enveng_ground_centerline_concentration": Road(
        request=('{"key": "enveng_ground_centerline_concentration", "inputs": {"Q": "0.15 kg/s", "u": "5 m/s", '
                 '"sigma_y": "80 m", "sigma_z": "40 m", "H": "60 m"}}'),
        units={"Q": "kg/s", "u": "m/s", "sigma_y": "m", "sigma_z": "m", "H": "m"},
        body=ground_centerline_concentration),
    "enveng_holland_plume_rise": Road(
        request=('{"key": "enveng_holland_plume_rise", "inputs": {"vs": "10 m/s", "d": "2 m", "u": "4 m/s", '
                 '"p": "101325 Pa", "Ts": "400 K", "Ta": "290 K", "hs": "50 m"}}'),
        units={"vs": "m/s", "d": "m", "u": "m/s", "p": "Pa", "Ts": "K", "Ta": "K", "hs": "m"},
        body=holland_plume_rise),
    "enveng_mass_concentration_to_ppm": Road(
        request=('{"key": "enveng_mass_concentration_to_ppm", "inputs": {"C": "1e-07 kg/m^3", '
                 '"M": "0.046006 kg/mol", "T": "298.15 K", "P": "101325 Pa"}}'),
        units={"C": "kg/m^3", "M": "kg/mol", "T": "K", "P": "Pa"}, body=mass_concentration_to_ppm),
    "enveng_max_ground_concentration_briggs": Road(
        request=('{"key": "enveng_max_ground_concentration_briggs", "inputs": {"Q": "0.1 kg/s", "u": "5 m/s", '
                 '"H": "50 m", "cls": "c", "terrain": "rural"}}'),
        units={"Q": "kg/s", "u": "m/s", "H": "m"}, body=max_ground_concentration_briggs),
    "enveng_max_ground_concentration_ratio": Road(
        request=('{"key": "enveng_max_ground_concentration_ratio", "inputs": {"Q": "0.1 kg/s", "u": "5 m/s", '
                 '"H": "100 m", "k": 2}}'),
        units={"Q": "kg/s", "u": "m/s", "H": "m", "k": ""}, body=max_ground_concentration_ratio),
    "enveng_plume_concentration_stability": Road(
        request=('{"key": "enveng_plume_concentration_stability", "inputs": {"Q": "0.2 kg/s", "u": "5 m/s", '
                 '"H": "80 m", "x": "2000 m", "y": "0 m", "z": "0 m", "cls": "c", "terrain": "rural"}}'),
        units={"Q": "kg/s", "u": "m/s", "H": "m", "x": "m", "y": "m", "z": "m"},
        body=plume_concentration_stability),
    "enveng_plume_mixing_lid": Road(
        request=('{"key": "enveng_plume_mixing_lid", "inputs": {"Q": "0.1 kg/s", "u": "4 m/s", "sigma_y": "900 m", '
                 '"sigma_z": "600 m", "H": "80 m", "Lm": "500 m", "y": "0 m", "z": "0 m"}}'),
        units={"Q": "kg/s", "u": "m/s", "sigma_y": "m", "sigma_z": "m", "H": "m", "Lm": "m", "y": "m", "z": "m"},
        body=plume_mixing_lid),
    "enveng_ppm_to_mass_concentration": Road(
        request=('{"key": "enveng_ppm_to_mass_concentration", "inputs": {"ppm": 0.14, "M": "0.064066 kg/mol", '
                 '"T": "298.15 K", "P": "101325 Pa"}}'),
        units={"ppm": "", "M": "kg/mol", "T": "K", "P": "Pa"}, body=ppm_to_mass_concentration),
    "enveng_settling_chamber_efficiency": Road(
        request=('{"key": "enveng_settling_chamber_efficiency", "inputs": {"dp": "5e-05 m", "rho_p": "2000 kg/m^3", '
                 '"rho_g": "1.2 kg/m^3", "mu": "1.8e-05 Pa*s", "L": "5 m", "W": "2 m", "Q": "10 m^3/s", "N": 1}}'),
        units={"dp": "m", "rho_p": "kg/m^3", "rho_g": "kg/m^3", "mu": "Pa*s", "L": "m", "W": "m", "Q": "m^3/s"},
        body=settling_chamber_efficiency),
    "enveng_so2_emission": Road(
        request='{"key": "enveng_so2_emission", "inputs": {"m_fuel": "10 kg/s", "S": 0.02, "eta": 0.9}}',
        units={"m_fuel": "kg/s", "S": "", "eta": ""}, body=so2_emission),
    "enveng_stability_class": Road(
        request='{"key": "enveng_stability_class", "inputs": {"u": "2.5 m/s", "condition": "strong"}}',
        units={"u": "m/s"}, body=stability_class),
    "enveng_stack_plume_ground_concentration": Road(
        request=('{"key": "enveng_stack_plume_ground_concentration", "inputs": {"Q": "0.1 kg/s", "u": "6 m/s", '
                 '"vs": "10 m/s", "d": "1.5 m", "Ts": "400 K", "Ta": "290 K", "hs": "50 m", "x": "3000 m", '
                 '"cls": "c", "terrain": "rural"}}'),
        units={"Q": "kg/s", "u": "m/s", "vs": "m/s", "d": "m", "Ts": "K", "Ta": "K", "hs": "m", "x": "m"},
        body=stack_plume_ground_concentration),
    "enveng_wind_power_law": Road(
        request='{"key": "enveng_wind_power_law", "inputs": {"u1": "4 m/s", "z1": "10 m", "z2": "100 m", "p": 0.15}}',
        units={"u1": "m/s", "z1": "m", "z2": "m", "p": ""}, body=wind_power_law),
}
